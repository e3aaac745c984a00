// The page's requests to Glimtak.exe under Wine with the stand-in browser runtime, sent from inside
// its page as the bridge script sends them: run requests reach the capture engine and come back
// as exactly one "result" each.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { waitFor } from '../support/wait.mjs';
import { withTool } from '../support/glimtak_session.mjs';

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
    await send(page, run('h1', '--ui state'));
    const result = await waitForResult(page, 'h1');
    assert.deepEqual(Object.keys(result), ['type', 'id', 'code', 'out']);
    assert.equal(result.code, 0);
    const reply = JSON.parse(result.out);
    assert.equal(reply.ok, true);
    assert.equal(typeof reply.settings, 'object');
    assert.equal(typeof reply.image.has, 'boolean');
    // A second, unrelated request: still exactly one result for the first.
    await send(page, run('h2', '--ui nosuchcommand'));
    const unknown = await waitForResult(page, 'h2');
    assert.notEqual(unknown.code, 0);
    assert.equal(JSON.parse(unknown.out).ok, false);
    assert.equal((await resultsFor(page, 'h1')).length, 1);
  });
});
