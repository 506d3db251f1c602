// The web page's figures, in Debian's chromium: the bytes a load transfers
// (served gzipped), the time from navigation to the first frame on the
// canvas (median of cold loads, each in a fresh browser context), and how
// long a run of the simulated PC takes in the page, the first one of a
// load and later ones. Prints name=value lines.
//   node web_page.mjs --page DIR --chromium PROGRAM --modules DIR [--loads N]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

function argument(name, fallback) {
  const at = process.argv.indexOf('--' + name);
  if (at >= 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  if (fallback !== undefined) return fallback;
  throw new Error('missing --' + name);
}
const pageDir = path.resolve(argument('page'));
const loads = Number(argument('loads', '9'));
const { chromium } = await import(pathToFileURL(path.join(argument('modules'), 'playwright-core', 'index.mjs')).href);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

let transferred = 0;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
const server = http.createServer((request, response) => {
  const name = path.join(pageDir, path.basename(new URL(request.url, 'http://x').pathname) || 'index.html');
  fs.readFile(name, (error, body) => {
    if (error) { response.writeHead(404); response.end(); return; }
    const packed = zlib.gzipSync(body);
    transferred += packed.length;
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream', 'Content-Encoding': 'gzip' });
    response.end(packed);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = 'http://127.0.0.1:' + server.address().port + '/index.html';
const browser = await chromium.launch({ executablePath: argument('chromium') });

const firstFrames = [], firstRuns = [];
let bytesOfOneLoad = 0;
for (let i = 0; i < loads; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  transferred = 0;
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.runMs !== undefined);
  bytesOfOneLoad = transferred;
  const figures = await page.evaluate(() => [Number(document.body.dataset.firstFrame), Number(document.body.dataset.runMs)]);
  firstFrames.push(figures[0]);
  firstRuns.push(figures[1]);
  await context.close();
}

const context = await browser.newContext();
const page = await context.newPage();
await page.goto(url);
await page.waitForFunction(() => document.body.dataset.runMs !== undefined);
const laterRuns = [];
for (let i = 0; i < loads; ++i) {
  await page.click('#start');
  await page.waitForFunction(() => document.body.dataset.runMs !== undefined);
  laterRuns.push(await page.evaluate(() => Number(document.body.dataset.runMs)));
}
await browser.close();
server.close();

console.log('gzipped_bytes=' + bytesOfOneLoad);
console.log('first_frame_ms=' + median(firstFrames).toFixed(1));
console.log('first_run_ms=' + median(firstRuns).toFixed(1));
console.log('later_run_ms=' + median(laterRuns).toFixed(1));
