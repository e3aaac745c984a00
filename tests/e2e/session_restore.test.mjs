// The user's work survives in Glimtak's own window under Wine: a capture with its annotations
// comes back after the program is killed, pixel for pixel (a save before and after, decoded);
// twenty captures later the first is still in the recent strip, and one click brings it back
// with its annotations while the one being left keeps its own.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { browsersEnded, kill, start, stop } from '../support/glimtak_session.mjs';
import {
  canvasGeometry, decodeImage, dosPath, drawOnCanvas, linuxPath, runsIdle,
  scratch, screenSize, setControl, showBackdrop, waitForPreview, waitForStatus, watchRuns,
} from './e2e_support.mjs';

const tool = 'GlimtakKeep';
const info = (page) => page.evaluate(() => document.getElementById('infoText').textContent);

async function open(options) {
  const session = await start(tool, [], options);
  await watchRuns(session.page);
  return session;
}

async function capture(page) {
  const before = await page.evaluate(() => window.__runTexts.filter((t) => t.startsWith('--ui capture')).length);
  await page.click('#bShot');
  await page.waitForFunction((n) => window.__runTexts.filter((t) => t.startsWith('--ui capture')).length > n, before);
  await waitForStatus(page, '截图完成，可标注后保存', 60000);
  await waitForPreview(page);
}

let saves = 0;
async function save(page, out) {
  saves += 1;
  await page.evaluate(([d, t]) => {
    document.getElementById('saveDir').value = d;
    document.getElementById('template').value = t;
    document.getElementById('lastPath').textContent = '';
    document.getElementById('status').textContent = '';
  }, [dosPath(out), `kept_${saves}`]);
  await page.click('#bSave');
  await waitForStatus(page, '已保存', 60000);
  const shown = await page.evaluate(() => document.getElementById('lastPath').textContent);
  return decodeImage(linuxPath(shown.slice('已保存：'.length)));
}

function samePixels(a, b, what) {
  assert.deepEqual([a.width, a.height], [b.width, b.height], `${what}: size`);
  assert.ok(a.rgb.equals(b.rgb), `${what}: pixels`);
}

test('a capture and its annotations survive a kill, and twenty captures later it comes back from the strip', { timeout: 900000 }, async (t) => {
  const screen = screenSize();
  const backdrop = showBackdrop(screen);
  await backdrop.ready();
  const out = path.join(scratch, 'kept');
  fs.mkdirSync(out, { recursive: true });
  let session = await open();
  try {
    let page = session.page;
    await waitForStatus(page, '就绪');
    await setControl(page, 'format', '0');
    await setControl(page, 'delay', '0');
    await setControl(page, 'cursor', false);
    await page.click('#modeSeg button[data-v="0"]');
    await runsIdle(page);

    let annotated;
    await t.test('a kill loses nothing: the picture and the annotations come back on the next start', async () => {
      await capture(page);
      const g = await canvasGeometry(page);
      const grid = (fx, fy) => [Math.round(fx * g.gridW), Math.round(fy * g.gridH)];
      await page.keyboard.press('1');
      await drawOnCanvas(page, g, grid(0.1, 0.1), grid(0.3, 0.3));
      await page.keyboard.press('3');
      // Typed and never confirmed: the next tool's button takes it in.
      const [tx, ty] = grid(0.5, 0.2);
      await page.mouse.click(g.x + (tx + 0.5) * (g.width / g.gridW), g.y + (ty + 0.5) * (g.height / g.gridH));
      await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'textInput');
      await page.keyboard.insertText('保留');
      await page.click('#toolSeg button[data-tool="4"]');
      await drawOnCanvas(page, g, grid(0.6, 0.6), grid(0.8, 0.7));
      assert.equal(await info(page), `图像 ${screen.width} × ${screen.height} · 标注 3 个`);
      annotated = await save(page, out);
      await runsIdle(page);

      await kill(session);
      await browsersEnded(tool);
      const started = Date.now();
      session = await open({ keepSession: true });
      page = session.page;
      await waitForPreview(page);
      await page.waitForFunction((n) => document.getElementById('infoText').textContent.endsWith(`标注 ${n} 个`), 3);
      const restoreMs = Date.now() - started;
      console.log(`restore after a kill: ${restoreMs} ms from the start to the picture with its annotations`);
      assert.equal(await info(page), `图像 ${screen.width} × ${screen.height} · 标注 3 个`);
      samePixels(await save(page, out), annotated, 'saved again after the restart');
    });

    await t.test('twenty captures later the first comes back from the strip with its annotations', async () => {
      const first = await page.evaluate(() => Number(document.querySelector('#recentStrip button.on').dataset.id));
      const capturesStarted = Date.now();
      for (let i = 0; i < 20; i++) await capture(page);
      console.log(`twenty captures, each kept with its thumbnail: ${Date.now() - capturesStarted} ms`);
      const strip = await page.$$eval('#recentStrip button', (bs) => bs.map((b) => Number(b.dataset.id)));
      assert.equal(strip.length, 21);
      assert.equal(strip.at(-1), first, 'the first capture is the oldest kept');
      await page.waitForFunction(() => [...document.querySelectorAll('#recentStrip img')].every((i) => i.complete && i.naturalWidth > 0),
        null, { timeout: 60000 });
      const last = strip[0];

      // The latest capture gets an annotation of its own, then the first is brought back.
      const g = await canvasGeometry(page);
      await page.keyboard.press('2');
      await drawOnCanvas(page, g, [Math.round(g.gridW * 0.2), Math.round(g.gridH * 0.8)], [Math.round(g.gridW * 0.7), Math.round(g.gridH * 0.8)]);
      await page.click(`#recentStrip button[data-id="${first}"]`);
      await waitForStatus(page, '已切换到所选截图', 60000);
      await waitForPreview(page);
      assert.equal(await info(page), `图像 ${screen.width} × ${screen.height} · 标注 3 个`);
      samePixels(await save(page, out), annotated, 'the first capture brought back');

      // And back to the latest by the keyboard: its arrow was kept.
      await page.focus(`#recentStrip button[data-id="${last}"]`);
      await page.keyboard.press('Enter');
      await page.waitForFunction((id) => document.querySelector('#recentStrip button.on')?.dataset.id === String(id) &&
        document.getElementById('infoText').textContent.endsWith('标注 1 个'), last, { timeout: 60000 });
    });
  } finally {
    await stop(session).catch(() => {});
    backdrop.stop();
  }
});
