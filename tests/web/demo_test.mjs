// make demo in Debian's Chromium, headless: one page follows the installer
// and then the prompt, which serve one after the other on the listening
// socket the demo holds throughout, so a program binding the port in a
// loop never gets it, not even between the two; when the demo ends, the
// page says so and asks no more.
// Usage: node demo_test.mjs BUILD_DIR
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fail, launchBrowser, openPage, pageRows, sleep, startBindLoop, waitUntil } from './browser.mjs';
import { headlessPoints, servedGlyphs, walk } from './screen_walk.mjs';

const build = path.resolve(process.argv[2] || 'build');
const bin = path.join(build, 'bin');
const dist = path.join(build, 'dist');
const script = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'scripts', 'demo.sh');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvanta-web-demo-'));
const installerKeys = ['c', 'Enter', 'x'];
// What the demo's prompt says first (scripts/demo.sh).
const kPromptHint = 'Type KORVANTA to start the kit, EXIT to leave.';

async function main() {
  const headless = path.join(work, 'headless');
  fs.mkdirSync(path.join(headless, 'drive_c'), { recursive: true });
  const points = headlessPoints({ bin, program: 'korvanta-installer', folder: dist, keys: installerKeys,
                                  prefix: headless, driveA: dist, dump: path.join(work, 'dump') });
  const env = { ...process.env, KORVANTA_FRONTEND: 'web', KORVANTA_DEMO_PREFIX: path.join(work, 'demo') };
  for (const name of ['KORVANTA_WEB_LISTENER_FD', 'KORVANTA_WEB_SESSION_FD', 'KORVANTA_WEB_ADDRESS']) delete env[name];
  // A process group of its own, so that a failed run ends the programs the demo started too.
  const demo = spawn('bash', [script, build], { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let output = '';
  const url = new Promise((resolve, reject) => {
    const take = (data) => {
      output += data;
      const match = /(http:\/\/\S+)/.exec(output);
      if (match) resolve(match[1]);
    };
    demo.stdout.on('data', take);
    demo.stderr.on('data', take);
    demo.on('exit', (code) => reject(new Error(`the demo ended with ${code} before serving: ${output}`)));
  });
  const ended = new Promise((resolve) => demo.on('exit', (code) => resolve(code)));
  const browser = await launchBrowser(work);
  let loop = null;
  try {
    const address = await url;
    loop = startBindLoop(new URL(address).port);
    const glyphs = await servedGlyphs(address);
    const page = await openPage(browser, address, { width: 700, height: 520 });
    await walk(page, points, installerKeys, glyphs);
    // The installer has ended; the prompt comes up on the same listener.
    await waitUntil('the installer\'s end, said to wait for the next program',
                    () => page.evaluate(() => window.korvanta.ended && window.korvanta.endStays), 10000);
    await waitUntil('the prompt in the same page',
                    async () => (await pageRows(page)).some((row) => row.trimEnd() === kPromptHint), 20000);
    const taken = await loop.stop();
    loop = null;
    if (taken.bound !== 0) fail(`a program took the demo's port ${taken.bound} times in ${taken.attempts} tries`);
    if (!(await page.evaluate(() => window.korvanta.connected))) fail('the page is not connected to the prompt');
    await page.focus('#screen');
    await page.keyboard.type('EXIT');
    await page.keyboard.press('Enter');
    const status = await ended;
    if (status !== 0) fail(`the demo ended with ${status}: ${output}`);
    await waitUntil('the end said', () => page.evaluate(() => window.korvanta.ended && !window.korvanta.endStays),
                    5000);
    const said = await page.$eval('#status', (note) => note.textContent);
    if (said !== 'The session has ended.') fail(`the page after the demo says '${said}'`);
    const attempts = await page.evaluate(() => window.korvanta.attempts);
    await sleep(1500);
    if ((await page.evaluate(() => window.korvanta.attempts)) !== attempts) fail('the page went on connecting');
    console.log(`PASS: one page followed the demo; the port held against ${taken.attempts} tries to bind it`);
  } finally {
    if (loop) await loop.stop();
    if (demo.exitCode === null && demo.signalCode === null) process.kill(-demo.pid, 'SIGKILL');
    await browser.close();
    if (process.exitCode !== 1) fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
