// The kit's screen, keyboard and speaker in a page. The server sends what
// changed on the machine (records, see screen_updates.h); this draws it as
// the window frontend does, pixel for pixel, scales it to the window and
// sends the keys.
'use strict';
(() => {
  const token = new URLSearchParams(location.search).get('t') || '';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const statusNote = document.getElementById('status');
  const soundNote = document.getElementById('sound');

  const kColumns = 80, kRows = 25, kCells = kColumns * kRows;
  const kGlyphWidth = 8, kGlyphHeight = 16, kUnderlineLine = 14;
  const kPlaneBytes = 80 * 480;
  const kFrameWidth = 640, kFrameHeight = 480;
  const kBlinkFrameMs = 16.667, kCharacterBlinkFrames = 32, kCursorBlinkFrames = 16;
  const kPitHz = 1193182, kSoundLeadSeconds = 0.015, kSoundGain = 0.12, kRampSeconds = 0.0015;

  const state = {
    connected: false, ended: false, endStays: false, refused: false, attempts: 0,
    mode: -1, updates: 0, received: 0, keyAt: 0, paintedAt: 0, tones: 0, onPaint: null,
    cells: new Uint8Array(kCells * 3), colours: new Uint8Array(48),
    cursor: { visible: false, row: 0, column: 0, first: 0, last: -1 },
    planes: [0, 1, 2, 3].map(() => new Uint8Array(kPlaneBytes)),
  };
  window.korvanta = state;

  let glyphs = null;
  let image = context.createImageData(640, 400);
  let pixels = new Uint32Array(image.data.buffer);
  const started = performance.now();

  function blinkPhase(now) {
    const frame = Math.floor((now - started) / kBlinkFrameMs);
    return { characters: frame % kCharacterBlinkFrames < kCharacterBlinkFrames / 2,
             cursor: frame % kCursorBlinkFrames < kCursorBlinkFrames / 2 };
  }
  let phase = blinkPhase(performance.now());

  // ImageData is red, green, blue, alpha in memory: little-endian 0xAABBGGRR.
  function pixelOf(number) {
    const c = state.colours;
    return (0xFF000000 | c[number * 3 + 2] << 16 | c[number * 3 + 1] << 8 | c[number * 3]) >>> 0;
  }

  function setSize(width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    image = context.createImageData(width, height);
    pixels = new Uint32Array(image.data.buffer);
    pixels.fill(0xFF000000);
    fit();
  }

  // The 640x480 frame fills the window as far as its shape allows, at any
  // scale, each PC pixel drawn as the nearest device pixels (the canvas is
  // pixelated); the text screen's 400 lines sit in the middle of the same
  // frame at the same scale, as a VGA monitor shows them, so the screen
  // keeps its size when the pictures start. Edges fall on device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.min(innerWidth * ratio / kFrameWidth, innerHeight * ratio / kFrameHeight);
    const frameHeight = Math.floor(kFrameHeight * scale);
    const width = Math.floor(canvas.width * scale), height = Math.floor(canvas.height * scale);
    const left = Math.floor((innerWidth * ratio - width) / 2);
    const top = Math.floor((innerHeight * ratio - frameHeight) / 2) + Math.floor((frameHeight - height) / 2);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = left / ratio + 'px';
    canvas.style.top = top / ratio + 'px';
  }
  window.addEventListener('resize', fit);

  function paintCell(index) {
    if (!glyphs) return;
    const cells = state.cells;
    const character = cells[index * 3], colours = cells[index * 3 + 1], flags = cells[index * 3 + 2];
    const row = Math.floor(index / kColumns), column = index % kColumns;
    const background = pixelOf(colours >> 4);
    const hidden = (flags & 1) !== 0 && !phase.characters;
    const ink = pixelOf(colours & 15);
    const foreground = hidden ? background : ink;
    const cursor = state.cursor;
    const cursorHere = cursor.visible && phase.cursor && cursor.row === row && cursor.column === column;
    for (let line = 0; line < kGlyphHeight; ++line) {
      let bits = glyphs[character * kGlyphHeight + line];
      if ((flags & 2) !== 0 && line === kUnderlineLine) bits = 0xFF;
      if (hidden) bits = 0;
      let at = (row * kGlyphHeight + line) * 640 + column * kGlyphWidth;
      if (cursorHere && line >= cursor.first && line <= cursor.last) {
        pixels.fill(ink, at, at + kGlyphWidth);
        continue;
      }
      for (let x = 0; x < kGlyphWidth; ++x) pixels[at++] = ((bits << x) & 0x80) !== 0 ? foreground : background;
    }
  }

  function paintAllCells() { for (let i = 0; i < kCells; ++i) paintCell(i); }

  function paintPlaneByte(offset) {
    const p0 = state.planes[0][offset], p1 = state.planes[1][offset];
    const p2 = state.planes[2][offset], p3 = state.planes[3][offset];
    let at = offset * 8;
    for (let bit = 7; bit >= 0; --bit) {
      const number = ((p0 >> bit) & 1) | ((p1 >> bit) & 1) << 1 | ((p2 >> bit) & 1) << 2 | ((p3 >> bit) & 1) << 3;
      pixels[at++] = pixelOf(number);
    }
  }
  function paintAllPlanes() { for (let i = 0; i < kPlaneBytes; ++i) paintPlaneByte(i); }

  function cursorIndex() { return state.cursor.row * kColumns + state.cursor.column; }

  function apply(buffer) {
    const view = new DataView(buffer), bytes = new Uint8Array(buffer);
    let at = 0, repaintAll = false, drawn = false;
    while (at < bytes.length) {
      const record = String.fromCharCode(bytes[at++]);
      if ('MCTKP'.includes(record)) drawn = true;
      if (record === 'M') {
        state.mode = bytes[at++];
        setSize(640, state.mode === 1 ? 480 : 400);
        repaintAll = true;
      } else if (record === 'C') {
        state.colours.set(bytes.subarray(at, at + 48));
        at += 48;
        repaintAll = true;
      } else if (record === 'T') {
        const first = view.getUint16(at, true), count = view.getUint16(at + 2, true);
        const colours = bytes[at + 4], flags = bytes[at + 5];
        at += 6;
        if (first + count > kCells || at + count > bytes.length) throw new Error('cells beyond the screen');
        for (let i = 0; i < count; ++i) {
          const cell = (first + i) * 3;
          state.cells[cell] = bytes[at + i];
          state.cells[cell + 1] = colours;
          state.cells[cell + 2] = flags;
        }
        at += count;
        if (!repaintAll) for (let i = first; i < first + count; ++i) paintCell(i);
      } else if (record === 'K') {
        const old = cursorIndex();
        state.cursor = { visible: bytes[at] === 1, row: bytes[at + 1], column: bytes[at + 2],
                         first: bytes[at + 3], last: bytes[at + 4] === 0xFF ? -1 : bytes[at + 4] };
        at += 5;
        if (!repaintAll && old < kCells) paintCell(old);
        if (!repaintAll && cursorIndex() < kCells) paintCell(cursorIndex());
      } else if (record === 'P') {
        const plane = bytes[at], offset = view.getUint16(at + 1, true), count = view.getUint16(at + 3, true);
        at += 5;
        if (plane > 3 || offset + count > kPlaneBytes) throw new Error('plane bytes beyond the screen');
        state.planes[plane].set(bytes.subarray(at, at + count), offset);
        at += count;
        if (!repaintAll) for (let i = offset; i < offset + count; ++i) paintPlaneByte(i);
      } else if (record === 'S') {
        const divisor = view.getUint16(at, true), start = view.getFloat64(at + 2, true);
        const duration = view.getUint32(at + 10, true);
        at += 14;
        playTone(divisor, start, duration);
      } else if (record === 'H') {
        const length = bytes[at];
        document.title = new TextDecoder().decode(bytes.subarray(at + 1, at + 1 + length));
        at += 1 + length;
      } else if (record === 'E') {
        state.ended = true;
        state.endStays = bytes[at++] === 1;
        say(state.endStays ? 'The session has ended; the next program started here will show in this page.'
                           : 'The session has ended.');
      } else {
        throw new Error('unknown record');
      }
    }
    if (repaintAll) {
      if (state.mode === 1) paintAllPlanes(); else if (state.mode === 0) paintAllCells();
    }
    state.updates++;
    if (!drawn) return;   // tones only
    context.putImageData(image, 0, 0);
    state.paintedAt = performance.now();
    // For measurements: whoever waits for the next paint of the screen.
    if (state.onPaint) {
      const told = state.onPaint;
      state.onPaint = null;
      told();
    }
  }

  // Blinking characters and the cursor follow the VGA's frame counter.
  function blink() {
    const now = performance.now();
    const next = blinkPhase(now);
    if (state.mode === 0 && (next.characters !== phase.characters || next.cursor !== phase.cursor)) {
      const charactersChanged = next.characters !== phase.characters;
      phase = next;
      if (charactersChanged) {
        for (let i = 0; i < kCells; ++i) if ((state.cells[i * 3 + 2] & 1) !== 0) paintCell(i);
      }
      if (state.cursor.visible && cursorIndex() < kCells) paintCell(cursorIndex());
      context.putImageData(image, 0, 0);
    }
    phase = next;
    const frame = (now - started) / kBlinkFrameMs;
    const edge = (Math.floor(frame / (kCursorBlinkFrames / 2)) + 1) * (kCursorBlinkFrames / 2);
    setTimeout(blink, Math.max(1, edge * kBlinkFrameMs - (now - started)));
  }

  // The speaker: each tone placed by its PIT time, the first after a
  // silence a short lead from now, later ones by their distance from it.
  let audio = null, anchorPit = 0, anchorTime = 0, scheduledEnd = 0;
  function unlockSound() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) { soundNote.textContent = 'This browser has no Web Audio: no sound.'; return; }
    audio = new Context();
    audio.resume();
    soundNote.textContent = '';
  }
  function playTone(divisor, startPit, durationPit) {
    if (!audio || audio.state !== 'running') return;
    const now = audio.currentTime;
    if (now >= scheduledEnd) {
      anchorPit = startPit;
      anchorTime = now + kSoundLeadSeconds;
    }
    const start = anchorTime + (startPit - anchorPit) / kPitHz;
    const end = start + durationPit / kPitHz;
    scheduledEnd = Math.max(scheduledEnd, end);
    if (divisor === 0 || end <= now) return;
    const oscillator = audio.createOscillator(), gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = kPitHz / divisor;
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(kSoundGain, start + kRampSeconds);
    gain.gain.setValueAtTime(kSoundGain, Math.max(start + kRampSeconds, end - kRampSeconds));
    gain.gain.linearRampToValueAtTime(0, end);
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(end);
    state.tones++;
  }

  function say(text) { statusNote.textContent = text; }

  // Keys: only while connected and focused.
  let socket = null, focused = false;
  const held = { ShiftLeft: false, ShiftRight: false, AltLeft: false, AltRight: false };
  function modifiers(event) {
    let bits = 0;
    if (held.ShiftLeft || (event.shiftKey && !held.ShiftRight)) bits |= 1;
    if (held.ShiftRight) bits |= 2;
    if (event.ctrlKey) bits |= 4;
    if (held.AltLeft || (event.altKey && !held.AltRight)) bits |= 8;
    if (held.AltRight) bits |= 16;
    if (event.getModifierState && event.getModifierState('NumLock')) bits |= 32;
    return bits;
  }
  function typedHex(key) {
    const points = Array.from(key);
    return points.length === 1 ? points[0].codePointAt(0).toString(16) : '-';
  }
  function send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
  }
  function sendFocus() {
    const now = document.hasFocus() && document.visibilityState === 'visible';
    if (now === focused && !sendFocus.force) return;
    sendFocus.force = false;
    focused = now;
    if (!now) for (const key in held) held[key] = false;
    send(now ? 'f 1' : 'f 0');
  }
  function keyDown(event) {
    if (!state.connected || !focused) return;
    // The page keeps what the browser would take (F1, Tab, Ctrl+letters...)
    // where the browser lets it.
    event.preventDefault();
    if (!/^[A-Za-z0-9]{1,32}$/.test(event.code)) return;
    if (event.code in held) held[event.code] = true;
    state.keyAt = performance.now();
    send(`d ${event.code} ${typedHex(event.key)} ${modifiers(event)} ${event.repeat ? 1 : 0}`);
  }
  // The key goes out first: making the audio context holds the page up for
  // a tenth of a second or more, during which the answer can be on its way.
  window.addEventListener('keydown', (event) => { keyDown(event); unlockSound(); }, true);
  window.addEventListener('keyup', (event) => {
    if (!state.connected || !focused) return;
    event.preventDefault();
    if (!/^[A-Za-z0-9]{1,32}$/.test(event.code)) return;
    if (event.code in held) held[event.code] = false;
    send(`u ${event.code} ${modifiers(event)}`);
  }, true);
  window.addEventListener('mousedown', () => { unlockSound(); canvas.focus(); });
  window.addEventListener('focus', sendFocus);
  window.addEventListener('blur', sendFocus);
  document.addEventListener('visibilitychange', sendFocus);

  // The session's listener lives as long as the session, through every
  // hand-over: a connection that is never taken means the session has
  // ended, and the page asks no more (whoever took the port next would get
  // the token). Only an end that says the address stays served (make demo
  // runs its programs on one listener) is followed by another connection.
  const plainTitle = document.title;
  function connect() {
    const url = `ws://${location.host}/ws?t=${encodeURIComponent(token)}`;
    let opened = false;
    state.attempts++;
    socket = new WebSocket(url);
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => { opened = true; };
    socket.onmessage = (event) => {
      if (typeof event.data === 'string') {
        if (event.data === 'refused') {
          state.refused = true;
          say('Another page controls this session. Close it, and this page takes over.');
        }
        return;
      }
      if (!state.connected) {
        state.connected = true;
        state.ended = false;
        state.endStays = false;
        state.refused = false;
        say('');
        sendFocus.force = true;
        sendFocus();
      }
      state.received += event.data.byteLength;
      try {
        apply(event.data);
      } catch (failure) {
        say('The session sent something this page cannot show: ' + failure.message);
        socket.close();
      }
    };
    socket.onclose = () => {
      const was = state.connected;
      state.connected = false;
      focused = false;
      document.title = plainTitle;
      if (!opened || (state.ended && !state.endStays)) {
        state.ended = true;
        state.endStays = false;
        say('The session has ended.');
        return;
      }
      if (!state.ended && !state.refused) {
        say(was ? 'The connection is lost; waiting for the session to come back\u2026'
                : 'Waiting for the session\u2026');
      }
      // A hand-over's new image serves on the same listener; a refused page
      // asks again now and then.
      setTimeout(connect, state.refused ? 1000 : 200);
    };
  }

  fetch(`font.bin?t=${encodeURIComponent(token)}`).then((response) => {
    if (!response.ok) throw new Error('no font');
    return response.arrayBuffer();
  }).then((buffer) => {
    glyphs = new Uint8Array(buffer);
    setSize(640, 400);
    canvas.focus();
    connect();
    blink();
  }).catch(() => say('This page cannot load the screen font; is the address complete, with its token?'));
})();
