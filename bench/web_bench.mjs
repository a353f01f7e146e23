// Figures of the web frontend with a page open in Debian's Chromium,
// headless (puppeteer-core from tests/web). Usage:
//   node bench/web_bench.mjs bytes BUILD          bytes the page receives for a whole installation
//   node bench/web_bench.mjs idle BUILD SECONDS   share of a core the server takes at the C:\> prompt
//   node bench/web_bench.mjs latency BUILD COUNT  key in the page to the changed canvas
// bench/web_figures.sh runs them beside the terminal and window anchors.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openPage, startWeb } from '../tests/web/browser.mjs';
import { compareInPage, kStandardColours, readPoints } from '../tests/web/screen_check.mjs';


const [what, buildArg, countArg] = process.argv.slice(2);
const build = path.resolve(buildArg || 'build');
const bin = path.join(build, 'bin');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvanta-web-bench-'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function copyDistribution() {
  const diskette = path.join(work, 'diskette');
  fs.cpSync(path.join(build, 'dist'), diskette, { recursive: true });
  fs.mkdirSync(path.join(work, 'prefix', 'drive_c'), { recursive: true });
  return diskette;
}

function startServer(program, folder, prefix) {
  return startWeb(bin, program, folder, prefix, folder);
}

async function openBrowser(url) {
  const browser = await launchBrowser(work);
  return { browser, page: await openPage(browser, url) };
}

// The installer's screens, headless, to know when the page shows each.
function installerPoints(diskette) {
  const dump = path.join(work, 'dump');
  const prefix = path.join(work, 'headless');
  fs.mkdirSync(path.join(prefix, 'drive_c'), { recursive: true });
  const run = spawnSync(path.join(bin, 'korvanta-installer'), [], {
    cwd: diskette, input: 'c Enter x\n', encoding: 'utf8',
    env: { ...process.env, KORVANTA_FRONTEND: 'headless', KORVANTA_DUMP: dump, KORVANTA_PREFIX: prefix },
  });
  return readPoints(run.stdout, dump);
}

async function waitFor(page, point, glyphs) {
  for (let i = 0; i < 1200; ++i) {
    if ((await page.evaluate(compareInPage, point, glyphs, kStandardColours)).differ === 0) return;
    await sleep(50);
  }
  throw new Error(`screen ${point.number} never shown`);
}

async function bytes() {
  const diskette = copyDistribution();
  const points = installerPoints(diskette);
  const installer = startServer('korvanta-installer', diskette, path.join(work, 'prefix'));
  const url = await installer.url;
  const glyphs = Array.from(new Uint8Array(await fetch(url.replace('/?t=', '/font.bin?t='))
    .then((response) => response.arrayBuffer())));
  const { browser, page } = await openBrowser(url);
  const keys = ['c', 'Enter', 'x'];
  for (const point of points.filter((p) => p.kind === 'key')) {
    await waitFor(page, point, glyphs);
    await sleep(300);
    const key = keys.shift();
    if (key.length === 1) await page.keyboard.type(key); else await page.keyboard.press(key);
  }
  await installer.ended;
  await page.waitForFunction(() => window.korvanta.ended, { timeout: 10000 });
  const received = await page.evaluate(() => window.korvanta.received);
  const updates = await page.evaluate(() => window.korvanta.updates);
  console.log(`page: ${updates} updates, ${received} bytes of WebSocket messages for the whole installation`);
  await browser.close();
}

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);   // utime, stime
  return ticks / Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout);
}

async function idle(seconds) {
  copyDistribution();
  const prefix = path.join(work, 'prefix');
  const prompt = startServer('korvanta-command', path.join(prefix, 'drive_c'), prefix);
  const { browser, page } = await openBrowser(await prompt.url);
  await sleep(2000);
  const before = cpuSeconds(prompt.child.pid);
  const updatesBefore = await page.evaluate(() => window.korvanta.updates);
  const start = performance.now();
  await sleep(seconds * 1000);
  const cpu = cpuSeconds(prompt.child.pid) - before;
  const wall = (performance.now() - start) / 1000;
  const updates = await page.evaluate(() => window.korvanta.updates) - updatesBefore;
  console.log(`web server at the C:\\> prompt, page connected: ${wall.toFixed(2)} s wall, ${cpu.toFixed(3)} s CPU, ` +
              `${(100 * cpu / wall).toFixed(2)} % of a core, ${updates} updates sent meanwhile`);
  await browser.close();
  prompt.child.kill('SIGTERM');
}

function summary(name, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2]
                                   : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
  const p95 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.95) - 1)];
  console.log(`${name}: ${sorted.length} runs, median ${median.toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms`);
  return median;
}

// At the drive prompt, "d" (a drive that is not there) shows the
// not-found dialog and ENTER brings the prompt back, as the terminal's and
// the window's measurements do it. Timed as the window's figure is, from
// the key's injection (the DevTools key event sent to the browser) until
// the canvas holds changed pixels (the page's first paint of the screen
// after it, a canvas read would see it from then on), both on the wall
// clock, so the DevTools round trip back is not counted; and inside the
// page from its key event to that paint. The key is pressed, and released
// once the change is seen.
async function latency(count) {
  const diskette = copyDistribution();
  const installer = startServer('korvanta-installer', diskette, path.join(work, 'prefix'));
  const { browser, page } = await openBrowser(await installer.url);
  // A click first, as a person gives one for the sound: the page makes its
  // audio context then (a tenth of a second or more in Chromium), not on
  // the first measured key.
  await page.click('#screen');
  await sleep(1500);
  const outside = [], inside = [];
  for (let i = 0; i < count; ++i) {
    for (const key of ['d', 'Enter']) {
      // The page tells its next paint of the screen; nothing polls it meanwhile.
      await page.evaluate(() => {
        window.korvanta.painted = new Promise((resolve) => {
          window.korvanta.onPaint = () => resolve(performance.timeOrigin + performance.now());
        });
      });
      const sentAt = performance.timeOrigin + performance.now();
      await page.keyboard.down(key);
      const paintedAt = await page.evaluate(() => window.korvanta.painted);
      outside.push(paintedAt - sentAt);
      await page.keyboard.up(key);
      inside.push(paintedAt - await page.evaluate(() => performance.timeOrigin + window.korvanta.keyAt));
      // The dialog's signal tune (about 216 ms) plays out first.
      await sleep(400);
    }
  }
  for (const value of outside) console.log(`ms ${value.toFixed(2)}`);
  const median = summary('page, key sent to changed canvas', outside);
  summary('page, key event to paint (inside the page)', inside);
  console.log(`median_ms ${median.toFixed(2)}`);
  await browser.close();
  installer.child.kill('SIGTERM');
}

try {
  if (what === 'bytes') await bytes();
  else if (what === 'idle') await idle(Number(countArg || 10));
  else if (what === 'latency') await latency(Number(countArg || 20));
  else throw new Error('usage: web_bench.mjs bytes|idle|latency BUILD [N]');
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
