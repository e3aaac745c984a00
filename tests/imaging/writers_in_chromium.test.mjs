// Chromium decodes the files of our PNG and JPEG writers: PNGs to the exact pixels, JPEGs close
// to them. The files come from write_sample_images (path in GLIMTAK_SAMPLE_WRITER).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

test('Chromium decodes our PNG and JPEG files', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'glimtak-writers-'));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  try {
    const [width, height] = execFileSync(process.env.GLIMTAK_SAMPLE_WRITER, [folder])
      .toString().trim().split(' ').map(Number);
    const page = await browser.newPage();
    // Decodes with no colour management and no premultiplication, then reads the pixels back.
    const decode = (file, type) => page.evaluate(async ({ base64, type }) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type }),
        { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d', { colorSpace: 'srgb' });
      context.drawImage(bitmap, 0, 0);
      const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      return { width: bitmap.width, height: bitmap.height, rgba: Array.from(data) };
    }, { base64: readFileSync(join(folder, file)).toString('base64'), type });

    const compare = (decoded, stem) => {
      assert.equal(decoded.width, width);
      assert.equal(decoded.height, height);
      const bgra = readFileSync(join(folder, `${stem}.bgra`));
      let worst = 0;
      let total = 0;
      let alphaMismatches = 0;
      for (let i = 0; i < width * height; i++) {
        const a = bgra[i * 4 + 3];
        if (decoded.rgba[i * 4 + 3] !== a) alphaMismatches++;
        for (const [ours, theirs] of [[2, 0], [1, 1], [0, 2]]) {
          const difference = Math.abs(bgra[i * 4 + ours] - decoded.rgba[i * 4 + theirs]);
          // The canvas keeps see-through pixels premultiplied, which rounds their colour.
          const allowance = a === 255 ? 0 : Math.ceil(255 / a);
          worst = Math.max(worst, difference - allowance);
          total += difference;
        }
      }
      return { worst, mean: total / (width * height * 3), alphaMismatches };
    };

    const opaque = compare(await decode('opaque.png', 'image/png'), 'opaque');
    assert.deepEqual([opaque.worst, opaque.alphaMismatches], [0, 0], 'opaque PNG pixel-exact');
    const alpha = compare(await decode('alpha.png', 'image/png'), 'alpha');
    assert.equal(alpha.alphaMismatches, 0, 'alpha bytes exact');
    assert.ok(alpha.worst <= 0, `see-through colours within rounding (worst ${alpha.worst})`);

    const low = compare(await decode('opaque_q50.jpg', 'image/jpeg'), 'opaque');
    const high = compare(await decode('opaque_q95.jpg', 'image/jpeg'), 'opaque');
    assert.ok(high.mean < 3, `q95 close to the original (mean ${high.mean})`);
    assert.ok(low.mean < 30, `q50 recognisable (mean ${low.mean})`);
    assert.ok(high.mean < low.mean, 'higher quality, smaller error');
  } finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
