// toolHost's requests to the host's page services in Glimtak's window under Wine with the
// stand-in browser runtime: the settings dialog's window switches reach the registry through
// "winpref", and clipboard, folder mapping, open and window-preference requests get the real
// host's replies.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { build, wine, withTool } from '../support/glimtak_session.mjs';
import { waitFor } from '../support/wait.mjs';

// The shared chrome lives in the page's title bar; the test's own title bar, first in the
// document, keeps these checks independent of the screenshot page's layout.
async function addTitleBar(page) {
  await page.evaluate(() => {
    const bar = document.createElement('div');
    bar.className = 'tb';
    bar.id = 'testTitleBar';
    bar.innerHTML =
      '<span class="title">测试标题</span><span class="spacer"></span>' +
      '<button class="wb" data-act="min" aria-label="最小化">_</button>';
    document.body.prepend(bar);
    window.__bindToolWindow({ buttons: true });
  });
}

function registryDword(toolName, value) {
  const result = wine('reg', 'query', `HKCU\\Software\\Vandrel\\${toolName}`, '/v', value);
  const match = /REG_DWORD\s+0x([0-9a-f]+)/i.exec(result.stdout || '');
  return match ? parseInt(match[1], 16) : null;
}

const switchStates = (page) =>
  page.evaluate(() =>
    ['saveSize', 'savePos'].map((key) => document.querySelector(`.toolui-switch[data-key="${key}"]`).getAttribute('aria-checked')),
  );

test('the window switches of the settings dialog live in the registry, through winpref', async () => {
  const name = 'BridgeScriptPrefs';
  await withTool(name, [], async ({ page }) => {
    const reset = await page.evaluate(() => window.toolHost.setWinPrefs(true, true));
    assert.deepEqual([reset.type, reset.ok, reset.saveSize, reset.savePos], ['action', true, true, true]);
    await addTitleBar(page);
    await page.click('#testTitleBar .toolui-settings-toggle');
    await page.waitForFunction(() => document.querySelector('.toolui-switch[data-key="savePos"]').getAttribute('aria-checked') === 'true');
    await page.click('.toolui-switch[data-key="saveSize"]');
    await waitFor(() => registryDword(name, 'SaveWinSize') === 0, 15000, 'SaveWinSize 0');
    assert.equal(registryDword(name, 'SaveWinPos'), 1);
    await page.click('.toolui-switch[data-key="savePos"]');
    await waitFor(() => registryDword(name, 'SaveWinPos') === 0, 15000, 'SaveWinPos 0');
    assert.deepEqual(await switchStates(page), ['false', 'false']);
  });
  // The next start shows what the registry holds, whatever the page's own storage says.
  await withTool(name, [], async ({ page }) => {
    await addTitleBar(page);
    await page.click('#testTitleBar .toolui-settings-toggle');
    await page.waitForFunction(() => document.querySelector('.toolui-switch[data-key="saveSize"]').getAttribute('aria-checked') === 'false');
    assert.deepEqual(await switchStates(page), ['false', 'false']);
    assert.deepEqual(await page.evaluate(() => window.toolHost.setWinPrefs(true, true).then((reply) => [reply.saveSize, reply.savePos])), [true, true]);
  });
});

test("toolHost's service requests each get the real host's reply", async () => {
  const folder = path.join(build, 'bridge_script_playwright');
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'note.txt'), '映射的文件');
  await withTool('BridgeScriptServices', [], async ({ page }) => {
    const seen = await page.evaluate(async (folder) => {
      const host = window.toolHost;
      const written = await host.clipboardWrite('剪贴板 toolHost');
      const read = await host.clipboardRead();
      const mapped = await host.mapFolder(folder);
      const file = await (await fetch(mapped.baseUrl + 'note.txt')).text();
      const refusedUrl = await host.openUrl('ftp://example.com/');
      const missingPath = await host.openPath('Z:\\no\\such\\file.glimtak');
      const prefs = await host.getWinPrefs();
      host.cancel('h999');
      return { written, read, mapped, file, refusedUrl, missingPath, prefs };
    }, 'Z:' + folder.replaceAll('/', '\\'));
    assert.equal(seen.written.ok, true);
    assert.equal(seen.read.text, '剪贴板 toolHost');
    assert.equal(seen.mapped.ok, true);
    assert.equal(seen.file, '映射的文件');
    assert.equal(seen.refusedUrl.ok, false);
    assert.equal(seen.missingPath.ok, false);
    assert.deepEqual(Object.keys(seen.prefs), ['type', 'id', 'ok', 'saveSize', 'savePos']);
  });
});
