// The hotkey badge and the hotkey section of the settings dialog against the engine model: the
// badge shows a taken hotkey and turns normal when it is held again, new combinations are
// recorded with the keyboard alone, and refusals and taken combinations are shown with their
// reasons; the region hotkey's event repeats the last region.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, openPage } from './screenshot_fake_engine.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

async function withPage(body) {
  const { context, page, errors } = await openPage(browser);
  try {
    await body(page);
    assert.deepEqual(errors.map(String), [], 'no script errors');
  } finally {
    await context.close();
  }
}

const badge = (page) =>
  page.evaluate(() => {
    const b = document.getElementById('hotText');
    return { text: b.textContent, taken: b.classList.contains('taken'), title: b.title };
  });
const hotkeysEvent = (page, hotkeys) =>
  page.evaluate((h) => window.__fake.emit({ type: 'glimtak', event: 'hotkeys', hotkeys: h }), hotkeys);
const message = (page) =>
  page.evaluate(() => {
    const m = document.getElementById('hotkeyMessage');
    return { text: m.textContent, kind: m.className.replace('glimtak-hotkey-message', '').trim() };
  });
const lastSettings = (page) =>
  page.evaluate(() => window.__fake.sent.filter((s) => s.startsWith('--ui settings')).pop());
const activeLabel = (page) =>
  page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.getAttribute('aria-label')));

const REASON = 'Ctrl+Alt+S 已被其他程序占用，空出后自动启用';

test('the badge shows a taken hotkey with its reason and turns normal once it is held', async () => {
  await withPage(async (page) => {
    assert.deepEqual(await badge(page), {
      text: 'Ctrl+Alt+S', taken: false,
      title: '全局快捷键：在任何地方开始截图；Ctrl+Alt+R 重复上次选区（点击设置）',
    });
    await hotkeysEvent(page, [
      { id: 'capture', text: 'Ctrl+Alt+S', registered: false, reason: REASON },
      { id: 'region', text: 'Ctrl+Alt+R', registered: true, reason: '' },
    ]);
    await page.waitForFunction(() => document.getElementById('hotText').classList.contains('taken'));
    assert.deepEqual(await badge(page), { text: 'Ctrl+Alt+S', taken: true, title: REASON + '（点击设置）' });
    const struck = await page.evaluate(() => getComputedStyle(document.getElementById('hotText')).textDecorationLine);
    assert.equal(struck, 'line-through');

    await hotkeysEvent(page, [
      { id: 'capture', text: 'Ctrl+Alt+S', registered: true, reason: '' },
      { id: 'region', text: 'Ctrl+Alt+R', registered: true, reason: '' },
    ]);
    await page.waitForFunction(() => !document.getElementById('hotText').classList.contains('taken'));
    assert.equal((await badge(page)).title, '全局快捷键：在任何地方开始截图；Ctrl+Alt+R 重复上次选区（点击设置）');
  });
});

test('a new hotkey is recorded with the keyboard alone from the badge', async () => {
  await withPage(async (page) => {
    // Tab reaches the badge; Enter opens the settings at the hotkey section.
    for (let i = 0; i < 30 && (await activeLabel(page)) !== 'hotText'; i++) await page.keyboard.press('Tab');
    assert.equal(await activeLabel(page), 'hotText');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('glimtak-hotkey-record'));
    assert.equal(await activeLabel(page), '截图快捷键：点击后按下新的组合键');

    // Enter starts recording; Escape alone cancels it and leaves the dialog open.
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    assert.deepEqual(await message(page), { text: '已取消录制', kind: '' });
    assert.equal(await page.evaluate(() => document.getElementById('tooluiSettingsMask').classList.contains('show')), true);

    await page.keyboard.press('Enter');
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Ctrl+Shift+…');
    await page.keyboard.press('K');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => document.getElementById('hotText').textContent === 'Ctrl+Shift+K');
    assert.equal(await lastSettings(page), '--ui settings --hotkey "Ctrl+Shift+K"');
    assert.deepEqual(await message(page), { text: '截图快捷键已设为 Ctrl+Shift+K', kind: 'ok' });
    assert.equal(await page.evaluate(() => document.querySelector('#shotEmpty b').textContent), 'Ctrl+Shift+K');

    // Tab goes on to the row's clear button and to the region row.
    await page.keyboard.press('Tab');
    assert.equal(await activeLabel(page), '清除截图快捷键');
    await page.keyboard.press('Tab');
    assert.equal(await activeLabel(page), '重复上次选区：点击后按下新的组合键');
    await page.keyboard.press('Enter');
    await page.keyboard.press('F6');
    await page.waitForFunction(() => document.getElementById('hotkeyMessage').textContent === '重复上次选区已设为 F6');
    assert.equal(await lastSettings(page), '--ui settings --regionHotkey "F6"');
  });
});

test('refused and taken combinations are shown with their reasons', async () => {
  await withPage(async (page) => {
    await page.click('#hotText');
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('glimtak-hotkey-record'));
    await page.evaluate(() => {
      window.__fake.refuseHotkey = '只加 Shift 会挡住大写字母和符号的输入，请再加 Ctrl 或 Alt：Shift+A';
    });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Shift+A');
    await page.waitForFunction(() => document.getElementById('hotkeyMessage').classList.contains('err'));
    assert.equal((await message(page)).text, '只加 Shift 会挡住大写字母和符号的输入，请再加 Ctrl 或 Alt：Shift+A');
    assert.equal((await badge(page)).text, 'Ctrl+Alt+S', 'a refusal changes nothing');

    await page.evaluate(() => {
      window.__fake.refuseHotkey = '';
      window.__fake.heldElsewhere = ['Ctrl+Alt+Q'];
    });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+Alt+Q');
    await page.waitForFunction(() => document.getElementById('hotkeyMessage').classList.contains('warn'));
    assert.equal((await message(page)).text, 'Ctrl+Alt+Q 已被其他程序占用，空出后自动启用');
    assert.deepEqual(await badge(page), {
      text: 'Ctrl+Alt+Q', taken: true, title: 'Ctrl+Alt+Q 已被其他程序占用，空出后自动启用（点击设置）',
    });
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('taken')), true);
    // The other program lets go and the engine takes it: the badge and the message follow.
    await page.evaluate(() => {
      window.__fake.hotkeys[0].registered = true;
      window.__fake.hotkeys[0].reason = '';
      window.__fake.emit({ type: 'glimtak', event: 'hotkeys', hotkeys: window.__fake.hotkeys });
    });
    await page.waitForFunction(() => !document.getElementById('hotText').classList.contains('taken'));
    assert.deepEqual(await message(page), { text: 'Ctrl+Alt+Q 已空出，现已启用', kind: 'ok' });

    // "清除" leaves the capture without a hotkey.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('hotText').textContent === '无快捷键');
    assert.equal(await lastSettings(page), '--ui settings --hotkey ""');
    assert.equal(await page.evaluate(() => document.querySelector('#shotEmpty b').textContent), '（未设置快捷键）');
  });
});

test('the region hotkey repeats the last region, or says there is none', async () => {
  await withPage(async (page) => {
    await page.evaluate(() => window.__fake.emit({ type: 'glimtak', event: 'repeatRegion' }));
    await page.waitForFunction(() => document.getElementById('status').textContent === '还没有可重复的选区：请先用区域模式截一次图');
    assert.equal(await page.evaluate(() => document.getElementById('status').className), 'err');
    await page.evaluate(() => {
      window.__fake.hasLastRegion = true;
      window.__fake.emit({ type: 'glimtak', event: 'repeatRegion' });
    });
    await page.waitForFunction(() => document.getElementById('status').textContent === '截图完成，可标注后保存');
    const captures = await page.evaluate(() => window.__fake.sent.filter((s) => s.startsWith('--ui capture')));
    assert.deepEqual(captures, ['--ui capture --repeatRegion', '--ui capture --repeatRegion']);
  });
});
