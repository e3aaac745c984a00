// A 3840 x 2160 screen (given by scripts/on-own-screen): the capture is larger than the preview,
// which the page shows scaled, and what is drawn on the preview lands on the full-size picture
// where it was drawn.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY, GLIMTAK_WINEPREFIX.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withTool } from '../support/glimtak_session.mjs';
import {
  canvasGeometry, decodeImage, dosPath, drawOnCanvas, linuxPath, near, pixel, placeTextOnCanvas,
  runsIdle, scratch, screenSize, setControl, showBackdrop, waitForPreview, waitForStatus, watchRuns,
} from './e2e_support.mjs';

test('a 4K capture is previewed scaled and annotated at full size', { timeout: 800000 }, async () => {
  const screen = screenSize();
  assert.deepEqual(screen, { width: 3840, height: 2160 }, 'run on a 3840 x 2160 screen');
  const backdrop = showBackdrop(screen);
  await backdrop.ready();
  try {
    await withTool('GlimtakE2E4K', [], async ({ page }) => {
      await watchRuns(page);
      await waitForStatus(page, '就绪', 60000);
      await setControl(page, 'delay', '0');
      await setControl(page, 'cursor', false);
      await page.click('#modeSeg button[data-v="0"]');
      await runsIdle(page);
      await page.click('#bShot');
      await waitForStatus(page, '截图完成，可标注后保存', 120000);
      await waitForPreview(page);

      const g = await canvasGeometry(page);
      assert.deepEqual([g.gridW, g.gridH], [1400, 788]);
      assert.ok(g.width < 1400, 'the preview is shown scaled');
      const full = (p) => [Math.round((p[0] * 3840) / 1400), Math.round((p[1] * 2160) / 788)];
      const white = backdrop.blocks.white;
      const inWhite = (fx, fy) => [
        Math.round((white[0] + fx * (white[2] - white[0])) * (1400 / 3840)),
        Math.round((white[1] + fy * (white[3] - white[1])) * (788 / 2160)),
      ];

      const rect = [[100, 120], [300, 260]];
      const highlight = [inWhite(0.2, 0.55), inWhite(0.8, 0.9)];
      const textAt = inWhite(0.1, 0.1);
      await page.keyboard.press('1');
      await drawOnCanvas(page, g, ...rect);
      await page.keyboard.press('5');
      await drawOnCanvas(page, g, ...highlight);
      await page.keyboard.press('3');
      await placeTextOnCanvas(page, g, textAt, '四K 标注');
      assert.equal(await page.evaluate(() => document.getElementById('infoText').textContent), '图像 3840 × 2160 · 标注 3 个');

      const out = path.join(scratch, 'out4k');
      fs.mkdirSync(out, { recursive: true });
      await setControl(page, 'saveDir', dosPath(out));
      await setControl(page, 'template', 'big');
      await runsIdle(page);
      await page.click('#bSave');
      await waitForStatus(page, '已保存', 120000);
      const shown = await page.evaluate(() => document.getElementById('lastPath').textContent);
      const image = decodeImage(linuxPath(shown.slice('已保存：'.length)));
      assert.deepEqual([image.width, image.height], [3840, 2160]);

      const [r0, r1] = [full(rect[0]), full(rect[1])];
      assert.deepEqual(pixel(image, (r0[0] + r1[0]) >> 1, r0[1]), [255, 64, 64], 'rectangle top edge');
      assert.deepEqual(pixel(image, r1[0], (r0[1] + r1[1]) >> 1), [255, 64, 64], 'rectangle right edge');
      // The pen is scaled with the picture: about 4 x 3840 / 1400 = 11 pixels wide.
      let width = 0;
      for (let y = r0[1] - 10; y <= r0[1] + 10; y++) if (pixel(image, (r0[0] + r1[0]) >> 1, y).join() === '255,64,64') width++;
      assert.ok(width >= 9 && width <= 13, `pen width ${width}`);
      const [h0, h1] = [full(highlight[0]), full(highlight[1])];
      assert.ok(near(pixel(image, (h0[0] + h1[0]) >> 1, (h0[1] + h1[1]) >> 1), [255, 246, 191], 0), 'highlight');
      assert.deepEqual(pixel(image, h0[0] - 6, h0[1] - 6), [255, 255, 255], 'white outside the highlight');
      const [tx, ty] = full(textAt);
      let reddish = 0;
      for (let y = ty; y < ty + 70; y++) {
        for (let x = tx; x < tx + 300; x++) {
          const [r, gg, b] = pixel(image, x, y);
          if (r > 180 && gg < 150 && b < 150) reddish++;
        }
      }
      assert.ok(reddish > 200, `the text is drawn at the scaled size (${reddish} red pixels)`);
    });
  } finally {
    backdrop.stop();
  }
});
