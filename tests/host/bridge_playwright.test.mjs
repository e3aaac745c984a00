// The page's requests to Glimtak.exe under Wine with the stand-in browser runtime, sent from inside
// its page as the bridge script sends them: run requests reach the capture engine and come back
// as exactly one "result" each, cancels and time-outs answer at once, closing answers what is
// left, the window words act on the frame and dropped files reach the page.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { sleep, waitFor } from '../support/wait.mjs';
import { build, toolProcesses, wine, withTool } from '../support/glimtak_session.mjs';

// Acts on the copy's main window from outside (tests/host/window_probe_win.cpp).
function probe(name, ...args) {
  const result = wine(path.join(build, 'window_probe.exe'), `Orvane.WebView2ToolHost.${name}`, ...args);
  assert.equal(result.status, 0, `window_probe ${args.join(' ')}: ${result.stderr}`);
  return (result.stdout || '').trim();
}

const WM_HOST_QUIT = '0x8007';

// Records every message the host posts to the page, in arrival order.
async function listen(page) {
  await page.evaluate(() => {
    window.__received = [];
    window.chrome.webview.addEventListener('message', (event) => window.__received.push(event.data));
  });
}

async function send(page, message) {
  await page.evaluate((text) => window.chrome.webview.postMessage(text), typeof message === 'string' ? message : JSON.stringify(message));
}

function run(id, args, extra = {}) {
  return { type: 'run', id, args, lane: 'control', timeoutMs: 0, ...extra };
}

async function received(page) {
  return page.evaluate(() => window.__received.slice());
}

async function resultsFor(page, id) {
  return (await received(page)).filter((m) => m && typeof m === 'object' && m.type === 'result' && m.id === id);
}

async function waitForResult(page, id, timeoutMs = 60000) {
  const [result] = await waitFor(async () => {
    const found = await resultsFor(page, id);
    return found.length ? found : null;
  }, timeoutMs, `the result of ${id}`);
  return result;
}

test('a run of --ui state returns one result whose out is the engine reply', async () => {
  await withTool('BridgeState', [], async ({ page }) => {
    await listen(page);
    await send(page, run('state-1', '--ui state'));
    const result = await waitForResult(page, 'state-1');
    assert.deepEqual(Object.keys(result), ['type', 'id', 'code', 'out']);
    assert.equal(result.code, 0);
    const reply = JSON.parse(result.out);
    assert.equal(reply.ok, true);
    assert.equal(typeof reply.settings, 'object');
    assert.equal(typeof reply.image.has, 'boolean');
    // A second, unrelated request: still exactly one result for the first.
    await send(page, run('unknown-1', '--ui nosuchcommand'));
    const unknown = await waitForResult(page, 'unknown-1');
    assert.notEqual(unknown.code, 0);
    assert.equal(JSON.parse(unknown.out).ok, false);
    assert.equal((await resultsFor(page, 'state-1')).length, 1);
  });
});

test('a capture, a cancelled queued request, an unknown cancel and a time-out', async () => {
  await withTool('BridgeRuns', [], async ({ page }) => {
    await listen(page);
    // The capture's out carries the new image's size.
    await send(page, run('cap', '--ui capture --mode 0 --delay 0'));
    const capture = await waitForResult(page, 'cap');
    assert.equal(capture.code, 0, capture.out);
    const captured = JSON.parse(capture.out);
    assert.equal(captured.ok, true);
    assert.equal(captured.image.has, true);
    assert.ok(captured.image.width > 0 && captured.image.height > 0, capture.out);

    await send(page, run('before', '--ui state'));
    const delayBefore = JSON.parse((await waitForResult(page, 'before')).out).settings.delay;
    const changed = delayBefore === 7 ? 8 : 7;

    // A countdown holds the control lane; the settings change behind it is cancelled while
    // queued: answered at once, and it never runs.
    await send(page, run('hold', '--ui capture --mode 0 --delay 2'));
    await send(page, run('queued', `--ui settings --delay ${changed}`));
    await send(page, { type: 'cancel', id: 'queued', policy: 'always' });
    const canceled = await waitForResult(page, 'queued', 10000);
    assert.deepEqual(canceled, { type: 'result', id: 'queued', code: -2, out: '已取消', canceled: true });
    assert.equal((await resultsFor(page, 'hold')).length, 0, 'the cancel came before the countdown ended');
    await send(page, { type: 'cancel', id: 'nobody-has-this-id' });
    await send(page, { type: 'cancel' });

    // A time-out of 1 ms on the next capture: -3 at once, and its own result never follows.
    await send(page, run('timed', '--ui capture --mode 0 --delay 1', { timeoutMs: 1 }));
    assert.equal((await waitForResult(page, 'hold')).code, 0);
    const timedOut = await waitForResult(page, 'timed');
    assert.deepEqual(timedOut, { type: 'result', id: 'timed', code: -3, out: '执行超时', timeout: true });

    // The lane is serial: once this state is answered, the timed capture has ended too.
    await send(page, run('after', '--ui state'));
    const after = JSON.parse((await waitForResult(page, 'after')).out);
    assert.equal(after.settings.delay, delayBefore, 'the cancelled settings change ran');
    const all = await received(page);
    for (const id of ['cap', 'before', 'hold', 'queued', 'timed', 'after'])
      assert.equal((await resultsFor(page, id)).length, 1, id);
    assert.ok(!all.some((m) => m && m.id === 'nobody-has-this-id'), 'an unknown cancel was answered');
    // The page's own start-up requests (ids of a letter and a number) may be answered after
    // listening began; every other result is one of the six.
    const results = all.filter((m) => m && m.type === 'result' && !/^[a-z]\d+$/.test(m.id));
    assert.equal(results.length, 6, JSON.stringify(results));
  });
});

function windowsPath(linuxPath) {
  return 'Z:' + linuxPath.replaceAll('/', '\\');
}

function linuxPath(windowsPathText) {
  return windowsPathText.replace(/^Z:/i, '').replaceAll('\\', '/');
}

// Width and height from a PNG file's header, or null when it is not a PNG.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (bytes.length < 24 || !bytes.subarray(0, 8).equals(signature) || bytes.toString('ascii', 12, 16) !== 'IHDR')
    return null;
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('a save answered as timed out still writes its file, and the page hears the path', async () => {
  const folder = path.join(build, 'bridge_late_saves');
  fs.rmSync(folder, { recursive: true, force: true });
  await withTool('BridgeLateSave', [], async ({ page }) => {
    await listen(page);
    await send(page, run('cap', '--ui capture --mode 0 --delay 0'));
    const capture = await waitForResult(page, 'cap');
    assert.equal(capture.code, 0, capture.out);
    const { width, height } = JSON.parse(capture.out).image;

    // As the page's own save would ask, with a time-out far shorter than any save takes: the
    // page is answered at once, the engine writes the file anyway, and what it really gave
    // follows as a late outcome.
    await page.evaluate((args) => {
      window.__late = null;
      window.toolHost
        .run(args, { timeoutMs: 1, onLate: (late) => (window.__late = late) })
        .then((first) => (window.__first = first));
    }, `--ui save --format 0 --dir "${windowsPath(folder)}"`);
    await page.waitForFunction(() => window.__first, null, { timeout: 60000 });
    assert.equal(await page.evaluate(() => window.__first.code), -3);
    await page.waitForFunction(() => window.__late, null, { timeout: 60000 });
    const late = await page.evaluate(() => window.__late);
    assert.equal(late.code, 0, late.out);
    const reply = JSON.parse(late.out);
    assert.equal(reply.ok, true);
    const saved = linuxPath(reply.path);
    assert.ok(saved.startsWith(folder + '/'), reply.path);
    assert.deepEqual(pngSize(saved), [width, height]);

    // The host's side on the wire: the one result, then the late outcome as an event.
    const host = (await received(page)).filter((m) => m && typeof m === 'object' && m.id === late.id);
    assert.deepEqual(host.map((m) => [m.type, m.event, m.code]), [['result', undefined, -3], ['event', 'lateResult', 0]]);
    assert.deepEqual(fs.readdirSync(folder), [path.basename(saved)]);
  });
});

test('a shutdown sent beside a running capture waits for it; commands still work after it', async () => {
  await withTool('BridgeShutdown', [], async ({ page }) => {
    await listen(page);
    await send(page, run('hold', '--ui capture --mode 0 --delay 3'));
    // The countdown shows once the capture holds the engine.
    await waitFor(() => {
      const found = wine(path.join(build, 'window_probe.exe'), 'OrvaneSnapDelayWnd', 'state');
      return found.status === 0 && /visible=1/.test(found.stdout);
    }, 60000, 'the countdown');
    // On the query lane nothing else holds it back: only the engine can.
    await send(page, run('stop', '--ui shutdown', { lane: 'query' }));
    const stop = await waitForResult(page, 'stop');
    assert.deepEqual(stop, { type: 'result', id: 'stop', code: 0, out: '{"ok":true}' });
    const order = (await received(page)).filter((m) => m && m.type === 'result' && ['hold', 'stop'].includes(m.id));
    assert.deepEqual(order.map((m) => m.id), ['hold', 'stop'], 'the shutdown ran beside the capture');
    assert.equal(order[0].code, 0, order[0].out);
    await send(page, run('after', '--ui state'));
    assert.equal((await waitForResult(page, 'after')).code, 0);
  });
});

test('theme and border words recolour the frame; window words act on the window', async () => {
  const name = 'BridgeFrame';
  await withTool(name, [], async ({ page }) => {
    // The resize band left of the page, below the top corner.
    const band = async (expected) => waitFor(() => probe(name, 'pixel', '2', '200') === expected, 15000, `the band in ${expected}`);
    await band('141518');
    await send(page, '__theme:light');
    await band('F3F5F9');
    await send(page, '__border:0a0B0c');
    await band('0A0B0C');
    // A theme change keeps the custom border; malformed border words change nothing.
    await send(page, '__theme:dark');
    await send(page, '__border:12345');
    await send(page, '__border:12345g');
    await sleep(1000);
    assert.equal(probe(name, 'pixel', '2', '200'), '0A0B0C');
    await send(page, '__border:reset');
    await band('141518');
    await send(page, '__theme:Light');  // not "light": dark
    await sleep(500);
    assert.equal(probe(name, 'pixel', '2', '200'), '141518');

    const state = () => probe(name, 'state');
    await send(page, 'minimize');  // not a window word: nothing happens
    await send(page, 'max');
    await waitFor(() => state() === 'visible=1 iconic=0 zoomed=1', 15000, 'maximised');
    await send(page, 'max');
    await waitFor(() => state() === 'visible=1 iconic=0 zoomed=0', 15000, 'restored');
    await send(page, 'min');
    await waitFor(() => state().includes('iconic=1'), 15000, 'minimised');
    await send(page, 'close');
    await waitFor(() => state().startsWith('visible=0'), 15000, 'hidden');
    assert.equal(toolProcesses(name).length, 1, 'close only hides the window');
  });
});

test('files dropped through the page and onto the frame reach the page as drop messages', async () => {
  const name = 'BridgeDrop';
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'glimtak-drop-'));
  const files = ['one.png', '二 two.txt'].map((file) => path.join(folder, file));
  for (const file of files) fs.writeFileSync(file, 'x');
  const windowsPath = (file) => `Z:${file.replaceAll('/', '\\')}`;
  try {
    await withTool(name, [], async ({ page }) => {
      await listen(page);
      const drops = async () => (await received(page)).filter((m) => m && m.type === 'drop');
      // Through the page: the files travel as the message's additional objects, a non-file
      // object among them is skipped.
      await page.evaluate(() => {
        const input = document.createElement('input');
        input.type = 'file';
        input.multiple = true;
        input.id = 'drop-files';
        document.body.append(input);
      });
      // Chosen by path, as a drop from the desktop gives them (not copied in as contents).
      const cdp = await page.context().newCDPSession(page);
      const { root } = await cdp.send('DOM.getDocument');
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#drop-files' });
      await cdp.send('DOM.setFileInputFiles', { nodeId, files });
      await cdp.detach();
      await page.evaluate(() => {
        const list = [...document.getElementById('drop-files').files];
        window.chrome.webview.postMessageWithAdditionalObjects({ type: 'dropFiles' }, [list[0], {}, list[1]]);
      });
      const [fromPage] = await waitFor(async () => { const d = await drops(); return d.length ? d : null; }, 15000, 'the page drop');
      assert.deepEqual(fromPage, { type: 'drop', paths: files.map(windowsPath) });
      // Only non-file objects: nothing is posted.
      await page.evaluate(() => window.chrome.webview.postMessageWithAdditionalObjects({ type: 'dropFiles' }, [{}]));
      // Onto the frame from the desktop, as a file manager drags them (XDND), in the resize band.
      const [left, top] = probe(name, 'rect').split(' ').map(Number);
      const dropped = spawnSync(path.join(build, 'xdnd_drop'), [String(left + 2), String(top + 200), ...files], { encoding: 'utf8' });
      assert.equal(dropped.status, 0, dropped.stderr);
      await waitFor(async () => (await drops()).length === 2, 15000, 'the frame drop');
      assert.deepEqual((await drops())[1], { type: 'drop', paths: files.map(windowsPath) });
      // A drop handle from another process reads as an empty list: the drop message is still
      // posted, with no paths.
      probe(name, 'drop', 'C:\\nothing.txt');
      await waitFor(async () => (await drops()).length === 3, 15000, 'the empty frame drop');
      assert.deepEqual((await drops())[2], { type: 'drop', paths: [] });
    });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('closing answers queued runs with -4, a run sent while closing with -4, and ends during a capture', async (t) => {
  const name = 'BridgeClose';
  await withTool(name, [], async ({ page }) => {
    await listen(page);
    await send(page, run('running', '--ui capture --mode 0 --delay 2'));
    await send(page, run('queued', '--ui state'));
    await sleep(300);
    const quitAt = Date.now();
    probe(name, 'post', WM_HOST_QUIT);
    const queued = await waitForResult(page, 'queued', 10000);
    assert.deepEqual(queued, { type: 'result', id: 'queued', code: -4, out: '正在关闭，命令未执行' });
    // The close waiter holds the window open while the capture runs: a new request is refused.
    await send(page, run('late', '--ui state'));
    assert.equal((await waitForResult(page, 'late', 10000)).code, -4);
    // The aborted capture answers -2 if the window still lives when it ends; nothing else.
    let running = [];
    let windowGoneAfter = 0;
    await waitFor(async () => {
      if (!windowGoneAfter) {
        const found = wine(path.join(build, 'window_probe.exe'), `Orvane.WebView2ToolHost.${name}`, 'state');
        if (found.status === 2) windowGoneAfter = Date.now() - quitAt;
      }
      try {
        running = await resultsFor(page, 'running');
      } catch {
        // the page is gone with the process
      }
      return toolProcesses(name).length === 0;
    }, 30000, 'the process to end');
    t.diagnostic(`the window was gone ${windowGoneAfter} ms and the process ${Date.now() - quitAt} ms after the quit message`);
    assert.ok(running.length <= 1);
    if (running.length === 1)
      assert.deepEqual(running[0], { type: 'result', id: 'running', code: -2, out: '已取消', canceled: true });
  });
});

test('messages from any document but the tool page are ignored', async () => {
  const name = 'BridgeSource';
  await withTool(name, [], async ({ page }) => {
    await listen(page);
    // A frame inside the page has the channel too, but it is not the tool's page.
    const frameHasChannel = await page.evaluate(() => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.srcdoc = '<p>inner</p>';
      frame.onload = () => {
        const channel = frame.contentWindow.chrome && frame.contentWindow.chrome.webview;
        if (channel) channel.postMessage(JSON.stringify({ type: 'run', id: 'fromFrame', args: '--ui state' }));
        resolve(Boolean(channel));
      };
      document.body.append(frame);
    }));
    assert.ok(frameHasChannel, 'the frame could not post at all');
    await send(page, run('own', '--ui state'));
    await waitForResult(page, 'own');
    assert.equal((await resultsFor(page, 'fromFrame')).length, 0, 'a frame\'s request was run');

    // After a navigation away, the new document is not heard either.
    await page.evaluate(() => { location.href = 'about:blank'; });
    await waitFor(async () => {
      try {
        return (await page.evaluate(() => location.href)) === 'about:blank' && await page.evaluate(() => Boolean(window.chrome && window.chrome.webview));
      } catch {
        return false;
      }
    }, 15000, 'the other document');
    await listen(page);
    await send(page, '__theme:light');
    await send(page, run('away', '--ui state'));
    await sleep(3000);
    assert.equal(probe(name, 'pixel', '2', '200'), '141518', 'the other document changed the theme');
    assert.equal((await resultsFor(page, 'away')).length, 0, 'the other document\'s request was run');
  });
});
