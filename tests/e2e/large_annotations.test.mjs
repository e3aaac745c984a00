// The largest annotations the page can make travel whole from Glimtak's page to the file: 4096
// shapes, each but the last a text of 256 Chinese characters, the last a mosaic, sent as the page
// sends them (through the bridge, the command runner, the command splitter and the engine), and
// decoded back from the saved file. One shape more comes back refused, and nothing is written.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { start, stop } from '../support/glimtak_session.mjs';
import {
  decodeImage, dosPath, linuxPath, pixel, scratch, screenSize, showBackdrop, waitForStatus,
} from './e2e_support.mjs';

const SHAPES = 4096;
const TEXT_UNITS = 256;

// The records the page builds, Base64 of UTF-8 inside and out.
function shapesOption(records) {
  return Buffer.from(records.join(';'), 'utf8').toString('base64');
}

async function run(page, args) {
  const result = await page.evaluate((a) => window.toolHost.run(a, { timeoutMs: 600000 }), args);
  return JSON.parse(result.out);
}

test('the largest annotations the page can make are saved whole', { timeout: 900000 }, async () => {
  const screen = screenSize();
  const backdrop = showBackdrop(screen);
  await backdrop.ready();
  const out = path.join(scratch, 'large');
  fs.mkdirSync(out, { recursive: true });
  const session = await start('GlimtakE2ELarge');
  try {
    const { page } = session;
    await waitForStatus(page, '就绪');
    const captured = await run(page, '--ui capture --mode 0 --delay 0');
    assert.equal(captured.ok, true, JSON.stringify(captured));
    assert.equal(typeof captured.limits, 'object', 'the state carries the limits');
    assert.deepEqual(captured.limits, { shapes: SHAPES, textUnits: TEXT_UNITS });

    // The preview grid the page draws in, and where a grid column lands on the capture.
    const { width, height } = screen;
    const scale = Math.min(1, 1400 / width, 900 / height);
    const gridW = Math.max(1, Math.floor(width * scale + 0.5));
    const gridH = Math.max(1, Math.floor(height * scale + 0.5));
    const toImage = (gx) => Math.round((gx * width) / gridW);

    // Texts along the top; the mosaic over the yellow block's left edge, so that the edge shows
    // in the plain capture and is averaged away inside one mosaic cell.
    const text = '截图工具测试文字'.repeat(TEXT_UNITS / 8);
    const textField = Buffer.from(text, 'utf8').toString('base64');
    const records = [];
    for (let i = 0; i < SHAPES - 1; ++i) records.push(`2,${i % 200},0,${i % 200},0,16728128,4,${textField}`);
    const [x0, y0, x1, y1] = backdrop.blocks.yellow;
    const gx = Math.floor(((x0 - 7) * gridW) / width);
    const gy = Math.round((((y0 + y1) / 2) * gridH) / height);
    records.push(`3,${gx},${gy - 20},${Math.floor(((x0 + x1) / 2) * gridW / width)},${gy + 20},0,10,`);
    const shapes = shapesOption(records);
    assert.ok(shapes.length > 5000000, `${shapes.length} characters`);

    const dir = dosPath(out);
    const plain = await run(page, `--ui save --format 0 --dir "${dir}" --template plain`);
    assert.equal(plain.ok, true, JSON.stringify(plain));
    const whole = await run(page, `--ui save --format 0 --dir "${dir}" --template whole --shapes ${shapes}`);
    assert.equal(whole.ok, true, JSON.stringify(whole));
    const before = decodeImage(linuxPath(plain.path));
    const after = decodeImage(linuxPath(whole.path));

    const left = toImage(gx);
    const y = Math.round((gy * height) / gridH);
    assert.ok(left < x0 && left + 10 > x0 - 10, `mosaic starts at ${left}, the edge is at ${x0}`);
    assert.notDeepEqual(pixel(before, x0 - 1, y), pixel(before, x0, y), 'the edge shows in the capture');
    assert.deepEqual(pixel(after, x0 - 1, y), pixel(after, x0, y), 'the last shape, the mosaic, was drawn');
    let red = 0;
    for (let x = 0; x < 400; ++x) {
      const [r, g, b] = pixel(after, x, 12);
      if (r > 200 && g < 120 && b < 120) ++red;
    }
    assert.ok(red > 20, `the texts were drawn (${red} red pixels)`);

    records.push('4,0,0,9,9,16768000,1,');
    const over = await run(page, `--ui save --format 0 --dir "${dir}" --template over --shapes ${shapesOption(records)}`);
    assert.deepEqual(over, { ok: false, message: '标注过多' });
    assert.deepEqual(fs.readdirSync(out).sort(), ['plain.png', 'whole.png']);
  } finally {
    await stop(session).catch(() => {});
    backdrop.stop();
  }
});
