// A 3840 x 2160 screen (given by scripts/on-own-screen): the capture is larger than the window,
// which shows it scaled to fit, and what is drawn on it lands on the picture's own pixels where
// it was drawn.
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

test('a 4K capture is shown scaled and annotated at full size', { timeout: 800000 }, async () => {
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
      assert.deepEqual([g.gridW, g.gridH], [3840, 2160]);
      assert.ok(g.width < 3840, 'the picture is shown scaled');
      // A screen pixel covers several picture pixels: what the mouse reaches is a picture pixel
      // near the one aimed at.
      const slack = Math.ceil(3840 / g.width);
      const white = backdrop.blocks.white;
      const inWhite = (fx, fy) => [
        Math.round(white[0] + fx * (white[2] - white[0])),
        Math.round(white[1] + fy * (white[3] - white[1])),
      ];

      const rect = [[274, 329], [823, 713]];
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

      // The rectangle's edges lie within the mouse's reach of where they were aimed, and the pen
      // is its width in picture pixels.
      const [r0, r1] = rect;
      const redRows = (x, y0, y1) => {
        const rows = [];
        for (let y = y0; y <= y1; y++) if (pixel(image, x, y).join() === '255,64,64') rows.push(y);
        return rows;
      };
      const top = redRows((r0[0] + r1[0]) >> 1, r0[1] - slack - 4, r0[1] + slack + 4);
      assert.ok(top.length >= 3 && top.length <= 5, `rectangle top edge ${top}`);
      let right = 0;
      for (let x = r1[0] - slack - 4; x <= r1[0] + slack + 4; x++) if (pixel(image, x, (r0[1] + r1[1]) >> 1).join() === '255,64,64') right++;
      assert.ok(right >= 3 && right <= 5, `rectangle right edge ${right}`);
      const [h0, h1] = highlight;
      assert.ok(near(pixel(image, (h0[0] + h1[0]) >> 1, (h0[1] + h1[1]) >> 1), [255, 246, 191], 0), 'highlight');
      assert.deepEqual(pixel(image, h0[0] - 6, h0[1] - 6), [255, 255, 255], 'white outside the highlight');
      const [tx, ty] = textAt;
      let reddish = 0;
      for (let y = ty - 30; y < ty + 10; y++) {
        for (let x = tx; x < tx + 300; x++) {
          const [r, gg, b] = pixel(image, x, y);
          if (r > 180 && gg < 150 && b < 150) reddish++;
        }
      }
      assert.ok(reddish > 200, `the text is drawn on its baseline (${reddish} red pixels)`);
    });
  } finally {
    backdrop.stop();
  }
});
