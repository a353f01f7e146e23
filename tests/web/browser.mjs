// Debian's Chromium, headless, for the browser tests and benchmarks: found
// on PATH (or KORVANTA_CHROMIUM), a new empty profile in `folder`, no
// network of its own, the sandbox off only where we run as root.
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
