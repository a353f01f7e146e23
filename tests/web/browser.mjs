// The web frontend's program and Debian's Chromium, headless, for the
// browser tests and benchmarks. The browser is found on PATH (or
// KORVANTA_CHROMIUM), with a new empty profile in `folder`, no network of
// its own, the sandbox off only where we run as root.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

export function browserPath() {
  if (process.env.KORVANTA_CHROMIUM) return process.env.KORVANTA_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(':')) {
    const candidate = path.join(folder, 'chromium');
    if (folder && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

export function launchBrowser(folder) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync',
                `--user-data-dir=${fs.mkdtempSync(path.join(folder, 'profile-'))}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: browserPath(), args, headless: true });
}

// Starts `program` of the build's `bin` in `folder` with the web frontend,
// drive C: under `prefix` and drive A: at `driveA`. `url` resolves with the
// page's address once the program says it, and rejects if the program
// ends first; `ended` resolves with its exit status.
export function startWeb(bin, program, folder, prefix, driveA) {
  const child = spawn(path.join(bin, program), [], {
    cwd: folder, stdio: ['ignore', 'ignore', 'pipe'],
    env: { ...process.env, KORVANTA_FRONTEND: 'web', KORVANTA_PREFIX: prefix, KORVANTA_DRIVE_A: driveA },
  });
  let stderr = '';
  const url = new Promise((resolve, reject) => {
    child.stderr.on('data', (data) => {
      stderr += data;
      const match = /(http:\/\/\S+)/.exec(stderr);
      if (match) resolve(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`${program} ended with ${code} before serving: ${stderr}`)));
  });
  const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, url, ended, stderr: () => stderr };
}

// Opens the served page in `browser`, at `viewport` when one is given, and
// gives the screen the keyboard once the page is connected. `watch` is
// called with the page before it loads.
export async function openPage(browser, url, viewport, watch) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (watch) watch(page);
  await page.goto(url);
  await page.waitForFunction(() => window.korvanta && window.korvanta.connected, { timeout: 10000 });
  await page.bringToFront();
  await page.focus('#screen');
  return page;
}

// Runs bind_loop.mjs against `port` from now on; stop() ends it and
// resolves with how often it tried and how often it took the port.
export function startBindLoop(port) {
  const child = spawn(process.execPath, [path.join(path.dirname(new URL(import.meta.url).pathname), 'bind_loop.mjs'),
                                         String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
  let output = '';
  child.stdout.on('data', (data) => { output += data; });
  const ended = new Promise((resolve) => child.on('exit', () => resolve()));
  return {
    child,
    async stop() {
      child.kill('SIGTERM');
      await ended;
      return JSON.parse(output);
    },
  };
}

// The page's text screen as the page holds it, one string per row.
export async function pageRows(page) {
  return page.evaluate(() => {
    const cells = window.korvanta.cells;
    const rows = [];
    for (let row = 0; row < 25; ++row) {
      let text = '';
      for (let column = 0; column < 80; ++column) text += String.fromCharCode(cells[(row * 80 + column) * 3] || 32);
      rows.push(text);
    }
    return rows;
  });
}

// Ends the test with `message`: the exit status says it failed.
export function fail(message) {
  process.exitCode = 1;
  throw new Error(message);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Looks every 50 ms until `test` holds; fails with `what` after `timeoutMs`.
export async function waitUntil(what, test, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await test()) return;
    await sleep(50);
  }
  fail(`${what}: not within ${timeoutMs} ms`);
}
