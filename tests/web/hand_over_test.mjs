// The starter leading a web session in Debian's Chromium, headless: its
// hand-over to KORVANTA.OVL passes the page's listener to the new image,
// so a program binding the port in a loop never gets it and the page goes
// on with the new image by itself; the page fits the screen to the window
// at any size at one scale for text and pictures, nearest-neighbour; its
// title says when a picture waits for a key; it has an icon and no request
// fails; at the session's end it says so and asks no more.
// Usage: node hand_over_test.mjs BUILD_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fail, launchBrowser, openPage, sleep, startBindLoop, startWeb, waitUntil } from './browser.mjs';
import { headlessPoints } from './screen_walk.mjs';

const build = path.resolve(process.argv[2] || 'build');
const bin = path.join(build, 'bin');
const dist = path.join(build, 'dist');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvanta-web-hand-over-'));
const kKeyWaitTitle = 'KORVANTA - press a key to go on';
const kPlainTitle = 'KORVANTA';
const kHandOverWaitMs = 90000;
// Sizes a person's window may have: wider and taller than the frame's
// shape, smaller than the frame, and a screen of two device pixels to one.
const kViewports = [
  { width: 1280, height: 900 }, { width: 1366, height: 650 }, { width: 700, height: 520 },
  { width: 480, height: 360 }, { width: 1000, height: 700, deviceScaleFactor: 2 },
];

// Where the canvas lies in device pixels at `viewport`.
async function canvasAt(page, viewport) {
  await page.setViewport(viewport);
  await page.waitForFunction((width) => innerWidth === width, {}, viewport.width);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const ratio = devicePixelRatio;
    return { left: box.left * ratio, top: box.top * ratio, width: box.width * ratio, height: box.height * ratio,
             css: { x: box.left, y: box.top, width: box.width, height: box.height } };
  });
}

// The 640x480 frame as large as the window allows, centred; the text
// screen's 400 lines in its middle at the same scale. Within a device pixel.
function checkFit(viewport, place, lines) {
  const ratio = viewport.deviceScaleFactor || 1;
  const width = viewport.width * ratio, height = viewport.height * ratio;
  const scale = Math.min(width / 640, height / 480);
  const want = { left: (width - 640 * scale) / 2, top: (height - 480 * scale) / 2 + (480 - lines) / 2 * scale,
                 width: 640 * scale, height: lines * scale };
  for (const side of ['left', 'top', 'width', 'height']) {
    if (Math.abs(place[side] - want[side]) > 1) {
      fail(`at ${viewport.width}x${viewport.height}x${ratio} the ${lines}-line screen's ${side} is ` +
           `${place[side]}, not ${want[side].toFixed(1)}`);
    }
  }
}

// Runs in the page: how many pixels of the shot of the canvas have a colour
// the canvas itself does not hold (a smoothing scaler mixes them), and how
// many colours the canvas holds.
async function foreignColours(png) {
  const canvas = document.getElementById('screen');
  const own = new Set();
  const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 0; i < have.length; i += 4) own.add(have[i] << 16 | have[i + 1] << 8 | have[i + 2]);
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                         { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  const off = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = off.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const shot = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  let foreign = 0;
  for (let i = 0; i < shot.length; i += 4) {
    if (!own.has(shot[i] << 16 | shot[i + 1] << 8 | shot[i + 2])) foreign++;
  }
  return { foreign, colours: own.size, width: bitmap.width };
}

// Each size: the screen where it belongs; at each, as nearest-neighbour
// scaling shows it, in the canvas's own colours only. The widths, one per
// size, for the other mode to match.
async function checkSizes(page, lines) {
  const widths = [];
  for (const viewport of kViewports) {
    const place = await canvasAt(page, viewport);
    checkFit(viewport, place, lines);
    widths.push(place.width);
    const png = await page.screenshot({ clip: place.css, encoding: 'base64', captureBeyondViewport: false });
    const seen = await page.evaluate(foreignColours, png);
    if (seen.colours < 2) fail(`the ${lines}-line screen holds ${seen.colours} colour`);
    if (seen.foreign > 0) {
      fail(`at ${viewport.width}x${viewport.height} the ${lines}-line screen shows ${seen.foreign} pixels in colours ` +
           'of its own: it is not scaled nearest-neighbour');
    }
  }
  return widths;
}

async function main() {
  const prefix = path.join(work, 'prefix');
  fs.mkdirSync(path.join(prefix, 'drive_c'), { recursive: true });
  headlessPoints({ bin, program: 'korvanta-installer', folder: dist, keys: ['c', 'Enter', 'x'], prefix,
                   driveA: dist, dump: path.join(work, 'dump') });
  const installed = path.join(prefix, 'drive_c', 'KORVANTA');
  if (!fs.existsSync(path.join(installed, 'KORVANTA.OVL'))) fail('the headless installation wrote no KORVANTA.OVL');

  const browser = await launchBrowser(work);
  const starter = startWeb(bin, 'korvanta', installed, prefix, dist);
  let loop = null;
  try {
    const url = await starter.url;
    loop = startBindLoop(new URL(url).port);
    const problems = [];
    const page = await openPage(browser, url, kViewports[0], (watched) => {
      watched.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
      watched.on('response', (response) => {
        if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
      });
    });
    const icon = await page.evaluate(async () => {
      const link = document.querySelector('link[rel~="icon"]');
      if (!link) return 'no icon';
      const image = new Image();
      image.src = link.href;
      return image.decode().then(() => 'shown', () => 'not an image');
    });
    if (icon !== 'shown') fail(`the page's icon: ${icon}`);
    if ((await page.title()) !== kPlainTitle) fail(`the page's title is '${await page.title()}'`);
    // A click lets sound start, and the note that says so goes from the screen.
    await page.click('#screen');

    // The pictures, then the hand-over: the process runs the module's image.
    const exe = `/proc/${starter.child.pid}/exe`;
    await waitUntil('the hand-over to KORVANTA.OVL', () => fs.readlinkSync(exe).includes('memfd:'), kHandOverWaitMs);
    // The main module waits for a key on the second picture, served by the
    // new image to the page that was there before.
    await waitUntil('the key hint in the page title after the hand-over',
                    async () => (await page.title()) === kKeyWaitTitle && await page.evaluate(() =>
                      window.korvanta.connected && window.korvanta.mode === 1), 10000);
    const pictureWidths = await checkSizes(page, 480);

    await page.focus('#screen');
    await page.keyboard.type('x');
    await waitUntil('the main module\'s text screen', () => page.evaluate(() => window.korvanta.mode === 0), 10000);
    await waitUntil('the plain title again', async () => (await page.title()) === kPlainTitle, 5000);
    const textWidths = await checkSizes(page, 400);
    textWidths.forEach((width, i) => {
      if (Math.abs(width - pictureWidths[i]) > 0.5) {
        fail(`at ${kViewports[i].width}x${kViewports[i].height} text is ${width} wide, pictures ${pictureWidths[i]}`);
      }
    });
    const taken = await loop.stop();
    loop = null;
    if (taken.bound !== 0) fail(`a program took the page's port ${taken.bound} times in ${taken.attempts} tries`);

    await page.keyboard.type('x');
    const status = await starter.ended;
    if (status !== 0) fail(`the starter ended with ${status}: ${starter.stderr()}`);
    await waitUntil('the end said', () => page.evaluate(() => window.korvanta.ended), 5000);
    const said = await page.$eval('#status', (note) => note.textContent);
    if (said !== 'The session has ended.') fail(`the ended page says '${said}'`);
    const attempts = await page.evaluate(() => window.korvanta.attempts);
    await sleep(1500);
    const later = await page.evaluate(() => window.korvanta.attempts);
    if (later !== attempts) fail(`the page went on connecting after the session's end (${later - attempts} times)`);
    if (problems.length > 0) fail(`the page met errors: ${problems.join('; ')}`);
    console.log(`PASS: the port held through the hand-over against ${taken.attempts} tries to bind it`);
  } finally {
    if (loop) await loop.stop();
    if (starter.child.exitCode === null && starter.child.signalCode === null) starter.child.kill('SIGKILL');
    await browser.close();
    if (process.exitCode !== 1) fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
