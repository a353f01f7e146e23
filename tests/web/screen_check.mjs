// Expected screens from the headless frontend's dumps of the same journey,
// compared with the page's canvas: text cell by cell (each cell drawn from
// the dump's character and attribute with the served 8x16 glyphs and the
// VGA's standard colours), pictures pixel by pixel against the PNG dump.
import fs from 'node:fs';
import path from 'node:path';

// Code page 437 as Unicode, the bytes 00h-FFh.
const kCp437 =
  '\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
  ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»' +
  '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0';
const kByteOf = new Map(Array.from(kCp437).map((character, byte) => [character, byte]));

// Colour number -> colour table entry after a mode set, and the entry's
// 6-bit red, green, blue: bits 2, 1, 0 at two thirds, bits 5, 4, 3 one third.
const kAttributePalette = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63];
function standardColour(number) {
  const entry = kAttributePalette[number];
  const six = (high, low) => ((entry & high) ? 42 : 0) + ((entry & low) ? 21 : 0);
  const eight = (value) => Math.floor((value * 255 + 31) / 63);
  return [eight(six(4, 32)), eight(six(2, 16)), eight(six(1, 8))];
}
export const kStandardColours = Array.from({ length: 16 }, (_, n) => standardColour(n));

// The dump's points: their numbers and kinds from the transcript.
export function readPoints(transcript, folder) {
  const points = [];
  for (const match of transcript.matchAll(/^=== (\d{4}) (key|pause|end) ===$/gm)) {
    const number = match[1];
    const png = path.join(folder, `${number}.png`);
    if (fs.existsSync(png)) {
      points.push({ number, kind: match[2], png: fs.readFileSync(png).toString('base64') });
      continue;
    }
    const text = fs.readFileSync(path.join(folder, `${number}.txt`), 'utf8');
    if (!fs.existsSync(path.join(folder, `${number}.attr`)) && /^\(graphics mode/.test(text)) {
      // A program that joined the session writes no picture of its own.
      points.push({ number, kind: match[2], graphics: true });
      continue;
    }
    const rows = text.split('\n').slice(0, 25);
    const attrs = fs.readFileSync(path.join(folder, `${number}.attr`), 'utf8').split('\n').slice(0, 25);
    const characters = [], attributes = [];
    for (let row = 0; row < 25; ++row) {
      const cells = Array.from(rows[row]);
      if (cells.length !== 80) throw new Error(`dump ${number} row ${row + 1} has ${cells.length} cells`);
      for (const character of cells) {
        if (!kByteOf.has(character)) throw new Error(`dump ${number}: no code page 437 byte for ${character}`);
        characters.push(kByteOf.get(character));
      }
      for (let column = 0; column < 80; ++column) {
        attributes.push(parseInt(attrs[row].substr(column * 2, 2), 16));
      }
    }
    points.push({ number, kind: match[2], characters, attributes });
  }
  return points;
}

export function sameScreen(a, b) {
  if (a.png || b.png) return a.png === b.png;
  return a.characters.every((c, i) => c === b.characters[i] && a.attributes[i] === b.attributes[i]);
}

// Runs in the page: how many cells (or pixels) of the canvas differ from
// the expected screen, and the first few of them.
export function compareInPage(expected, glyphs, colours) {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  if (expected.png) {
    if (canvas.width !== 640 || canvas.height !== 480) return { differ: -1, first: ['not in graphics mode'] };
    return (async () => {
      const bytes = Uint8Array.from(atob(expected.png), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                             { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const off = new OffscreenCanvas(640, 480);
      const offContext = off.getContext('2d');
      offContext.drawImage(bitmap, 0, 0);
      const want = offContext.getImageData(0, 0, 640, 480).data;
      const have = context.getImageData(0, 0, 640, 480).data;
      let differ = 0;
      const first = [];
      for (let i = 0; i < want.length; i += 4) {
        if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) {
          if (differ++ < 5) first.push(`pixel ${(i / 4) % 640},${Math.floor(i / 4 / 640)}`);
        }
      }
      return { differ, first };
    })();
  }
  if (canvas.width !== 640 || canvas.height !== 400) return { differ: -1, first: ['not in text mode'] };
  const have = context.getImageData(0, 0, 640, 400).data;
  let differ = 0;
  const first = [];
  for (let cell = 0; cell < 2000; ++cell) {
    const row = Math.floor(cell / 80), column = cell % 80;
    const attribute = expected.attributes[cell];
    const fg = colours[attribute & 15], bg = colours[(attribute >> 4) & 7];
    const blinks = (attribute & 0x80) !== 0;
    // A cell matches drawn plainly, with its foreground hidden (blinking),
    // or with the cursor's lines 13 and 14 in its foreground.
    const ways = [[false, false], [false, true], [blinks, false], [blinks, true]];
    const matches = ways.some(([hidden, cursor]) => {
      for (let line = 0; line < 16; ++line) {
        const bits = hidden ? 0 : glyphs[expected.characters[cell] * 16 + line];
        for (let x = 0; x < 8; ++x) {
          const lit = (cursor && (line === 13 || line === 14)) || ((bits << x) & 0x80) !== 0;
          const colour = cursor && (line === 13 || line === 14) ? fg : lit ? fg : bg;
          const at = ((row * 16 + line) * 640 + column * 8 + x) * 4;
          if (have[at] !== colour[0] || have[at + 1] !== colour[1] || have[at + 2] !== colour[2]) return false;
        }
      }
      return true;
    });
    if (!matches && differ++ < 5) first.push(`row ${row + 1} column ${column + 1}`);
  }
  return { differ, first };
}
