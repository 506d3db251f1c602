// The page: runs the demonstration on the simulated PC (pcdemo.wasm) with the
// chosen PC, then shows its screen and plays its speaker in real time, the
// screen following the sound's own clock once the sound has joined.
'use strict';

(function () {
  const SampleRate = 48000;
  const RenderQuantum = 128; // WebAudio renders in blocks of this many samples
  const SoundLead = 0.05; // seconds between scheduling the sound and its start

  const $ = (id) => document.getElementById(id);
  const ui = {
    choices: $('choices'), display: $('display'), memory: $('memory'), initialMode: $('initial-mode'),
    scale: $('scale'), stop: $('stop'), status: $('status'), clock: $('clock'), sound: $('sound'), screen: $('screen'),
    report: $('report'), trace: $('trace'),
  };
  const screen = ui.screen.getContext('2d');

  let pc = null; // the wasm module
  let run = null; // the last run's outputs
  let play = null; // the playback under way
  let audio = null; // the AudioContext, made at the first gesture

  // The bytes of a C string, one character per byte (the report is the PC's
  // own bytes: CR LF stays CR LF).
  function bytesAt(pointer, size) {
    return pc.HEAPU8.slice(pointer, pointer + size);
  }
  function latin1(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }

  function choices() {
    return {
      monochrome: ui.display.value === 'mono',
      memoryKb: Math.min(65535, Math.max(0, Math.trunc(Number(ui.memory.value) || 0))),
      initialMode: ui.initialMode.value === '' ? -1 : Number(ui.initialMode.value),
      scale: Number(ui.scale.value),
    };
  }

  function runDemonstration(chosen) {
    const began = performance.now();
    pc._pcdemo_run(chosen.monochrome ? 1 : 0, chosen.memoryKb, chosen.initialMode, chosen.scale);
    const took = performance.now() - began;
    const frames = [];
    for (let i = 0; i < pc._pcdemo_frame_count(); ++i) {
      const width = pc._pcdemo_frame_width(i);
      const height = pc._pcdemo_frame_height(i);
      const pixels = new Uint8ClampedArray(bytesAt(pc._pcdemo_frame_pixels(i), width * height * 4).buffer);
      frames.push({ time: pc._pcdemo_frame_time(i), picture: new ImageData(pixels, width, height) });
    }
    return {
      chosen, took, frames, samples: null,
      end: pc._pcdemo_end_time(),
      report: bytesAt(pc._pcdemo_report(), pc._pcdemo_report_size()),
      trace: bytesAt(pc._pcdemo_trace(), pc._pcdemo_trace_size()),
    };
  }

  // Where the run stands, in microseconds of the simulated PC's clock.
  function position() {
    if (play.sound) return play.sound.fromUs + (audio.currentTime - play.sound.when) * 1e6;
    return (play.stoppedAt ?? performance.now()) - play.began + play.fromUs;
  }

  function drawFrame(index) {
    const { picture } = run.frames[index];
    if (ui.screen.width !== picture.width || ui.screen.height !== picture.height) {
      ui.screen.width = picture.width;
      ui.screen.height = picture.height;
    }
    screen.putImageData(picture, 0, 0);
    play.shown = index;
    if (!document.body.dataset.firstFrame) document.body.dataset.firstFrame = String(performance.now());
  }

  function seconds(us) {
    return (us / 1e6).toFixed(1) + ' s';
  }

  function tick() {
    if (!play || play.stoppedAt !== null) return;
    const now = Math.min(run.end, Math.max(0, position()));
    let index = play.shown;
    while (index + 1 < run.frames.length && run.frames[index + 1].time <= now) ++index;
    if (index < 0 && run.frames.length && run.frames[0].time <= now) index = 0;
    if (index !== play.shown && index >= 0) drawFrame(index);
    if (now >= run.end) {
      play.ended = true;
      ui.clock.textContent = '';
      ui.status.textContent = 'The run has ended after ' + seconds(run.end) + '.';
      document.body.dataset.state = 'ended';
      return;
    }
    // The live status says only what changes the state; the clock is for the eye.
    ui.clock.textContent = seconds(now) + ' of ' + seconds(run.end);
    requestAnimationFrame(tick);
  }

  function stopSound() {
    if (play && play.source) {
      play.source.stop();
      play.source.disconnect();
      play.source = null;
    }
  }

  // Starts the sound at the run's present moment, on a render quantum's
  // boundary: a start between two makes Chromium interpolate every sample.
  function startSound() {
    if (!run.samples) return; // it starts once rendered
    const now = audio.currentTime;
    const startFrame = Math.ceil((now + SoundLead) * SampleRate / RenderQuantum) * RenderQuantum;
    const when = startFrame / SampleRate;
    const atWhen = Math.max(0, position()) + (when - now) * 1e6;
    const from = Math.floor(atWhen * SampleRate / 1e6);
    if (from >= run.samples.length) return;
    const buffer = audio.createBuffer(1, run.samples.length - from, SampleRate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < channel.length; ++i) channel[i] = run.samples[from + i] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(when);
    play.source = source;
    play.sound = { when, fromUs: from * 1e6 / SampleRate };
    document.body.dataset.soundFrom = String(from);
    ui.sound.textContent = from === 0 ? 'Sound on: playing from the start of the run.'
      : 'Sound on: joined the run at ' + seconds(from * 1e6 / SampleRate) + '.';
  }

  function startPlayback() {
    stopSound();
    play = { began: performance.now(), fromUs: 0, stoppedAt: null, frozenUs: 0, shown: -1, ended: false,
             sound: null, source: null };
    document.body.dataset.state = 'running';
    ui.status.textContent = 'Running: the run lasts ' + seconds(run.end) + '.';
    if (audio && audio.state === 'running') startSound();
    tick();
  }

  function describe() {
    const last = run.frames[run.frames.length - 1];
    const size = last ? last.picture.width + ' × ' + last.picture.height + ' pixels' : 'blank';
    ui.screen.setAttribute('aria-label', 'The simulated PC\'s display (' + size + ', ' +
      (run.chosen.monochrome ? 'monochrome' : 'colour') + ' adapter): its text is the report below' +
      (run.chosen.monochrome ? '.' : ', with a diagonal of points over it.'));
  }

  // The sound is rendered once the screen has been painted.
  function renderSound(forRun) {
    if (run !== forRun) return;
    const began = performance.now();
    pc._pcdemo_render_sound();
    const samples = new Int16Array(pc._pcdemo_sample_count());
    samples.set(new Int16Array(pc.HEAPU8.buffer, pc._pcdemo_samples(), samples.length));
    run.samples = samples;
    run.took += performance.now() - began;
    document.body.dataset.runMs = String(run.took);
    $('save-recording').disabled = false;
    if (audio && audio.state === 'running' && play && !play.sound && play.stoppedAt === null && !play.ended) startSound();
  }

  function start() {
    run = runDemonstration(choices());
    delete document.body.dataset.runMs;
    ui.report.textContent = latin1(run.report);
    ui.trace.textContent = latin1(run.trace);
    describe();
    $('save-recording').disabled = true;
    for (const id of ['save-picture', 'copy-report', 'save-report', 'save-trace']) $(id).disabled = false;
    startPlayback();
    const thisRun = run;
    requestAnimationFrame(() => setTimeout(() => renderSound(thisRun), 0));
  }

  function stop() {
    if (!play || play.stoppedAt !== null || play.ended) return;
    play.frozenUs = Math.min(run.end, Math.max(0, position()));
    play.stoppedAt = performance.now();
    stopSound();
    ui.clock.textContent = '';
    ui.status.textContent = 'Stopped at ' + seconds(play.frozenUs) + ' of ' + seconds(run.end) + '. Run again starts afresh.';
    document.body.dataset.state = 'stopped';
  }

  // The first click or key press lets the page play sound: it joins the
  // run under way, or the run starts again with it.
  function joinSound() {
    document.removeEventListener('pointerdown', joinSound, true);
    document.removeEventListener('keydown', joinSound, true);
    try {
      audio = new AudioContext({ sampleRate: SampleRate, latencyHint: 'playback' });
    } catch (error) {
      ui.sound.textContent = 'No sound: this browser gave no audio output (' + error.message + ').';
      return;
    }
    audio.resume().then(() => {
      if (!run || !play) return;
      if (play.ended || play.stoppedAt !== null) start();
      else if (!play.sound) startSound();
    });
  }

  function save(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // The WAV pcsim writes: mono 16-bit PCM at 48 kHz, a 44-byte header.
  function wav(samples) {
    const bytes = new Uint8Array(44 + samples.length * 2);
    const view = new DataView(bytes.buffer);
    const text = (at, word) => { for (let i = 0; i < 4; ++i) bytes[at + i] = word.charCodeAt(i); };
    text(0, 'RIFF'); view.setUint32(4, 36 + samples.length * 2, true); text(8, 'WAVE');
    text(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, SampleRate, true); view.setUint32(28, SampleRate * 2, true);
    view.setUint16(32, 2, true); view.setUint16(34, 16, true);
    text(36, 'data'); view.setUint32(40, samples.length * 2, true);
    for (let i = 0; i < samples.length; ++i) view.setInt16(44 + 2 * i, samples[i], true);
    return bytes;
  }

  // The screen as it stood at the end of the run: pcsim's --screen PNG,
  // encoded by the same C++ as pcsim's, so the same bytes.
  function savePicture() {
    const size = pc._pcdemo_encode_picture();
    save(bytesAt(pc._pcdemo_picture_png(), size), 'screen.png', 'image/png');
  }

  // A selection of the report copies with its CR LF line ends, as written.
  function crlf(text) {
    return text.replace(/\r?\n/g, '\r\n');
  }
  function copyReport() {
    const text = latin1(run.report);
    const done = () => { $('notice').textContent = 'The report is copied, with its CR LF line ends.'; };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, () => copyBySelection(text, done));
    else copyBySelection(text, done);
  }
  function copyBySelection(text, done) {
    const area = document.createElement('textarea');
    area.value = text;
    document.body.appendChild(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    if (copied) done();
  }

  // Ctrl+A in the report or the trace selects that pane's text alone.
  for (const pane of [ui.report, ui.trace]) {
    pane.addEventListener('keydown', (event) => {
      if (event.key !== 'a' || !(event.ctrlKey || event.metaKey)) return;
      document.getSelection().selectAllChildren(pane);
      event.preventDefault();
    });
  }
  ui.report.addEventListener('copy', (event) => {
    const selection = document.getSelection();
    const selected = selection.toString();
    if (!selected) return;
    const whole = ui.report.firstChild && selection.containsNode(ui.report.firstChild, false);
    event.clipboardData.setData('text/plain', whole ? latin1(run.report) : crlf(selected));
    event.preventDefault();
  });
  ui.choices.addEventListener('submit', (event) => { event.preventDefault(); if (pc && ui.choices.reportValidity()) start(); });
  ui.stop.addEventListener('click', stop);
  $('save-picture').addEventListener('click', savePicture);
  $('save-recording').addEventListener('click', () => save(wav(run.samples), 'melody.wav', 'audio/wav'));
  $('save-report').addEventListener('click', () => save(run.report, 'report.txt', 'text/plain'));
  $('save-trace').addEventListener('click', () => save(run.trace, 'trace.txt', 'text/plain'));
  $('copy-report').addEventListener('click', copyReport);
  document.addEventListener('pointerdown', joinSound, true);
  document.addEventListener('keydown', joinSound, true);

  function wasmBytes() {
    const hex = self.PCDEMO_WASM_HEX;
    const digit = (code) => (code <= 57 ? code - 48 : code - 87); // 0-9, a-f
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; ++i) bytes[i] = digit(hex.charCodeAt(2 * i)) << 4 | digit(hex.charCodeAt(2 * i + 1));
    return bytes;
  }

  PcdemoModule({ wasmBinary: wasmBytes() }).then((module) => {
    pc = module;
    start();
  }, (error) => {
    ui.status.textContent = 'The simulated PC could not start: ' + error;
  });
})();
