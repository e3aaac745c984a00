// Glimtak end to end in its own window under Wine with the stand-in runtime: the page driven
// through Playwright, the native overlay, tray and hotkey through real input (xdotool), and
// every written file and the clipboard decoded back. A known picture covers the screen, so the
// captured and annotated pixels can be checked where they were drawn.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY, GLIMTAK_CLIPBOARD_DUMP.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { sleep } from '../support/wait.mjs';
import { start, stop } from '../support/glimtak_session.mjs';
import {
  canvasGeometry, clipboardImage, decodeImage, dosPath, drawOnCanvas, linuxPath, near, pixel,
  placeTextOnCanvas, realDrag, runsIdle, scratch, screenSize, setControl, showBackdrop, statusOf,
  waitForNoWindow, waitForPreview, waitForStatus, waitForWindow, watchRuns, xdotool,
} from './e2e_support.mjs';

const RED = [255, 64, 64];
const tool = 'GlimtakE2E';

async function open() {
  const session = await start(tool);
  await watchRuns(session.page);
  await waitForStatus(session.page, '就绪');
  // The tools' colours and widths are kept with the settings: the ones a user (or another test)
  // chose are forgotten, so the tools draw as they come.
  const reply = await session.page.evaluate(() => window.toolHost.run('--ui settings --toolStyles ""'));
  assert.equal(JSON.parse(reply.out).ok, true, reply.out);
  await session.page.reload();
  await watchRuns(session.page);
  await waitForStatus(session.page, '就绪');
  return session;
}

async function save(page, { format, template, dir }) {
  await setControl(page, 'format', String(format));
  await runsIdle(page);
  await page.evaluate(([d, t]) => {
    document.getElementById('saveDir').value = d;
    document.getElementById('template').value = t;
  }, [dir, template]);
  await page.evaluate(() => {
    document.getElementById('lastPath').textContent = '';
    document.getElementById('status').textContent = '';
  });
  await page.click('#bSave');
  await waitForStatus(page, '已保存');
  const shown = await page.evaluate(() => document.getElementById('lastPath').textContent);
  assert.ok(shown.startsWith('已保存：'), shown);
  return linuxPath(shown.slice('已保存：'.length));
}

// The shapes the last save sent, in picture pixels.
async function placedShapes(page) {
  return page.evaluate(() => {
    const sent = window.__runTexts.filter((t) => t.startsWith('--ui save')).at(-1);
    const payload = /--shapes "([^"]*)"/.exec(sent)[1];
    return window.glimtakPage.shapes.decode(payload, {});
  });
}

async function capture(page) {
  const before = await page.evaluate(() => window.__runTexts.filter((t) => t.startsWith('--ui capture')).length);
  await page.click('#bShot');
  await page.waitForFunction((n) => window.__runTexts.filter((t) => t.startsWith('--ui capture')).length > n, before);
  await waitForStatus(page, '截图完成，可标注后保存', 60000);
  await waitForPreview(page);
}

const info = (page) => page.evaluate(() => document.getElementById('infoText').textContent);

test('capture, annotate, save and copy from Glimtak\'s window', { timeout: 900000 }, async (t) => {
  const screen = screenSize();
  const backdrop = showBackdrop(screen);
  await backdrop.ready();
  const out = path.join(scratch, 'out');
  fs.mkdirSync(out, { recursive: true });
  let session = await open();
  try {
    let page = session.page;

    await t.test('save and copy before any capture ask for one', async () => {
      for (const button of ['#bSave', '#bCopy']) {
        await page.evaluate(() => {
          document.getElementById('status').textContent = '';
        });
        await page.click(button);
        assert.deepEqual(await statusOf(page), { text: '请先截图', error: true });
      }
    });

    // No countdown, no pointer, the whole screen.
    await setControl(page, 'delay', '0');
    await setControl(page, 'cursor', false);
    await page.click('#modeSeg button[data-v="0"]');
    await runsIdle(page);

    let baseline;
    await t.test('the shot button captures the whole screen into the preview', async () => {
      await capture(page);
      assert.equal(await info(page), `图像 ${screen.width} × ${screen.height} · 标注 0 个`);
      const g = await canvasGeometry(page);
      // The editor draws in the picture's own pixels.
      assert.deepEqual([g.gridW, g.gridH], [screen.width, screen.height]);
      const file = await save(page, { format: 0, template: 'plain', dir: dosPath(out) });
      baseline = decodeImage(file);
      assert.deepEqual([baseline.width, baseline.height], [screen.width, screen.height]);
      const [x0, y0, x1, y1] = backdrop.blocks.yellow;
      assert.deepEqual(pixel(baseline, (x0 + x1) >> 1, (y0 + y1) >> 1), [0xE0, 0xC0, 0x40]);
    });

    await t.test('the five tools drawn with the mouse are burned in where they were drawn', async () => {
      const g = await canvasGeometry(page);
      const sx = screen.width / g.gridW;
      const sy = screen.height / g.gridH;
      const full = (p) => [Math.round(p[0] * sx), Math.round(p[1] * sy)];
      const grid = (fx, fy) => [Math.round(fx * g.gridW), Math.round(fy * g.gridH)];
      const white = backdrop.blocks.white;

      let rect = [grid(0.07, 0.12), grid(0.2, 0.3)];
      let arrow = [grid(0.07, 0.64), grid(0.3, 0.64)];
      let textAt = grid(0.64, 0.14);
      let mosaic = [grid(0.33, 0.4), grid(0.4, 0.5)];
      let highlight = [[Math.round((white[0] / sx) + 0.2 * (white[2] - white[0]) / sx), Math.round((white[1] + 0.55 * (white[3] - white[1])) / sy)],
        [Math.round((white[0] + 0.8 * (white[2] - white[0])) / sx), Math.round((white[1] + 0.9 * (white[3] - white[1])) / sy)]];

      await page.keyboard.press('1');
      await drawOnCanvas(page, g, ...rect);
      await page.keyboard.press('2');
      await drawOnCanvas(page, g, ...arrow);
      await page.keyboard.press('3');
      await placeTextOnCanvas(page, g, textAt, '中文标注');
      await page.keyboard.press('4');
      await drawOnCanvas(page, g, ...mosaic);
      await page.keyboard.press('5');
      await drawOnCanvas(page, g, ...highlight);
      assert.equal(await info(page), `图像 ${screen.width} × ${screen.height} · 标注 5 个`);

      const checks = (image, lossless) => {
        const tolerance = lossless ? 0 : 48;
        const [r0, r1] = [full(rect[0]), full(rect[1])];
        assert.ok(near(pixel(image, (r0[0] + r1[0]) >> 1, r0[1]), RED, tolerance), 'rectangle top edge');
        assert.ok(near(pixel(image, r0[0], (r0[1] + r1[1]) >> 1), RED, tolerance), 'rectangle left edge');
        const inside = [(r0[0] + r1[0]) >> 1, (r0[1] + r1[1]) >> 1];
        assert.ok(near(pixel(image, ...inside), pixel(baseline, ...inside), tolerance), 'inside the rectangle unchanged');
        const [a0, a1] = [full(arrow[0]), full(arrow[1])];
        assert.ok(near(pixel(image, (a0[0] + a1[0]) >> 1, a0[1]), RED, tolerance), 'arrow shaft');
        const [tx, ty] = full(textAt);
        let reddish = 0;
        // The text sits on its baseline at the click.
        for (let y = ty - 30; y < ty + 10; y++) {
          for (let x = tx; x < tx + 160; x++) {
            const [r, gg, b] = pixel(image, x, y);
            if (r > 180 && gg < 150 && b < 150) reddish++;
          }
        }
        assert.ok(reddish > 60, `the text is drawn (${reddish} red pixels)`);
        const [h0, h1] = [full(highlight[0]), full(highlight[1])];
        const hx = (h0[0] + h1[0]) >> 1;
        const hy = (h0[1] + h1[1]) >> 1;
        // Yellow laid over white at a quarter: 255, 246, 191.
        assert.ok(near(pixel(image, hx, hy), [255, 246, 191], lossless ? 0 : 12), `highlight ${pixel(image, hx, hy)}`);
        if (lossless) {
          // Each mosaic cell is one colour: the 2 x 2 block at the area's top-left corner.
          const [m0] = [full(mosaic[0])];
          const first = pixel(image, m0[0] + 1, m0[1] + 1);
          assert.deepEqual(pixel(image, m0[0] + 2, m0[1] + 2), first, 'mosaic cell');
          let differs = false;
          const [m1] = [full(mosaic[1])];
          for (let x = m0[0] + 2; x < m1[0] - 2 && !differs; x += 3) {
            if (pixel(image, x, m0[1] + 2).join() !== pixel(baseline, x, m0[1] + 2).join()) differs = true;
          }
          assert.ok(differs, 'the mosaic changed the pixels under it');
        }
      };

      for (const [format, ext, lossless] of [[0, '.png', true], [1, '.jpg', false], [2, '.bmp', true]]) {
        const file = await save(page, { format, template: 'annotated', dir: dosPath(out) });
        if (format === 0) {
          // Where the mouse really put each shape: the picture is shown scaled to fit, so a screen
          // pixel covers about two picture pixels. The checks then look exactly there.
          const placed = await placedShapes(page);
          const slack = Math.ceil(g.gridW / g.width) + 1;
          const close = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= slack);
          assert.deepEqual(placed.map((s) => s.type), [0, 1, 2, 3, 4]);
          const corners = (s) => [[s.x1, s.y1], [s.x2, s.y2]];
          for (const [i, want] of [rect, arrow, [textAt, textAt], mosaic, highlight].entries()) {
            assert.ok(close(corners(placed[i]).flat(), want.flat()), `shape ${i} at ${corners(placed[i])}, aimed at ${want}`);
          }
          [rect, arrow, mosaic, highlight] = [0, 1, 3, 4].map((i) => corners(placed[i]));
          textAt = [placed[2].x1, placed[2].y1];
        }
        assert.equal(path.extname(file), ext);
        const image = decodeImage(file);
        assert.deepEqual([image.width, image.height], [screen.width, screen.height]);
        checks(image, lossless);
      }
    });

    await t.test('copy puts the annotated picture on the clipboard', async () => {
      await page.click('#bCopy');
      await waitForStatus(page, '已复制到剪贴板');
      const clip = clipboardImage();
      const annotated = decodeImage(path.join(out, fs.readdirSync(out).find((f) => f.startsWith('annotated') && f.endsWith('.png'))));
      assert.deepEqual([clip.width, clip.height], [annotated.width, annotated.height]);
      assert.ok(clip.rgb.equals(annotated.rgb), 'the clipboard holds the same pixels as the saved PNG');
    });

    await t.test('region mode: the overlay takes a real drag and the preview is that region', async () => {
      await page.click('#modeSeg button[data-v="2"]');
      await runsIdle(page);
      await page.click('#bShot');
      const overlay = await waitForWindow('^选区$');
      await sleep(500);
      await realDrag([250, 150], [650, 450]);
      // The selection waits on the overlay, adjustable, until it is taken.
      await sleep(300);
      xdotool('windowfocus', '--sync', overlay);
      xdotool('key', 'Return');
      await waitForStatus(page, '截图完成，可标注后保存', 60000);
      await waitForNoWindow('^选区$');
      await waitForPreview(page);
      assert.equal(await info(page), '图像 400 × 300 · 标注 0 个');
      const region = decodeImage(await save(page, { format: 2, template: 'region', dir: dosPath(out) }));
      assert.deepEqual([region.width, region.height], [400, 300]);
      for (const [x, y] of [[0, 0], [399, 299], [60, 60], [200, 150], [399, 0]]) {
        assert.deepEqual(pixel(region, x, y), pixel(baseline, 250 + x, 150 + y), `${x},${y}`);
      }
    });

    await t.test('a region nudged with the keys and saved from the overlay: the page says where', async () => {
      await setControl(page, 'format', '2');
      await runsIdle(page);
      await page.evaluate(([d, t]) => {
        document.getElementById('saveDir').value = d;
        document.getElementById('template').value = t;
        document.getElementById('lastPath').textContent = '';
      }, [dosPath(out), 'overlay_saved']);
      await page.click('#bShot');
      const overlay = await waitForWindow('^选区$');
      await sleep(500);
      await realDrag([250, 150], [650, 450]);
      await sleep(300);
      xdotool('windowfocus', '--sync', overlay);
      xdotool('key', 'Right', 'Right', 'shift+Right', 'ctrl+s');
      const saved = path.join(out, 'overlay_saved.bmp');
      await waitForStatus(page, '已保存：' + dosPath(saved), 60000);
      assert.equal(await page.evaluate(() => document.getElementById('lastPath').textContent), '已保存：' + dosPath(saved));
      await waitForNoWindow('^选区$');
      await waitForPreview(page);
      assert.equal(await info(page), '图像 400 × 300 · 标注 0 个');
      const region = decodeImage(saved);
      assert.deepEqual([region.width, region.height], [400, 300]);
      for (const [x, y] of [[0, 0], [399, 299], [60, 60], [200, 150]]) {
        assert.deepEqual(pixel(region, x, y), pixel(baseline, 262 + x, 150 + y), `${x},${y}`);
      }
    });

    await t.test('Escape on the overlay cancels quietly and keeps the annotations', async () => {
      const g = await canvasGeometry(page);
      await page.keyboard.press('1');
      await drawOnCanvas(page, g, [20, 20], [200, 150]);
      assert.equal(await info(page), '图像 400 × 300 · 标注 1 个');
      await page.click('#bShot');
      const overlay = await waitForWindow('^选区$');
      await sleep(500);
      xdotool('mousemove', 960, 540);
      xdotool('windowfocus', '--sync', overlay);
      xdotool('key', 'Escape');
      await waitForStatus(page, '已取消', 30000);
      assert.deepEqual(await statusOf(page), { text: '已取消', error: false });
      assert.equal(await info(page), '图像 400 × 300 · 标注 1 个');
      await waitForNoWindow('^选区$');
    });

    // The tray and the hotkey capture the whole screen.
    await page.click('#modeSeg button[data-v="0"]');
    await runsIdle(page);
    const captures = () => page.evaluate(() => window.__runTexts.filter((x) => x.startsWith('--ui capture')).length);

    await t.test('the tray menu\'s capture entry starts a capture in the page', async () => {
      const before = await captures();
      const tray = await waitForWindow('^Wine System Tray$');
      // Wine shows the tray in a window of its own, which a full-screen window above it (the
      // backdrop) may hide: bring it to the top, as a user would find it.
      xdotool('windowraise', tray);
      await sleep(300);
      const geometry = xdotool('getwindowgeometry', '--shell', tray);
      const x = Number(/X=(-?\d+)/.exec(geometry)[1]);
      const y = Number(/Y=(-?\d+)/.exec(geometry)[1]);
      xdotool('mousemove', x + 10, y + 10);
      // The menu's key reaches it only once the menu is up, which a busy machine may delay past
      // any fixed pause: when no capture starts, close whatever opened and ask again.
      let started = false;
      for (let attempt = 0; attempt < 4 && !started; attempt++) {
        await sleep(200);
        xdotool('click', 3);
        await sleep(1500);
        xdotool('key', 's');
        started = await page.waitForFunction((n) => window.__runTexts.filter((x) => x.startsWith('--ui capture')).length > n,
          before, { timeout: 15000 }).then(() => true, () => false);
        if (!started) xdotool('key', 'Escape');
      }
      assert.ok(started, 'the tray menu never started a capture');
      await waitForStatus(page, '截图完成，可标注后保存', 60000);
      assert.equal(await info(page), `图像 ${screen.width} × ${screen.height} · 标注 0 个`);
    });

    await t.test('Ctrl+Alt+S pressed on the keyboard starts a capture in the page', async () => {
      const before = await captures();
      await page.evaluate(() => {
        document.getElementById('status').textContent = '';
      });
      // Wine has no global key grab: its hotkeys fire while one of its windows has the X focus.
      xdotool('windowfocus', '--sync', await waitForWindow('^Glimtak · 截图$'));
      xdotool('key', '--clearmodifiers', 'ctrl+alt+s');
      await page.waitForFunction((n) => window.__runTexts.filter((x) => x.startsWith('--ui capture')).length > n, before, { timeout: 30000 });
      await waitForStatus(page, '截图完成，可标注后保存', 60000);
    });

    await t.test('a folder dropped on the window becomes the save folder', async () => {
      const folder = path.join(scratch, '拖入 的 文件夹');
      fs.mkdirSync(folder, { recursive: true });
      const cdp = await page.context().newCDPSession(page);
      const box = await page.locator('#shotwrap').boundingBox();
      const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      const data = { items: [], files: [folder], dragOperationsMask: 1 };
      for (const type of ['dragEnter', 'dragOver', 'drop']) {
        await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
      }
      await page.waitForFunction((d) => document.getElementById('saveDir').value === d, dosPath(folder), { timeout: 15000 });
      await runsIdle(page);
      assert.equal(await page.evaluate(() => document.getElementById('effDir').textContent), `实际输出：${dosPath(folder)}`);
    });

    await t.test('the browse button picks a folder', async () => {
      // The dialog starts on C: and refuses a colon in what is typed, so the folder lives there.
      fs.mkdirSync(linuxPath('C:\\glimtak_e2e_picked'), { recursive: true });
      await page.click('#bBrowse');
      const dialog = await waitForWindow('^选择截图保存目录$');
      await sleep(800); // the dialog fills its lists before it takes keys
      xdotool('windowfocus', '--sync', dialog);
      xdotool('key', 'End', 'shift+Home', 'Delete');
      xdotool('type', '--delay', '15', '\\glimtak_e2e_picked');
      await sleep(300);
      xdotool('key', 'Return');
      await waitForStatus(page, '保存目录已更新', 30000);
      assert.equal(await page.evaluate(() => document.getElementById('saveDir').value), 'C:\\glimtak_e2e_picked');
    });

    await t.test('texts with spaces, quotes, a trailing backslash and Chinese survive settings and a restart', async () => {
      const dir = dosPath(path.join(scratch, '目录 "带引号" 与空格')) + '\\';
      const template = 'Shot "引号" %Y 空格\\';
      await setControl(page, 'saveDir', dir);
      await setControl(page, 'template', template);
      await runsIdle(page);
      await stop(session);
      session = await open();
      page = session.page;
      assert.deepEqual(await page.evaluate(() => [document.getElementById('saveDir').value, document.getElementById('template').value]),
        [dir, template]);
    });
  } finally {
    await stop(session).catch(() => {});
    backdrop.stop();
  }
});
