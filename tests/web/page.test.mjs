// The page in a real browser (Debian's chromium, through playwright-core):
// for each PC in the table, its report, trace, canvas, saved files (the
// picture too, byte for byte) and the sound it plays are pcsim's own for
// the same choices.
//   node page.test.mjs --page DIR --pcsim PROGRAM --chromium PROGRAM --modules DIR
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

function argument(name) {
  const at = process.argv.indexOf('--' + name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error('missing --' + name);
  return process.argv[at + 1];
}
const pageDir = path.resolve(argument('page'));
const pcsim = path.resolve(argument('pcsim'));
const chromiumPath = argument('chromium');
const { chromium } = await import(pathToFileURL(path.join(argument('modules'), 'playwright-core', 'index.mjs')).href);

// The choices as the page offers them, and as pcsim's options.
const Cases = [
  { name: 'colour', display: 'color', memory: '640', mode: '', scale: '2', over: 'http', sound: true, copy: true },
  { name: 'monochrome', display: 'mono', memory: '640', mode: '', scale: '2', over: 'http' },
  { name: 'colour, 256 KB, from mode 7', display: 'color', memory: '256', mode: '7', scale: '3', over: 'http' },
  { name: 'colour at scale 1, opened as a file', display: 'color', memory: '64', mode: '', scale: '1', over: 'file',
    stop: true },
];

function pcsimOptions(c) {
  const options = ['--fast', '--display', c.display, '--memory', c.memory, '--scale', c.scale];
  if (c.mode !== '') options.push('--initial-mode', c.mode);
  return options;
}

// pcsim's files for a case: report (its standard output), trace, PNG, WAV.
function pcsimFiles(c, folder) {
  const report = execFileSync(pcsim, [...pcsimOptions(c), '--trace', 't.txt', '--screen', 's.png', '--wav', 'm.wav'],
    { cwd: folder });
  const read = (name) => fs.readFileSync(path.join(folder, name));
  return { report, trace: read('t.txt'), png: read('s.png'), wav: read('m.wav') };
}

// A PNG's pixels as RGB: 8-bit RGB or RGBA, any filters.
function pngPixels(file) {
  assert.deepEqual(file.subarray(0, 8), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'bit depth');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, 'colour type ' + body[9]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      };
      const predicted = [0, a, b, (a + b) >> 1, paeth()][filter];
      rows[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb };
}

function wavSamples(wav) {
  return new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length));
}

// Everything each of the page's sounds sends to the speakers, as it plays.
function tapTheSound() {
  window.playedSounds = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (this instanceof AudioBufferSourceNode && target === this.context.destination) {
      const played = [];
      window.playedSounds.push(played);
      const tap = this.context.createScriptProcessor(4096, 1, 1);
      tap.onaudioprocess = (event) => played.push(...event.inputBuffer.getChannelData(0));
      connect.call(this, tap);
      connect.call(tap, this.context.destination);
    }
    return connect.call(this, target, ...rest);
  };
}

let browser, server, origin, scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pcdemo-web-test-'));
  server = http.createServer((request, response) => {
    const name = path.join(pageDir, path.normalize(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html');
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
    fs.readFile(name.endsWith(path.sep) ? name + 'index.html' : name, (error, body) => {
      response.writeHead(error ? 404 : 200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(error ? '' : body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = 'http://127.0.0.1:' + server.address().port;
  browser = await chromium.launch({ executablePath: chromiumPath });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// Chooses with the keyboard alone and runs again with Enter.
async function choose(page, c) {
  await page.focus('#display');
  await page.selectOption('#display', c.display);
  await page.keyboard.press('Tab');
  await page.keyboard.press('ControlOrMeta+a');
  await page.keyboard.type(c.memory);
  await page.selectOption('#initial-mode', c.mode);
  await page.selectOption('#scale', c.scale);
  await page.focus('#start');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.runMs !== undefined);
}

async function saved(page, button, folder) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const name = path.join(folder, download.suggestedFilename());
  await download.saveAs(name);
  return fs.readFileSync(name);
}

describe('the page against pcsim', { concurrency: true }, () => {
  for (const c of Cases) {
    test(c.name, async () => {
      const folder = fs.mkdtempSync(path.join(scratch, 'case-'));
      const expected = pcsimFiles(c, folder);
      const context = await browser.newContext({ acceptDownloads: true });
      if (c.copy) await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
      if (c.sound) await context.addInitScript(tapTheSound);
      const page = await context.newPage();
      const failures = [];
      page.on('pageerror', (error) => failures.push(error.message));
      page.on('console', (message) => {
        if (/Content Security Policy/.test(message.text())) failures.push(message.text()); // what it tried to fetch
      });
      page.on('request', (request) => {
        if (!request.url().startsWith(origin) && !request.url().startsWith('file:') && !request.url().startsWith('blob:')) failures.push('fetched ' + request.url());
      });
      await page.goto(c.over === 'file' ? pathToFileURL(path.join(pageDir, 'index.html')).href : origin + '/index.html');
      await page.waitForFunction(() => document.body.dataset.runMs !== undefined);
      assert.match(await page.textContent('#sound'), /first click or key press/, 'the page says when sound starts');
      await choose(page, c);

      const report = await page.evaluate(() => document.getElementById('report').textContent);
      assert.equal(report, expected.report.toString('latin1'), 'the report on the page');
      assert.deepEqual(await saved(page, '#save-report', folder), expected.report, 'the saved report');
      assert.deepEqual(await saved(page, '#save-trace', folder), expected.trace, 'the saved trace');
      const trace = await page.evaluate(() => document.getElementById('trace').textContent);
      assert.equal(trace, expected.trace.toString('latin1'), 'the trace pane');
      assert.deepEqual(await saved(page, '#save-recording', folder), expected.wav, 'the saved recording');

      const picture = pngPixels(expected.png);
      const canvas = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        const rgba = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        let binary = '';
        for (let i = 0; i < rgba.length; i += 8192) binary += String.fromCharCode.apply(null, rgba.subarray(i, i + 8192));
        return { width: screen.width, height: screen.height, rgba: btoa(binary) };
      });
      assert.deepEqual([canvas.width, canvas.height], [picture.width, picture.height], 'the canvas size');
      const rgba = Buffer.from(canvas.rgba, 'base64');
      const rgb = Buffer.alloc(rgba.length / 4 * 3);
      for (let i = 0; i < rgba.length / 4; ++i) rgba.copy(rgb, 3 * i, 4 * i, 4 * i + 3);
      assert.ok(rgb.equals(picture.rgb), 'the canvas pixels are pcsim\'s picture');
      const savedPicture = await saved(page, '#save-picture', folder);
      assert.ok(pngPixels(savedPicture).rgb.equals(picture.rgb), 'the saved picture\'s pixels are pcsim\'s');
      assert.deepEqual(savedPicture, expected.png, 'the saved picture is pcsim\'s PNG, byte for byte');

      if (c.copy) {
        await page.focus('#copy-report');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => /copied/.test(document.getElementById('notice').textContent));
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected.report.toString('latin1'),
          'the copied report keeps its CR LF');
        await page.focus('#report');
        await page.keyboard.press('ControlOrMeta+a');
        await page.keyboard.press('ControlOrMeta+c');
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected.report.toString('latin1'),
          'a selection of the report copies with CR LF');
      }
      if (c.sound) await checkTheSoundAsItPlays(page, wavSamples(expected.wav));
      if (c.stop) {
        await page.focus('#stop');
        await page.keyboard.press('Enter');
        assert.equal(await page.evaluate(() => document.body.dataset.state), 'stopped');
        assert.match(await page.textContent('#status'), /^Stopped at \d+\.\d s of 13\.0 s/);
        await page.focus('#start');
        await page.keyboard.press('Enter');
        assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
      }
      assert.deepEqual(failures, []);
      await context.close();
    });
  }
});

// The samples that reach the speakers are a stretch of pcsim's WAV, exactly,
// from the sample the page says the sound of the last run joined at.
async function checkTheSoundAsItPlays(page, wav) {
  await page.waitForFunction(() => document.body.dataset.soundFrom !== undefined);
  await page.waitForFunction(() => window.playedSounds.length && window.playedSounds.at(-1).length >= 96000, null,
    { polling: 100, timeout: 10000 });
  const { played, from } = await page.evaluate(() => ({
    played: window.playedSounds.at(-1), from: Number(document.body.dataset.soundFrom),
  }));
  const first = played.findIndex((v) => v !== 0);
  let skipped = 0;
  while (wav[from + skipped] === 0) ++skipped;
  const heard = played.slice(first, first + 24000).map((v) => v * 32768);
  assert.ok(heard.every(Number.isInteger), 'every sample played is a 16-bit sample, not interpolated');
  assert.deepEqual(heard, Array.from(wav.subarray(from + skipped, from + skipped + heard.length)),
    'what plays is pcsim\'s recording from where the sound joined');
}
