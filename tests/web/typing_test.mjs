// The prompt of korvanta-command served to Debian's Chromium, headless,
// while 50 connections that send nothing and 50 that send their request a
// byte at a time (slowloris) stay open, as any local program could keep
// them: the page still loads in under a second, and 500 characters typed
// with no delay between keys reach the prompt whole. When the session's
// program is killed, the page says the session has ended and asks no more.
// Usage: node typing_test.mjs BUILD_DIR
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fail, launchBrowser, pageRows, sleep, startWeb, waitUntil } from './browser.mjs';

const build = path.resolve(process.argv[2] || 'build');
const bin = path.join(build, 'bin');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvanta-web-typing-'));
const kIdle = 50;
const kSlow = 50;
const kLoadLimitMs = 1000;
const kTypedChars = 500;

// Connections to `port` that stay open: each either sends nothing or sends
// a request one byte every `gapMs`, and is opened again when the server
// drops it, as an attacker would.
function holdConnections(port, idle, slow, gapMs = 200) {
  const request = 'GET /?t=0123456789abcdef0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Wait: ' +
                  'a'.repeat(4000);
  const sockets = new Set();
  let open = 0, stopped = false;
  function hold(slowly) {
    if (stopped) return;
    const socket = net.connect(port, '127.0.0.1');
    let sent = 0, timer = null;
    socket.on('connect', () => {
      open++;
      if (slowly) timer = setInterval(() => socket.write(request[sent++ % request.length]), gapMs);
    });
    socket.on('error', () => {});
    socket.on('close', (hadError) => {
      if (timer) clearInterval(timer);
      sockets.delete(socket);
      open = Math.max(0, open - 1);
      if (!hadError || !stopped) setTimeout(() => hold(slowly), 10);
    });
    sockets.add(socket);
  }
  for (let i = 0; i < idle; ++i) hold(false);
  for (let i = 0; i < slow; ++i) hold(true);
  return {
    open: () => open,
    stop() {
      stopped = true;
      for (const socket of sockets) socket.destroy();
    },
  };
}

// Types `text` (letters, digits, blanks, \r for Enter) as key events sent
// one after the other with nothing between them, as fast as the browser
// takes them: no wait for one key's answer before the next goes.
async function typeWithoutDelay(page, text) {
  const session = await page.createCDPSession();
  const sent = [];
  for (const character of text) {
    let key = { key: character, text: character, code: '', windowsVirtualKeyCode: character.toUpperCase().charCodeAt(0) };
    if (/[a-z]/i.test(character)) key.code = `Key${character.toUpperCase()}`;
    if (/[0-9]/.test(character)) key.code = `Digit${character}`;
    if (character === ' ') key.code = 'Space';
    if (character === '\r') key = { key: 'Enter', text: '\r', code: 'Enter', windowsVirtualKeyCode: 13 };
    sent.push(session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key }));
    sent.push(session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: key.key, code: key.code,
                                                       windowsVirtualKeyCode: key.windowsVirtualKeyCode }));
  }
  await Promise.all(sent);
  await session.detach();
}

// What is typed: CLS, then ECHO lines of distinct texts, 500 characters in all.
function typedLines() {
  const pattern = 'abcdefghijklmnopqrstuvwxyz0123456789';
  const lines = [];
  let left = kTypedChars - 'CLS\r'.length;
  for (let n = 1; left > 0; ++n) {
    const length = Math.min(70, left - 'ECHO \r'.length);
    lines.push((String(n) + pattern.repeat(3)).slice(0, length));
    left -= length + 'ECHO \r'.length;
  }
  return lines;
}

async function main() {
  const drive = path.join(work, 'prefix', 'drive_c');
  fs.mkdirSync(drive, { recursive: true });
  const browser = await launchBrowser(work);
  const prompt = startWeb(bin, 'korvanta-command', drive, path.join(work, 'prefix'), path.join(build, 'dist'));
  let attackers = null;
  try {
    const url = await prompt.url;
    attackers = holdConnections(Number(new URL(url).port), kIdle, kSlow);
    await waitUntil('the attacking connections open', () => attackers.open() >= kIdle + kSlow, 10000);
    const page = await browser.newPage();
    await page.setViewport({ width: 700, height: 520 });
    const started = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => window.korvanta && window.korvanta.connected, { timeout: 10000 });
    const loadMs = Date.now() - started;
    if (loadMs >= kLoadLimitMs) fail(`the page took ${loadMs} ms to load and connect beside the held connections`);
    await page.bringToFront();
    await page.focus('#screen');
    await waitUntil('the prompt', async () => (await pageRows(page)).some((row) => row.startsWith('C:\\>')), 10000);

    const lines = typedLines();
    const text = 'CLS\r' + lines.map((line) => `ECHO ${line}\r`).join('');
    if (text.length !== kTypedChars) fail(`the test types ${text.length} characters`);
    await typeWithoutDelay(page, text);
    // Each ECHO writes its text on a row of its own, in the order typed.
    let rows = [];
    const lastShown = () => rows.some((row) => row.trimEnd() === lines[lines.length - 1]);
    await waitUntil('the last ECHO', async () => { rows = await pageRows(page); return lastShown(); }, 20000);
    let at = 0;
    for (const line of lines) {
      const found = rows.findIndex((row, index) => index >= at && row.trimEnd() === line);
      if (found < 0) fail(`ECHO ${line} did not show whole; the screen:\n${rows.join('\n')}`);
      at = found + 1;
    }
    if (attackers.open() < kIdle + kSlow - 5) fail(`only ${attackers.open()} held connections stayed open`);

    prompt.child.kill('SIGKILL');
    await prompt.ended;
    await waitUntil('the end said', () => page.evaluate(() => window.korvanta.ended), 5000);
    const said = await page.$eval('#status', (note) => note.textContent);
    if (said !== 'The session has ended.') fail(`the page of a killed session says '${said}'`);
    const attempts = await page.evaluate(() => window.korvanta.attempts);
    await sleep(1500);
    if ((await page.evaluate(() => window.korvanta.attempts)) !== attempts) fail('the page went on connecting');
    console.log(`PASS: loaded in ${loadMs} ms beside ${kIdle + kSlow} held connections; ${kTypedChars} characters arrived`);
  } finally {
    if (attackers) attackers.stop();
    if (prompt.child.exitCode === null && prompt.child.signalCode === null) prompt.child.kill('SIGKILL');
    await browser.close();
    if (process.exitCode !== 1) fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
