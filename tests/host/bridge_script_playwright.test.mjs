// The bridge script and the shared UI in Glimtak's own window under Wine with the stand-in
// browser runtime: toolHost against the real host, the theme and the dialogs' dimming reaching the
// window frame, and the shared settings and about dialogs.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree); the
// frame checks read the X display the program runs on.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { pageTitle, root, withTool } from '../support/glimtak_session.mjs';
import { waitFor } from '../support/wait.mjs';

const needsDisplay = { skip: !process.env.DISPLAY && 'needs the display the program runs on' };

// The shared chrome lives in the page's title bar. A title bar of the test's own, put first in the
// document, keeps these checks independent of the screenshot page's layout.
async function addTitleBar(page) {
  await page.evaluate(() => {
    const bar = document.createElement('div');
    bar.className = 'tb';
    bar.id = 'testTitleBar';
    bar.innerHTML =
      '<img class="logo" alt=""><span class="title">测试标题</span><span class="spacer"></span>' +
      '<button class="wb" data-act="min" aria-label="最小化">_</button>' +
      '<button class="wb" data-act="max" aria-label="最大化">□</button>' +
      '<button class="wb" data-act="close" aria-label="关闭">×</button>';
    document.body.prepend(bar);
    bar.querySelector('.logo').src = document.querySelector('img') ? document.querySelector('img').src : '';
    window.__bindToolWindow({ buttons: true });
  });
}

// The frame: Glimtak's top-level X window and the colour of its 6-pixel band.
function frameGeometry() {
  const search = spawnSync('xdotool', ['search', '--onlyvisible', '--name', `^${pageTitle}$`], { encoding: 'utf8' });
  const ids = search.stdout.trim().split('\n').filter(Boolean);
  assert.equal(ids.length, 1, `one visible window titled ${pageTitle}: ${search.stdout}`);
  const shell = spawnSync('xdotool', ['getwindowgeometry', '--shell', ids[0]], { encoding: 'utf8' }).stdout;
  const value = (name) => Number(new RegExp(`^${name}=(\\d+)$`, 'm').exec(shell)[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

function screenPixel(x, y) {
  const out = spawnSync('import', ['-window', 'root', '-depth', '8', '-crop', `1x1+${x}+${y}`, 'txt:-'], { encoding: 'utf8' }).stdout;
  const match = /#([0-9A-Fa-f]{6})/.exec(out);
  assert.ok(match, `a pixel from import: ${out}`);
  return match[1].toLowerCase();
}

// The band's left edge halfway down, and the page just inside the band beside it.
function bandAndPage() {
  const frame = frameGeometry();
  const y = frame.y + Math.floor(frame.height / 2);
  return { band: screenPixel(frame.x + 2, y), page: screenPixel(frame.x + 12, y) };
}

function bandColour() {
  return bandAndPage().band;
}

function near(a, b) {
  const channels = (hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const [x, y] = [channels(a), channels(b)];
  return x.every((value, i) => Math.abs(value - y[i]) <= 3);
}

async function waitForBand(expected, what) {
  let seen = '';
  try {
    await waitFor(() => (seen = bandColour()) === expected, 15000, what);
  } catch (error) {
    assert.fail(`${what}: the band stayed ${seen}, expected ${expected}`);
  }
}

test('toolHost runs engine commands on the real host and gets exactly its reply', async () => {
  await withTool('BridgeScriptRun', [], async ({ page }) => {
    const seen = await page.evaluate(async () => {
      const state = await window.toolHost.run('--ui state');
      const unknown = await window.toolHost.call('--ui nosuchcommand', { timeoutMs: 30000 });
      return { state, unknown };
    });
    assert.equal(seen.state.type, 'result');
    assert.match(seen.state.id, /^h\d+$/);
    assert.equal(seen.state.code, 0);
    const reply = JSON.parse(seen.state.out);
    assert.equal(reply.ok, true);
    assert.equal(typeof reply.settings, 'object');
    assert.notEqual(seen.unknown.code, 0);
    assert.equal(JSON.parse(seen.unknown.out).ok, false);
  });
});

test('the theme toggle and an open dialog recolour the window frame', needsDisplay, async () => {
  await withTool('BridgeScriptTheme', [], async ({ page }) => {
    // Start from the dark theme whatever this copy's profile remembers.
    await page.evaluate(() => localStorage.setItem('toolTheme:glimtak.exe', 'dark'));
    await page.reload();
    await page.waitForFunction(() => document.readyState === 'complete' && window.toolHost);
    await addTitleBar(page);
    const dark = '141518';
    const light = 'f3f5f9';
    await waitForBand(dark, 'dark');

    await page.click('#testTitleBar .theme-toggle');
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'light');
    await waitForBand(light, 'light after the toggle');

    // While a dialog is open the band takes the colour of the dimmed page beside it.
    await page.click('#testTitleBar .toolui-settings-toggle');
    let seen = {};
    await waitFor(
      () => {
        seen = bandAndPage();
        return seen.band !== light && near(seen.band, seen.page);
      },
      15000,
      'the band to match the dimmed page',
    ).catch(() => assert.fail(`band ${seen.band}, dimmed page ${seen.page}`));
    await page.keyboard.press('Escape');
    await waitForBand(light, 'the dialog closed');

    await page.click('#testTitleBar .theme-toggle');
    await waitForBand(dark, 'dark again');
  });
});

test('the settings dialog changes the text size of the page and keeps it', async () => {
  await withTool('BridgeScriptText', [], async ({ page }) => {
    await addTitleBar(page);
    await page.click('#testTitleBar .toolui-settings-toggle');
    await page.locator('#tooluiSettingsMask.show').waitFor();
    await page.click('.toolui-seg-btn[data-size="largest"]');
    const seen = await page.evaluate(() => ({
      attribute: document.documentElement.getAttribute('data-tool-text'),
      zoom: getComputedStyle(document.querySelector('main')).zoom,
      bar: getComputedStyle(document.getElementById('testTitleBar')).zoom,
      stored: JSON.parse(localStorage.getItem('toolUi:glimtak.exe')).textSize,
    }));
    assert.deepEqual(seen, { attribute: 'largest', zoom: '1.24', bar: '1', stored: 'largest' });
    await page.reload();
    await page.waitForFunction(() => document.readyState === 'complete');
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('main')).zoom), '1.24');
    // Back to normal, so that this copy's profile starts plain next time.
    await page.evaluate(() => localStorage.removeItem('toolUi:glimtak.exe'));
  });
});

test('the about dialog names the tool from the page and describes it', async () => {
  const html = fs.readFileSync(path.join(root, 'web', 'index.html'), 'utf8');
  const metaDescription = /<meta name="tool-desc" content="([^"]*)"/.exec(html);
  const description = metaDescription && metaDescription[1].trim() ? metaDescription[1].trim() : 'Vandrel出品的 Windows 单文件小工具。';
  await withTool('BridgeScriptAbout', [], async ({ page }) => {
    await addTitleBar(page);
    await page.click('#testTitleBar .toolui-about-toggle');
    await page.locator('#tooluiAboutMask.show').waitFor();
    await page.waitForFunction(() => document.activeElement && document.activeElement.getAttribute('aria-label') === '关闭关于');
    const seen = await page.evaluate(() => {
      const box = document.querySelector('.toolui-about-box');
      return {
        name: box.querySelector('.toolui-about-name').textContent,
        id: box.querySelector('.toolui-about-id').textContent,
        description: box.querySelector('.toolui-about-desc').textContent,
        author: box.querySelector('.toolui-about-value').textContent,
        focused: document.activeElement.getAttribute('aria-label'),
      };
    });
    assert.deepEqual(seen, { name: pageTitle, id: 'Glimtak', description, author: 'Vandrel', focused: '关闭关于' });
  });
});
