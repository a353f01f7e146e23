// Walking a program's screens in the page: the same journey run headless
// gives the screens (its dumps) and the points where it waits for a key;
// the page must show each screen, and gets the key at each key point.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { compareInPage, kStandardColours, readPoints, sameScreen } from './screen_check.mjs';

const kScreenWaitMs = 40000;
const kSettleMs = 300;
// A key point whose screen is the one before it comes after a pause the
// screen cannot show the end of (the second picture's five seconds).
const kSameScreenWaitMs = 6000;

// The journey headless: its points, with the dumps of `dump`.
export function headlessPoints({ bin, program, folder, keys, prefix, driveA, dump }) {
  const result = spawnSync(path.join(bin, program), [], {
    cwd: folder, input: keys.join(' ') + '\n', encoding: 'utf8',
    env: { ...process.env, KORVANTA_FRONTEND: 'headless', KORVANTA_DUMP: dump, KORVANTA_PREFIX: prefix,
           KORVANTA_DRIVE_A: driveA },
  });
  if (result.status !== 0) throw new Error(`headless ${program} ended with ${result.status}: ${result.stderr}`);
  return readPoints(result.stdout, dump);
}

// The served glyphs, as the page draws them.
export async function servedGlyphs(url) {
  const font = await fetch(url.replace('/?t=', '/font.bin?t=')).then((response) => response.arrayBuffer());
  const glyphs = Array.from(new Uint8Array(font));
  if (glyphs.length !== 4096) throw new Error(`glyph atlas of ${glyphs.length} bytes`);
  return glyphs;
}

export async function waitForScreen(page, point, glyphs) {
  const deadline = Date.now() + kScreenWaitMs;
  let last = null;
  while (Date.now() < deadline) {
    last = await page.evaluate(compareInPage, point, glyphs, kStandardColours);
    if (last.differ === 0) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`screen of dump point ${point.number} (${point.kind}) not shown: ${last.differ} differ, ` +
                  last.first.join('; '));
}

export async function typeKey(page, key) {
  if (key.length === 1) await page.keyboard.type(key);
  else await page.keyboard.press(key);
}

// Walks the points: waits for each screen, types the key at key points.
export async function walk(page, points, keys, glyphs) {
  let next = 0;
  for (let i = 0; i < points.length; ++i) {
    const point = points[i];
    await waitForScreen(page, point, glyphs);
    if (point.kind !== 'key') continue;
    const same = i > 0 && sameScreen(points[i - 1], point);
    await new Promise((resolve) => setTimeout(resolve, same ? kSameScreenWaitMs : kSettleMs));
    await typeKey(page, keys[next++]);
  }
  if (next !== keys.length) throw new Error(`typed ${next} of ${keys.length} keys`);
}
