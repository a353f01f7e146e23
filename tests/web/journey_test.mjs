// The whole journey in Debian's Chromium, headless: the installer and the
// prompt served by the web frontend, keys typed into the page, each screen
// the program waits at compared with the headless frontend's dump of the
// same journey; the page with a wrong token refused, a second page refused,
// a page closed and opened again resumed, the session's end said.
// Usage: node journey_test.mjs BUILD_DIR
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openPage, startWeb } from './browser.mjs';
import { headlessPoints as dumpedPoints, servedGlyphs, waitForScreen, walk } from './screen_walk.mjs';

const build = path.resolve(process.argv[2] || 'build');
const bin = path.join(build, 'bin');
const dist = path.join(build, 'dist');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvanta-web-'));
const kViewport = { width: 700, height: 520 };

const installerKeys = ['c', 'Enter', 'x'];
const promptKeys = [...'KORVANTA', 'Enter', 'x', 'x', ...'EXIT', 'Enter'];

function fail(message) {
  console.error(`FAIL: ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

// The same journey headless, for its dumps.
function headlessPoints(name, program, folder, keys, prefix) {
  return dumpedPoints({ bin, program, folder, keys, prefix, driveA: dist, dump: path.join(work, `dump-${name}`) });
}

// Every program the test started; a failed run ends them, so that none is
// left waiting for a page that is gone.
const started = [];
process.on('exit', () => {
  for (const child of started) if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
});

function startServer(program, folder, prefix) {
  const server = startWeb(bin, program, folder, prefix, dist);
  started.push(server.child);
  return server;
}

async function refusals(browser, url) {
  const wrong = url.replace(/t=[^&]*/, 't=0000000000000000wrong');
  const status = await fetch(wrong).then((response) => response.status);
  if (status !== 403) fail(`the page with a wrong token answered ${status}, not 403`);
  const bare = await fetch(url.replace(/\?.*$/, '')).then((response) => response.status);
  if (bare !== 403) fail(`the page without a token answered ${bare}, not 403`);
  // A page that is served (right token) but whose socket uses a wrong one.
  const page = await browser.newPage();
  await page.goto(url);
  const opened = await page.evaluate((socketUrl) => new Promise((resolve) => {
    const socket = new WebSocket(socketUrl);
    socket.onopen = () => resolve(true);
    socket.onerror = () => resolve(false);
  }), url.replace(/^http/, 'ws').replace(/\/\?t=.*/, '/ws?t=0000000000000000wrong'));
  if (opened) fail('a WebSocket with a wrong token was accepted');
  // Bad messages close the connection: one that is no message, one over
  // the size limit, a binary one.
  for (const bad of ['d KeyA 61 0 0 0', 'f 1' + ' '.repeat(200), 'binary']) {
    const closed = await page.evaluate((socketUrl, text) => new Promise((resolve) => {
      const socket = new WebSocket(socketUrl);
      socket.onopen = () => socket.send(text === 'binary' ? new Uint8Array([102, 32, 49]) : text);
      socket.onclose = () => resolve(true);
      setTimeout(() => resolve(false), 5000);
    }), url.replace(/^http/, 'ws').replace('/?t=', '/ws?t='), bad);
    if (!closed) fail(`the bad message '${bad.slice(0, 20)}' did not close the connection`);
  }
  await page.close();
  // A WebSocket from another page's Origin, with the right token; the same
  // request from the served Origin is taken, so the refusal is the Origin's.
  const address = new URL(url);
  const upgrades = (origin) => new Promise((resolve) => {
    const request = http.request({
      host: address.hostname, port: address.port, path: `/ws${address.search}`,
      headers: { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
                 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==', Origin: origin },
    });
    request.on('upgrade', (response, socket) => { socket.destroy(); resolve(true); });
    request.on('response', () => resolve(false));
    request.on('error', () => resolve(false));
    request.end();
  });
  if (!(await upgrades(address.origin))) fail('a WebSocket from the served Origin was refused');
  if (await upgrades('http://elsewhere.example')) fail('a WebSocket from another Origin was accepted');
  if (await upgrades(`http://127.0.0.2:${address.port}`)) fail('a WebSocket from another address was accepted');
}

async function secondPageRefused(browser, url) {
  const second = await browser.newPage();
  await second.goto(url);
  await second.waitForFunction(() => window.korvanta && window.korvanta.refused, { timeout: 10000 });
  const text = await second.$eval('#status', (note) => note.textContent);
  if (!/Another page controls this session/.test(text)) fail(`second page says '${text}'`);
  await second.close();
}

async function main() {
  const headlessPrefix = path.join(work, 'headless');
  const webPrefix = path.join(work, 'web');
  for (const prefix of [headlessPrefix, webPrefix]) fs.mkdirSync(path.join(prefix, 'drive_c'), { recursive: true });
  const installerPoints = headlessPoints('installer', 'korvanta-installer', dist, installerKeys, headlessPrefix);
  const promptPoints = headlessPoints('prompt', 'korvanta-command', path.join(headlessPrefix, 'drive_c'), promptKeys,
                                      headlessPrefix);
  // The started program (KORVANTA.EXE joins the prompt's session) writes no
  // pictures of its holds; the full starter, leading a session of its own
  // in the same installation, draws the same two and dumps them.
  const starterPoints = headlessPoints('starter', 'korvanta', path.join(headlessPrefix, 'drive_c', 'KORVANTA'),
                                       ['x', 'x'], headlessPrefix);
  const pictures = starterPoints.filter((point) => point.png).map((point) => point.png);
  for (const point of promptPoints.filter((p) => p.graphics)) {
    if (pictures.length === 0) fail(`no picture for the graphics screen of point ${point.number}`);
    point.png = pictures.shift();
  }
  if (promptPoints.filter((point) => point.png).length < 3) fail('the headless journey showed fewer than three pictures');

  const browser = await launchBrowser(work);
  try {
    const installer = startServer('korvanta-installer', dist, webPrefix);
    const url = await installer.url;
    const glyphs = await servedGlyphs(url);
    await refusals(browser, url);

    let page = await openPage(browser, url, kViewport);
    await waitForScreen(page, installerPoints[0], glyphs);
    await secondPageRefused(browser, url);
    // Closing the page leaves the session waiting; the same address resumes it.
    await page.close();
    page = await openPage(browser, url, kViewport);
    // Sound starts with a click; until then the page says so.
    const note = await page.$eval('#sound', (element) => element.textContent);
    if (!/first click or key/.test(note)) fail(`the sound note says '${note}'`);
    await page.click('#screen');
    await walk(page, installerPoints, installerKeys, glyphs);
    const status = await installer.ended;
    if (status !== 0) fail(`the web installer ended with ${status}: ${installer.stderr()}`);
    await page.waitForFunction(() => window.korvanta.ended, { timeout: 10000 });
    const said = await page.$eval('#status', (note) => note.textContent);
    if (said !== 'The session has ended.') fail(`the ended page says '${said}'`);
    // The installer's signal tune and beeps reached Web Audio as tones.
    const tones = await page.evaluate(() => window.korvanta.tones);
    if (tones === 0) fail('no tone of the installer was played in the page');
    if ((await page.$eval('#sound', (element) => element.textContent)) !== '') fail('the sound note stayed');
    if (!fs.existsSync(path.join(webPrefix, 'drive_c', 'KORVANTA.BAT'))) fail('the web installation wrote no KORVANTA.BAT');
    await page.close();

    const prompt = startServer('korvanta-command', path.join(webPrefix, 'drive_c'), webPrefix);
    page = await openPage(browser, await prompt.url, kViewport);
    await walk(page, promptPoints, promptKeys, glyphs);
    const promptStatus = await prompt.ended;
    if (promptStatus !== 0) fail(`the web prompt ended with ${promptStatus}: ${prompt.stderr()}`);
    console.log(`PASS: ${installerPoints.length} installer and ${promptPoints.length} prompt screens in the page`);
  } finally {
    await browser.close();
    if (process.exitCode !== 1) fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
