// Glimtak's hotkeys end to end in its own window under Wine: a hotkey that another program holds
// at start-up is shown as taken and taken over once it is free; the hotkey is changed in the
// settings dialog with the keyboard and the new one works with real keys; the region hotkey
// takes the last region again without the overlay, pixel for pixel.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY, GLIMTAK_HOTKEY_HOLDER.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { sleep, waitFor } from '../support/wait.mjs';
import { start, stop, wine, wineScript, prefix } from '../support/glimtak_session.mjs';
import {
  decodeImage, dosPath, linuxPath, realDrag, runsIdle, scratch, screenSize, setControl, showBackdrop,
  waitForNoWindow, waitForStatus, waitForWindow, watchRuns, xdotool,
} from './e2e_support.mjs';

const tool = 'GlimtakHotkeys';
const settingsKey = 'HKCU\\Software\\Vandrel\\Framlet';
const hotkeyValues = ['CaptureHotkey', 'RegionHotkey', 'LastRegionLeft', 'LastRegionTop', 'LastRegionWidth', 'LastRegionHeight'];

function forgetHotkeys() {
  for (const value of hotkeyValues) wine('reg', 'delete', settingsKey, '/v', value, '/f');
}

// Another program holding a combination until release() is called.
async function holdHotkey(modifiers, key) {
  const ready = path.join(scratch, `holder-${Date.now()}.ready`);
  const release = path.join(scratch, `holder-${Date.now()}.release`);
  const child = spawn(wineScript, [process.env.GLIMTAK_HOTKEY_HOLDER, String(modifiers), String(key), dosPath(ready), dosPath(release)], {
    stdio: 'ignore',
    env: { ...process.env, GLIMTAK_WINEPREFIX: prefix },
  });
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const state = await waitFor(() => fs.existsSync(ready) && fs.readFileSync(ready, 'utf8'), 60000, 'the holder');
  assert.equal(state, 'held');
  return {
    async release() {
      fs.writeFileSync(release, '');
      await ended;
    },
  };
}

const badge = (page) =>
  page.evaluate(() => {
    const b = document.getElementById('hotText');
    return { text: b.textContent, taken: b.classList.contains('taken'), title: b.title };
  });
const captureRuns = (page) => page.evaluate(() => window.__runTexts.filter((t) => t.startsWith('--ui capture')));

// Real keys, as Wine delivers hotkeys: while one of its windows has the X focus.
async function pressInWindow(keys) {
  xdotool('windowfocus', '--sync', await waitForWindow('^Glimtak · 截图$'));
  xdotool('key', '--clearmodifiers', keys);
}

async function savedBmp(page, name) {
  await page.evaluate(([d, t]) => {
    document.getElementById('saveDir').value = d;
    document.getElementById('template').value = t;
    document.getElementById('status').textContent = '';
  }, [dosPath(scratch), name]);
  await setControl(page, 'format', '2');
  await runsIdle(page);
  await page.click('#bSave');
  await waitForStatus(page, '已保存');
  const shown = await page.evaluate(() => document.getElementById('lastPath').textContent);
  return decodeImage(linuxPath(shown.slice('已保存：'.length)));
}

test('hotkeys in Glimtak\'s window', { timeout: 600000 }, async (t) => {
  forgetHotkeys();
  const backdrop = showBackdrop(screenSize());
  await backdrop.ready();
  const holder = await holdHotkey(0x3, 0x53); // Ctrl+Alt+S
  let session = null;
  try {
    session = await start(tool);
    const page = session.page;
    await watchRuns(page);
    await waitForStatus(page, '就绪');

    await t.test('a hotkey held by another program is shown as taken, then taken over once free', async () => {
      await page.waitForFunction(() => document.getElementById('hotText').classList.contains('taken'));
      assert.deepEqual(await badge(page), {
        text: 'Ctrl+Alt+S', taken: true, title: 'Ctrl+Alt+S 已被其他程序占用，空出后自动启用（点击设置）',
      });
      await holder.release();
      await page.waitForFunction(() => !document.getElementById('hotText').classList.contains('taken'), null, { timeout: 30000 });
      assert.equal((await badge(page)).title, '全局快捷键：在任何地方开始截图；Ctrl+Alt+R 重复上次选区（点击设置）');

      await page.click('#modeSeg button[data-v="0"]');
      await setControl(page, 'delay', '0');
      await runsIdle(page);
      const before = (await captureRuns(page)).length;
      await pressInWindow('ctrl+alt+s');
      await page.waitForFunction((n) => window.__runTexts.filter((x) => x.startsWith('--ui capture')).length > n, before, { timeout: 30000 });
      await waitForStatus(page, '截图完成，可标注后保存', 60000);
    });

    await t.test('the hotkey is changed from the badge with the keyboard and the new one works', async () => {
      await page.evaluate(() => document.getElementById('hotText').focus());
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('glimtak-hotkey-record'));
      await page.keyboard.press('Enter');
      await page.keyboard.press('Control+Shift+F7');
      await page.waitForFunction(() => document.getElementById('hotkeyMessage').textContent === '截图快捷键已设为 Ctrl+Shift+F7');
      assert.equal((await badge(page)).text, 'Ctrl+Shift+F7');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('tooluiSettingsMask').hidden);
      const stored = wine('reg', 'query', settingsKey, '/v', 'CaptureHotkey');
      assert.match(stored.stdout, /Ctrl\+Shift\+F7/);

      await page.evaluate(() => {
        document.getElementById('status').textContent = '';
      });
      const before = (await captureRuns(page)).length;
      await pressInWindow('ctrl+shift+F7');
      await page.waitForFunction((n) => window.__runTexts.filter((x) => x.startsWith('--ui capture')).length > n, before, { timeout: 30000 });
      await waitForStatus(page, '截图完成，可标注后保存', 60000);
    });

    await t.test('the region hotkey takes the last region again, without the overlay', async () => {
      await page.click('#modeSeg button[data-v="2"]');
      await runsIdle(page);
      await page.click('#bShot');
      const overlay = await waitForWindow('^选区$');
      await sleep(500);
      await realDrag([250, 150], [650, 450]);
      await sleep(300);
      xdotool('windowfocus', '--sync', overlay);
      xdotool('key', 'Return');
      await waitForStatus(page, '截图完成，可标注后保存', 60000);
      await waitForNoWindow('^选区$');
      const picked = await savedBmp(page, 'picked');
      assert.deepEqual([picked.width, picked.height], [400, 300]);

      // The chosen mode does not matter to the region hotkey.
      await page.click('#modeSeg button[data-v="0"]');
      await runsIdle(page);
      await page.evaluate(() => {
        document.getElementById('status').textContent = '';
      });
      const before = (await captureRuns(page)).length;
      await pressInWindow('ctrl+alt+r');
      await page.waitForFunction((n) => window.__runTexts.filter((x) => x.startsWith('--ui capture')).length > n, before, { timeout: 30000 });
      // An overlay would wait for a pick that never comes.
      await waitForStatus(page, '截图完成，可标注后保存', 60000);
      assert.equal((await captureRuns(page)).at(-1), '--ui capture --repeatRegion');
      const again = await savedBmp(page, 'again');
      assert.deepEqual([again.width, again.height], [400, 300]);
      assert.ok(again.rgb.equals(picked.rgb), 'the same rectangle of the same screen');
    });
  } finally {
    await holder.release();
    if (session) await stop(session);
    backdrop.stop();
    forgetHotkeys();
  }
});
