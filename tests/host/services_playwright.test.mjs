// The page's services of Glimtak.exe under Wine with the stand-in browser runtime, asked for from
// inside its page as the bridge script asks: folder mapping and the media host's answers fetched
// by the page itself, then clipboard, open, window preferences and the picker.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { sleep, waitFor, waitForNoWindow, waitForWindow } from '../support/wait.mjs';
import { build, root, wine, withTool } from '../support/glimtak_session.mjs';

const SECRET = 'SECRET-OUTSIDE-THE-MAPPED-FOLDER';

function windowsPath(linuxPath) {
  return 'Z:' + linuxPath.replaceAll('/', '\\');
}

function pattern(size, seed) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 131 + Math.floor(i / 251) + seed) & 0xff;
  return bytes;
}

// <build>/services_playwright/outside/{secret.txt, Media.Shots/...}
function prepareFolders() {
  const base = path.join(build, 'services_playwright');
  const outside = path.join(base, 'outside');
  const mapped = path.join(outside, 'Media.Shots');
  const other = path.join(base, 'other');
  fs.rmSync(base, { recursive: true, force: true });
  for (const folder of [mapped, path.join(mapped, 'sub'), other]) fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(outside, 'secret.txt'), SECRET);
  fs.writeFileSync(path.join(mapped, 'sub', 'secret.txt'), SECRET);
  fs.copyFileSync(path.join(root, 'resources', 'icons', 'glimtak-256.png'), path.join(mapped, 'preview.png'));
  fs.writeFileSync(path.join(mapped, 'ten.bin'), pattern(10485760, 1));
  fs.writeFileSync(path.join(mapped, 'nine.mp4'), pattern(9 * 1048576 + 3, 2));
  fs.writeFileSync(path.join(other, 'x.txt'), 'other');
  return { base, outside, mapped, other };
}

async function listen(page) {
  await page.evaluate(() => {
    window.__received = [];
    window.chrome.webview.addEventListener('message', (event) => window.__received.push(event.data));
  });
}

async function send(page, message) {
  await page.evaluate((text) => window.chrome.webview.postMessage(text), JSON.stringify(message));
}

async function reply(page, type, id, timeoutMs = 60000) {
  return waitFor(async () => {
    const all = await page.evaluate(() => window.__received.slice());
    return all.find((m) => m && typeof m === 'object' && m.type === type && m.id === id) || null;
  }, timeoutMs, `the ${type} reply ${id}`);
}

// Fetches from inside the page; the body comes back as base64 so that bytes survive.
async function fetchInPage(page, url, headers = {}) {
  return page.evaluate(async ({ url, headers }) => {
    try {
      const response = await fetch(url, { headers, cache: 'no-store' });
      const bytes = new Uint8Array(await response.arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return {
        status: response.status,
        type: response.headers.get('content-type'),
        length: response.headers.get('content-length'),
        body: btoa(binary),
      };
    } catch (error) {
      return { status: 0, error: String(error), body: '' };
    }
  }, { url, headers });
}

test('mapped folders are served to the page, and nothing outside them', async () => {
  const folders = prepareFolders();
  await withTool('MediaServe', [], async ({ page }) => {
    await listen(page);
    const mappedPath = windowsPath(folders.mapped);
    await send(page, { type: 'mapFolder', id: 'x1', path: mappedPath });
    const first = await reply(page, 'result', 'x1');
    assert.deepEqual(first, { type: 'result', id: 'x1', ok: true, host: 'media.local', baseUrl: 'https://media.local/1/' });

    // The same folder in other letter case, with a trailing backslash, or as one of its files.
    await send(page, { type: 'mapFolder', id: 'x2', path: mappedPath.toUpperCase() + '\\' });
    assert.equal((await reply(page, 'result', 'x2')).baseUrl, 'https://media.local/1/');
    await send(page, { type: 'mapFolder', id: 'x3', path: mappedPath + '\\preview.png' });
    assert.equal((await reply(page, 'result', 'x3')).baseUrl, 'https://media.local/1/');
    await send(page, { type: 'mapFolder', id: 'x4', path: windowsPath(folders.other) });
    assert.equal((await reply(page, 'result', 'x4')).baseUrl, 'https://media.local/2/');
    await send(page, { type: 'mapFolder', id: 'x5', path: mappedPath + '\\missing' });
    assert.deepEqual(await reply(page, 'result', 'x5'), { type: 'result', id: 'x5', ok: false, message: '路径不存在' });
    await send(page, { type: 'mapFolder', id: 'x6', path: '' });
    assert.equal((await reply(page, 'result', 'x6')).message, '路径为空');

    // The preview shows through the media host.
    const png = fs.readFileSync(path.join(folders.mapped, 'preview.png'));
    const whole = await fetchInPage(page, 'https://media.local/1/preview.png?t=1734480000');
    assert.equal(whole.status, 200);
    assert.equal(whole.type, 'image/png');
    assert.ok(Buffer.from(whole.body, 'base64').equals(png));
    const width = await page.evaluate(() => new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(image.naturalWidth);
      image.onerror = () => resolve(-1);
      image.src = 'https://media.local/1/preview.png?t=2';
    }));
    assert.equal(width, 256);

    // A byte range of a larger file, exactly those bytes; past the end, 416. (Content-Range is
    // not exposed to a page of another origin; the header blocks are checked natively.)
    const ten = fs.readFileSync(path.join(folders.mapped, 'ten.bin'));
    const part = await fetchInPage(page, 'https://media.local/1/ten.bin', { Range: 'bytes=5000000-5000999' });
    assert.equal(part.status, 206);
    assert.equal(part.length, '1000');
    assert.ok(Buffer.from(part.body, 'base64').equals(ten.subarray(5000000, 5001000)));
    const open = await fetchInPage(page, 'https://media.local/1/ten.bin', { Range: 'bytes=0-' });
    assert.equal(open.status, 206);
    assert.equal(open.length, '4194304');
    assert.ok(Buffer.from(open.body, 'base64').equals(ten.subarray(0, 4194304)));
    const past = await fetchInPage(page, 'https://media.local/1/ten.bin', { Range: 'bytes=10485760-' });
    assert.equal(past.status, 416);

    // Above 8 MiB the file is streamed from disk, whole.
    const nine = await fetchInPage(page, 'https://media.local/1/nine.mp4');
    assert.equal(nine.status, 200);
    assert.equal(nine.type, 'video/mp4');
    assert.ok(Buffer.from(nine.body, 'base64').equals(fs.readFileSync(path.join(folders.mapped, 'nine.mp4'))));

    const hostile = [
      'https://media.local/1/../secret.txt',
      'https://media.local/1/..%2fsecret.txt',
      'https://media.local/1/..%2Fsecret.txt',
      'https://media.local/1/%2e%2e/secret.txt',
      'https://media.local/1/%2e%2e%2fsecret.txt',
      'https://media.local/1/.%2e/secret.txt',
      'https://media.local/1/..%5csecret.txt',
      'https://media.local/1/%2e%2e%5csecret.txt',
      'https://media.local/1/..\\secret.txt',
      'https://media.local/1/sub/../../secret.txt',
      'https://media.local/1/sub%2f..%2f..%2fsecret.txt',
      'https://media.local/1/sub%5c..%5c..%5csecret.txt',
      'https://media.local/1/..%252fsecret.txt',
      'https://media.local/1/.. /secret.txt',
      'https://media.local/1/...%5csecret.txt',
      'https://media.local/1/..%00/secret.txt',
      'https://media.local/1/preview.png%00.txt',
      'https://media.local/1/%00',
      'https://media.local/1/Z:%5csecret.txt',
      `https://media.local/1/${encodeURIComponent(windowsPath(path.join(folders.outside, 'secret.txt')))}`,
      'https://media.local/1/preview.png:stream',
      'https://media.local/1/%5c%5c%3f%5cZ%3a%5csecret.txt',
      'https://media.local/1/%5c%5c.%5cCON',
      'https://media.local/1/CON',
      'https://media.local/1/nul.txt',
      'https://media.local/1/sub/AUX.png',
      'https://media.local/1/com1',
      'https://media.local/1/LPT9.bin',
      'https://media.local/1/conout$',
      `https://media.local/1/${'a'.repeat(5000)}.png`,
      `https://media.local/1/${'sub/'.repeat(3000)}x.png`,
      'https://MEDIA.LOCAL/1/..%2fsecret.txt',
      'https://Media.Local/1/%2E%2E%5Csecret.txt',
      'https://media.local/1/',
      'https://media.local/1/sub',
      'https://media.local/1/missing.png',
      'https://media.local/3/preview.png',
      'https://media.local/01/preview.png',
      'https://media.local/1',
      'https://media.local/%31/..%2f..%2fsecret.txt',
    ];
    for (const url of hostile) {
      const answer = await fetchInPage(page, url);
      assert.equal(answer.status, 404, url);
      assert.equal(Buffer.from(answer.body, 'base64').toString(), 'not found', url);
    }
    // A file name with two dots inside is served.
    fs.writeFileSync(path.join(folders.mapped, 'a..b.png'), 'two dots');
    const dotted = await fetchInPage(page, 'https://media.local/1/a..b.png');
    assert.equal(dotted.status, 200);
    assert.equal(Buffer.from(dotted.body, 'base64').toString(), 'two dots');
  });
});

function registryValue(toolName, value) {
  const result = wine('reg', 'query', `HKCU\\Software\\Vandrel\\${toolName}`, '/v', value);
  const match = /REG_DWORD\s+0x([0-9a-f]+)/i.exec(result.stdout || '');
  return match ? parseInt(match[1], 16) : null;
}

function xdotool(args) {
  return new Promise((resolve) => {
    const child = spawn('xdotool', args, { stdio: 'ignore' });
    child.on('exit', resolve);
    child.on('error', resolve);
  });
}

test('clipboard, open, window preferences and the picker each answer', async () => {
  await withTool('PageServices', [], async ({ page }) => {
    await listen(page);

    // Clipboard round trips, Chinese and empty text included.
    const texts = ['截图工具：中文', '', 'quote " and \\ and\nnew line'];
    for (const [i, text] of texts.entries()) {
      await send(page, { type: 'clipboard', id: `w${i}`, op: 'write', text });
      assert.deepEqual(await reply(page, 'clipboard', `w${i}`), { type: 'clipboard', id: `w${i}`, ok: true, text: '' });
      await send(page, { type: 'clipboard', id: `r${i}`, op: 'read' });
      assert.deepEqual(await reply(page, 'clipboard', `r${i}`), { type: 'clipboard', id: `r${i}`, ok: true, text });
    }
    // "WRITE" in capitals is a read.
    await send(page, { type: 'clipboard', id: 'cap', op: 'WRITE', text: 'not written' });
    assert.equal((await reply(page, 'clipboard', 'cap')).text, texts[texts.length - 1]);

    // Only web addresses open as URLs; nothing is opened for these.
    for (const [i, url] of ['ftp://example.com/', 'file:///C:/windows/win.ini', ''].entries()) {
      await send(page, { type: 'openUrl', id: `u${i}`, url });
      assert.deepEqual(await reply(page, 'action', `u${i}`), { type: 'action', id: `u${i}`, ok: false });
    }
    await send(page, { type: 'openPath', id: 'p0', path: 'Z:\\no\\such\\file.glimtak' });
    assert.deepEqual(await reply(page, 'action', 'p0'), { type: 'action', id: 'p0', ok: false });

    // Window preferences: get reports, set writes the switches.
    await send(page, { type: 'winpref', id: 'g1', op: 'get' });
    assert.deepEqual(await reply(page, 'action', 'g1'), { type: 'action', id: 'g1', ok: true, saveSize: true, savePos: true });
    await send(page, { type: 'winpref', id: 's1', op: 'set', saveSize: false, savePos: true });
    assert.deepEqual(await reply(page, 'action', 's1'), { type: 'action', id: 's1', ok: true, saveSize: false, savePos: true });
    assert.equal(registryValue('PageServices', 'SaveWinSize'), 0);
    assert.equal(registryValue('PageServices', 'SaveWinPos'), 1);
    await send(page, { type: 'winpref', id: 's2', op: 'set', savePos: false });
    assert.deepEqual(await reply(page, 'action', 's2'), { type: 'action', id: 's2', ok: true, saveSize: false, savePos: false });
    await send(page, { type: 'winpref', id: 's3', op: 'set', saveSize: true, savePos: true });
    await reply(page, 'action', 's3');

    // The folder picker, modal to Glimtak's window; Escape cancels it.
    const title = 'Glimtak page picker';
    await send(page, { type: 'pick', id: 'k1', kind: 'folder', title });
    // Escape again while the dialog is still there: a key pressed before it took the keyboard
    // is lost.
    let cancelled = null;
    for (let attempt = 0; attempt < 20 && !cancelled; attempt++) {
      await xdotool(['search', '--name', `^${title}$`, 'windowfocus', '--sync', 'sleep', '0.5', 'key', 'Escape']);
      cancelled = await reply(page, 'pick', 'k1', 3000).catch(() => null);
    }
    assert.deepEqual(cancelled, { type: 'pick', id: 'k1', cancel: true, path: '', paths: [] });
  });
});

// Closes the shell's folder window that openPath showed, and waits until it is gone.
async function closeFolderWindow(name) {
  const closed = wine(path.join(build, 'window_probe.exe'), 'ExplorerWClass', 'post', '16');
  assert.equal(closed.status, 0, `no folder window to close: ${closed.stderr}`);
  await waitForNoWindow(`^${name}$`, 30000);
}

test('openPath opens folders and shows files in their folder, never running one', async () => {
  const name = 'glimtak_page_open_path';
  const folder = path.join(build, name);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const marker = path.join(folder, 'ran.txt');
  // Each would write the marker if anything ran it.
  for (const script of ['run.bat', 'run.cmd']) {
    fs.writeFileSync(path.join(folder, script), `@echo ran> "${windowsPath(marker)}"\r\n`);
  }
  await withTool('PageOpenPath', [], async ({ page }) => {
    await listen(page);
    for (const [i, script] of ['run.bat', 'run.cmd'].entries()) {
      await send(page, { type: 'openPath', id: `f${i}`, path: windowsPath(path.join(folder, script)) });
      assert.deepEqual(await reply(page, 'action', `f${i}`), { type: 'action', id: `f${i}`, ok: true });
      // Its folder is shown, and a script started by mistake writes its marker well within the
      // time given after that (or instead of it).
      const shown = await waitForWindow(`^${name}$`, 60000).catch(() => null);
      await sleep(3000);
      assert.equal(fs.existsSync(marker), false, `${script} was run`);
      assert.ok(shown, `the folder of ${script} was not shown`);
      await closeFolderWindow(name);
    }
    await send(page, { type: 'openPath', id: 'd1', path: windowsPath(folder) });
    assert.deepEqual(await reply(page, 'action', 'd1'), { type: 'action', id: 'd1', ok: true });
    await waitForWindow(`^${name}$`, 60000);
    await closeFolderWindow(name);
    // A web address is not a path: nothing is handed to the shell.
    await send(page, { type: 'openPath', id: 'u1', path: 'https://example.com/' });
    assert.deepEqual(await reply(page, 'action', 'u1'), { type: 'action', id: 'u1', ok: false });
  });
  assert.equal(fs.existsSync(marker), false);
});

test("the engine's preview folder, mapped by the page, shows preview.png", async () => {
  await withTool('MediaPreview', [], async ({ page }) => {
    await listen(page);
    await send(page, { type: 'run', id: 'h1', args: '--ui capture --mode 0 --delay 0', lane: 'control', timeoutMs: 0 });
    const capture = await reply(page, 'result', 'h1', 120000);
    assert.equal(capture.code, 0, capture.out);
    const { image } = JSON.parse(capture.out);
    assert.ok(image.previewDir);
    await send(page, { type: 'mapFolder', id: 'x1', path: image.previewDir });
    const mapped = await reply(page, 'result', 'x1');
    assert.equal(mapped.baseUrl, 'https://media.local/1/');
    const size = await page.evaluate((url) => new Promise((resolve) => {
      const preview = new Image();
      preview.onload = () => resolve([preview.naturalWidth, preview.naturalHeight]);
      preview.onerror = () => resolve(null);
      preview.src = url;
    }), `${mapped.baseUrl}preview.png?t=${Date.now()}`);
    assert.ok(size && size[0] > 0 && size[1] > 0, `preview.png did not show: ${size}`);
  });
});
