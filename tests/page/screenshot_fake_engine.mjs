// The screenshot page in headless Chromium, served from web/ as the host serves it, with a fake
// window.chrome.webview whose run requests are answered by a small model of the capture engine:
// it splits each command text by the Windows command-line rules and keeps the settings and the
// image state the way the engine does, so the tests see what the engine would have received.
//
// Environment: GLIMTAK_ROOT (the repository; defaults to the working directory).

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

export const root = process.env.GLIMTAK_ROOT || process.cwd();
const web = path.join(root, 'web');

export async function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
}

// A PNG of the given size with a soft gradient, so a preview has real pixels.
export function makePng(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // truecolour
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const at = y * (width * 3 + 1);
    for (let x = 0; x < width; x++) {
      rows[at + 1 + x * 3] = 40 + ((x * 120) / width) | 0;
      rows[at + 2 + x * 3] = 60 + ((y * 120) / height) | 0;
      rows[at + 3 + x * 3] = 90;
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Runs in the page before anything else: the fake webview channel and the engine model.
// preset: { kept, current, limits } to start with captures the engine kept from an earlier run.
function installFakeHost(preset = {}) {
  const listeners = [];
  const fake = {
    sent: [], // every run request's args, in order
    commands: [], // { args, tokens } for every run request
    posted: [], // every other message posted by the page
    held: null, // when an array, run replies wait in it until release()
    pickPath: '',
    nextCapture: { ok: true, width: 1280, height: 720 },
    failSave: '',
    settings: {
      mode: 2, delay: 3, cursor: false, format: 0, quality: 90, saveDir: '',
      template: 'Snap_%Y%m%d_%H%M%S', toolStyles: preset.toolStyles || '',
    },
    image: { has: false, width: 0, height: 0 },
    // The global hotkeys; combinations in heldElsewhere belong to another program.
    hotkeys: [
      { id: 'capture', text: 'Ctrl+Alt+S', registered: true, reason: '' },
      { id: 'region', text: 'Ctrl+Alt+R', registered: true, reason: '' },
    ],
    heldElsewhere: [],
    refuseHotkey: '', // when set, the message a hotkey option is refused with
    hasLastRegion: false,
    maps: 0,
    // The engine's kept session: captures most recently used first, each { id, width, height,
    // time, shapes }, at most 21; the one on screen; every "session" write in order.
    kept: preset.kept || [],
    current: preset.current || 0,
    nextId: 1 + Math.max(0, ...(preset.kept || []).map((k) => k.id)),
    sessionWrites: [],
    limits: preset.limits || null,
    revision: 1,
    replyBytes: preset.replyBytes || 0,
    pieceBytes: preset.pieceBytes || 1000,
    pieces: 0,
    failSessionText: preset.failSessionText || '',
    changeAfterPieces: preset.changeAfterPieces || null,
    emit(message) {
      for (const listener of listeners) listener({ data: message });
    },
    hold() {
      fake.held = [];
    },
    release() {
      const held = fake.held || [];
      fake.held = null;
      for (const send of held) send();
    },
  };
  window.__fake = fake;

  // CommandLineToArgvW's rules for the arguments after the first.
  function split(text) {
    const args = [];
    let current = '';
    let quoted = false;
    let started = false;
    for (let i = 0; i < text.length; ) {
      const c = text[i];
      if (c === '\\') {
        let n = 0;
        while (text[i] === '\\') {
          n++;
          i++;
        }
        if (text[i] === '"') {
          current += '\\'.repeat(n >> 1);
          if (n % 2 === 1) {
            current += '"';
            i++;
          }
        } else {
          current += '\\'.repeat(n);
        }
        started = true;
      } else if (c === '"') {
        if (quoted && text[i + 1] === '"') {
          current += '"';
          i += 2;
        } else {
          quoted = !quoted;
          i++;
        }
        started = true;
      } else if ((c === ' ' || c === '\t') && !quoted) {
        if (started) args.push(current);
        current = '';
        started = false;
        i++;
      } else {
        current += c;
        started = true;
        i++;
      }
    }
    if (started) args.push(current);
    return args;
  }
  fake.split = split;

  function option(tokens, name) {
    for (let i = 2; i < tokens.length; i++) {
      if (tokens[i].toLowerCase() === name.toLowerCase()) return { found: true, value: tokens[i + 1] ?? '' };
    }
    return { found: false, value: '' };
  }
  function parseIntOr(text, fallback) {
    const match = /^\s*([+-]?\d+)/.exec(text);
    return match ? parseInt(match[1], 10) : fallback;
  }
  const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);

  function state() {
    const s = fake.settings;
    return {
      settings: { ...s, effectiveDir: s.saveDir || 'C:\\Glimtak\\Snapshots' },
      image: {
        has: fake.image.has, width: fake.image.width, height: fake.image.height,
        previewDir: 'C:\\users\\me\\Temp\\OrvaneGlimtak', previewFile: 'preview.png',
      },
      hotkeys: fake.hotkeys.map((h) => ({ ...h })),
    };
  }
  const ok = (extra = {}) => ({
    code: 0,
    reply: { ok: true, ...extra, ...state(), ...(fake.limits ? { limits: fake.limits } : {}) },
  });
  // Texts larger than the reply holds (fake.replyBytes, when set) come as their sizes only; the
  // page then reads them with "sessiontext" in pieces of at most fake.pieceBytes.
  const utf8 = (text) => new TextEncoder().encode(text || '');
  function sessionOf(entry) {
    const shapes = entry.shapes || '', history = entry.history || '';
    if (!fake.replyBytes || utf8(shapes).length + utf8(history).length <= fake.replyBytes) {
      return { id: entry.id, revision: fake.revision, whole: true, shapes, history };
    }
    return { id: entry.id, revision: fake.revision, whole: false, shapesBytes: utf8(shapes).length, historyBytes: utf8(history).length };
  }
  function sessionText(tokens) {
    const id = Number(option(tokens, '--id').value);
    const entry = fake.kept.find((k) => k.id === id);
    if (!entry || id !== fake.current || !fake.image.has) return fail(3, '该截图已不在会话中');
    const part = option(tokens, '--part').value;
    if (part !== 'shapes' && part !== 'history') return fail(2, '未知的会话内容');
    if (fake.failSessionText) return fail(3, fake.failSessionText);
    const bytes = utf8(entry[part]);
    const from = Number(option(tokens, '--from').value);
    if (!Number.isInteger(from) || from < 0 || from > bytes.length) return fail(2, '读取位置无效');
    // Another writer changing the texts half-way through a read.
    const change = fake.changeAfterPieces;
    if (change && fake.pieces === change.after) {
      fake.changeAfterPieces = null;
      entry.shapes = change.shapes;
      entry.history = change.history;
      fake.revision++;
      return sessionText(tokens);
    }
    let next = Math.min(bytes.length, from + fake.pieceBytes);
    while (next < bytes.length && (bytes[next] & 0xC0) === 0x80) next--;
    fake.pieces++;
    return {
      code: 0,
      reply: {
        ok: true, id, part, revision: fake.revision, from, next, total: bytes.length,
        text: new TextDecoder().decode(bytes.slice(from, next)),
      },
    };
  }

  function sessionMembers() {
    if (!fake.kept.length) return {};
    const onScreen = fake.image.has ? fake.current : 0;
    const entry = fake.kept.find((k) => k.id === onScreen);
    return {
      ...(entry ? { session: sessionOf(entry) } : {}),
      recent: {
        dir: 'C:\\users\\me\\AppData\\Local\\Glimtak\\session',
        current: onScreen,
        items: fake.kept.map((k) => ({ id: k.id, width: k.width, height: k.height, time: k.time, thumb: k.id + '.thumb.png' })),
      },
    };
  }
  if (fake.current) {
    const entry = fake.kept.find((k) => k.id === fake.current);
    if (entry) fake.image = { has: true, width: entry.width, height: entry.height };
  }
  const fail = (code, message) => ({ code, reply: { ok: false, message } });

  function engine(args) {
    const tokens = split(args);
    fake.commands.push({ args, tokens });
    const word = tokens[1] || '';
    const s = fake.settings;
    switch (word) {
      case 'init':
        return ok(sessionMembers());
      case 'state':
        return ok();
      case 'settings': {
        for (const name of ['mode', 'delay', 'format', 'quality']) {
          const o = option(tokens, '--' + name);
          if (o.found) s[name] = parseIntOr(o.value, s[name]);
        }
        const c = option(tokens, '--cursor');
        if (c.found) s.cursor = parseIntOr(c.value, 1) !== 0;
        const d = option(tokens, '--saveDir');
        if (d.found) s.saveDir = d.value;
        const t = option(tokens, '--template');
        if (t.found) s.template = t.value;
        const styles = option(tokens, '--toolStyles');
        if (styles.found) s.toolStyles = styles.value;
        s.mode = clamp(s.mode, 0, 2);
        s.delay = clamp(s.delay, 0, 60);
        s.format = clamp(s.format, 0, 2);
        s.quality = clamp(s.quality, 1, 100);
        if (!s.template) s.template = 'Snap_%Y%m%d_%H%M%S';
        for (const [name, id] of [['--hotkey', 'capture'], ['--regionHotkey', 'region']]) {
          const h = option(tokens, name);
          if (!h.found) continue;
          if (fake.refuseHotkey) return fail(2, fake.refuseHotkey);
          const held = fake.hotkeys.find((k) => k.id === id);
          held.text = h.value;
          held.registered = !!h.value && !fake.heldElsewhere.includes(h.value);
          held.reason = h.value && !held.registered ? h.value + ' 已被其他程序占用，空出后自动启用' : '';
        }
        return ok();
      }
      case 'capture': {
        if (option(tokens, '--repeatRegion').found && !fake.hasLastRegion) {
          return fail(2, '还没有可重复的选区：请先用区域模式截一次图');
        }
        const next = fake.nextCapture;
        if (!next.ok) return fail(2, next.message);
        fake.image = { has: true, width: next.width, height: next.height };
        const id = fake.nextId++;
        fake.kept.unshift({ id, width: next.width, height: next.height, time: Date.now(), shapes: '' });
        fake.kept.splice(21);
        fake.current = id;
        return ok(sessionMembers());
      }
      case 'save': {
        if (!fake.image.has) return fail(3, '尚未截图，无法保存');
        if (fake.failSave) return fail(3, fake.failSave);
        const dir = option(tokens, '--dir').value || s.saveDir || 'C:\\Glimtak\\Snapshots';
        const name = option(tokens, '--template').value || s.template;
        const ext = ['.png', '.jpg', '.bmp'][clamp(parseIntOr(option(tokens, '--format').value, s.format), 0, 2)];
        return ok({ path: dir.replace(/\\+$/, '') + '\\' + name + ext });
      }
      case 'copy':
        if (!fake.image.has) return fail(3, '尚未截图，无法复制');
        return ok();
      case 'clear':
        fake.image = { has: false, width: 0, height: 0 };
        fake.current = 0;
        return ok();
      case 'session': {
        const id = Number(option(tokens, '--id').value);
        const entry = fake.kept.find((k) => k.id === id);
        if (!entry || id !== fake.current || !fake.image.has) return fail(3, '该截图已不在会话中');
        entry.shapes = option(tokens, '--shapes').value;
        entry.history = option(tokens, '--history').value;
        fake.revision++;
        fake.sessionWrites.push({ id, shapes: entry.shapes, history: entry.history });
        return { code: 0, reply: { ok: true } };
      }
      case 'sessiontext':
        return sessionText(tokens);
      case 'recall': {
        const id = Number(option(tokens, '--id').value);
        const at = fake.kept.findIndex((k) => k.id === id);
        if (at < 0) return fail(2, '该截图已不在最近列表中');
        const [entry] = fake.kept.splice(at, 1);
        fake.kept.unshift(entry);
        fake.current = id;
        fake.image = { has: true, width: entry.width, height: entry.height };
        return ok(sessionMembers());
      }
      case 'opendir':
        return { code: 0, reply: { ok: true, dir: s.saveDir || 'C:\\Glimtak\\Snapshots' } };
      default:
        return fail(2, '未知命令');
    }
  }

  function previewSize(w, h) {
    let scale = w <= 1400 ? 1 : 1400 / w;
    if (h * scale > 900) scale = 900 / h;
    return [Math.max(1, Math.trunc(w * scale + 0.5)), Math.max(1, Math.trunc(h * scale + 0.5))];
  }

  // The preview file is the whole picture; previewSize is the grid old payloads were drawn in.
  fake.previewSize = () => previewSize(fake.image.width, fake.image.height);
  fake.pictureSize = () => [fake.image.width, fake.image.height];

  function reply(message) {
    setTimeout(() => fake.emit(message), 0);
  }

  function receive(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch {
      fake.posted.push(text);
      return;
    }
    if (!message || typeof message !== 'object') return;
    switch (message.type) {
      case 'run': {
        fake.sent.push(message.args);
        const { code, reply: out } = engine(message.args);
        const send = () => reply({ type: 'result', id: message.id, code, out: JSON.stringify(out) });
        if (fake.held) fake.held.push(send);
        else send();
        break;
      }
      case 'mapFolder': {
        fake.maps++;
        reply({ type: 'result', id: message.id, ok: true, host: 'media.test', baseUrl: `https://media.test/${fake.maps}` });
        fake.posted.push(message);
        break;
      }
      case 'pick':
        fake.posted.push(message);
        reply({ type: 'pick', id: message.id, cancel: !fake.pickPath, path: fake.pickPath, paths: fake.pickPath ? [fake.pickPath] : [] });
        break;
      case 'winpref':
        reply({ type: 'action', id: message.id, ok: true, saveSize: true, savePos: true });
        break;
      default:
        fake.posted.push(message);
        if (message.id) reply({ type: 'action', id: message.id, ok: true });
    }
  }

  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(data) {
      receive(typeof data === 'string' ? data : JSON.stringify(data));
    },
    postMessageWithAdditionalObjects(data) {
      fake.posted.push(data);
    },
    addEventListener(type, listener) {
      if (type === 'message') listeners.push(listener);
    },
    removeEventListener() {},
  };
  window.__toolExeName = 'Glimtak.exe';
  window.__toolLaunchArgs = '';
}

// Serves web/ under https://app.test/ and previews under https://media.test/, then opens the page
// with the fake host. viewport: { width, height }.
export async function openPage(browser, { viewport = { width: 1180, height: 820 }, preset = {} } = {}) {
  const context = await browser.newContext({ viewport });
  await context.addInitScript(installFakeHost, preset);
  await context.route('https://app.test/**', (route) => {
    const name = new URL(route.request().url()).pathname.replace(/^\//, '') || 'index.html';
    const file = path.join(web, path.basename(name));
    if (!fs.existsSync(file)) return route.fulfill({ status: 404, body: '' });
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
    return route.fulfill({
      status: 200,
      contentType: `${types[path.extname(file)]}; charset=utf-8`,
      body: fs.readFileSync(file),
    });
  });
  let page = null;
  // The preview file as the engine last wrote it: the current capture, whole, readable by the page.
  await context.route('https://media.test/**', async (route) => {
    const url = route.request().url();
    if (/^https:\/\/media\.test\/\d+\/\d+\.thumb\.png$/.test(url)) {
      return route.fulfill({ status: 200, contentType: 'image/png', body: makePng(16, 10) });
    }
    if (!/^https:\/\/media\.test\/\d+\/preview\.png\?/.test(url)) return route.fulfill({ status: 404, body: '' });
    let size;
    try {
      size = await page.evaluate(() => window.__fake.pictureSize());
    } catch {
      // A test that ends as a preview is being fetched closes the page under this request.
      return route.abort().catch(() => {});
    }
    return route.fulfill({
      status: 200, contentType: 'image/png', body: makePng(...size),
      headers: { 'Access-Control-Allow-Origin': '*' },
    });
  });
  page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto('https://app.test/index.html');
  // Started: ready, or saying what went wrong.
  await page.waitForFunction(() => {
    const status = document.getElementById('status');
    return (status.textContent === '就绪' || status.classList.contains('err')) && window.__fake.sent.length > 0;
  });
  return { context, page, errors };
}

// The shapes payload decoded back into records: the page writes the second version, a first
// record "v2" and then records with key=value fields after the eighth (s size, t text style,
// p pen points).
export function decodeShapes(payload) {
  if (!payload) return [];
  const records = Buffer.from(payload, 'base64').toString('latin1').split(';');
  const v2 = records[0] === 'v2';
  return (v2 ? records.slice(1) : records).map((item) => {
    const fields = item.split(',');
    const [type, x1, y1, x2, y2, color, stroke] = fields.slice(0, 7).map(Number);
    const text = Buffer.from(fields[7] || '', 'base64').toString('utf8');
    const shape = { type, x1, y1, x2, y2, color, stroke, text, fields: Math.min(fields.length, 8), v2 };
    for (const field of fields.slice(8)) {
      const [key, value] = [field.slice(0, field.indexOf('=')), field.slice(field.indexOf('=') + 1)];
      if (key === 's') shape.size = Number(value);
      else if (key === 't') shape.textStyle = Number(value);
      else if (key === 'p') {
        const n = value.split(':').map(Number);
        shape.points = [];
        for (let i = 0; i + 1 < n.length; i += 2) shape.points.push({ x: n[i], y: n[i + 1] });
      }
    }
    return shape;
  });
}
