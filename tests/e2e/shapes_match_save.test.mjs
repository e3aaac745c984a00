// What the editor shows is what is saved: for each kind of shape, Glimtak's own page draws it on
// the captured picture at 100 % with its renderer, the engine saves the same shape into a PNG,
// and the two are compared pixel by pixel.
//
// A pixel differs when a channel differs by more than 40. The two renderers anti-alias edges
// differently (the engine computes exact coverage), so a differing pixel is allowed only in the
// edge band of the shape: within 2 px of a pixel the engine left as it was and of a pixel the
// engine changed, or, inside what the engine drew, within 2 px of two of its pixels that differ
// by more than 40 (the edge between a label and its text, a glyph and its outline). Mosaic,
// highlight and blur are computed from the picture's pixels by the same integer steps on both
// sides and must give identical bytes. A crop saves exactly its area.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { start, stop } from '../support/glimtak_session.mjs';
import { waitFor, sleep } from '../support/wait.mjs';
import { decodeImage, dosPath, linuxPath, run as runProgram, scratch, screenSize, waitForStatus } from './e2e_support.mjs';

const TOLERANCE = 40;
const BAND = 2;
const RED = 0xff4040, YELLOW = 0xffdc00, BLUE = 0x2060ff, GREEN = 0x30c030;

// Each case: a name, one shape in picture pixels, and whether the bytes must be identical.
function cases() {
  const wave = [];
  for (let i = 0; i <= 60; i++) wave.push({ x: 1000 + i * 5, y: Math.round(560 + 40 * Math.sin(i / 6)) });
  const box = (points) => ({ x1: Math.min(...points.map((p) => p.x)), y1: Math.min(...points.map((p) => p.y)),
    x2: Math.max(...points.map((p) => p.x)), y2: Math.max(...points.map((p) => p.y)) });
  const text = (textStyle, y, color) => ({ type: 2, x1: 200, y1: y, x2: 200, y2: y, color, stroke: 1, text: 'Glimtak 截图 Ag', size: 32, textStyle });
  return [
    ['rectangle', { type: 0, x1: 200, y1: 150, x2: 500, y2: 400, color: RED, stroke: 4 }],
    ['rectangle, odd width', { type: 0, x1: 210, y1: 160, x2: 333, y2: 277, color: GREEN, stroke: 3 }],
    ['ellipse', { type: 5, x1: 600, y1: 150, x2: 900, y2: 380, color: GREEN, stroke: 6 }],
    ['line', { type: 6, x1: 1000, y1: 150, x2: 1300, y2: 420, color: BLUE, stroke: 5 }],
    ['arrow, thin', { type: 1, x1: 200, y1: 500, x2: 520, y2: 640, color: RED, stroke: 2 }],
    ['arrow, thick', { type: 1, x1: 600, y1: 520, x2: 900, y2: 700, color: RED, stroke: 12 }],
    ['pen', { type: 7, ...box(wave), color: BLUE, stroke: 6, points: wave }],
    ['step', { type: 8, x1: 1400, y1: 600, x2: 1400, y2: 600, color: RED, stroke: 1, size: 40 }],
    ['text, plain', text(0, 820, RED)],
    ['text, outlined', text(1, 900, YELLOW)],
    ['text, label', text(2, 990, BLUE)],
    ['mosaic', { type: 3, x1: 1400, y1: 100, x2: 1703, y2: 301, color: 0, stroke: 12 }, true],
    ['highlight', { type: 4, x1: 1400, y1: 350, x2: 1800, y2: 450, color: YELLOW, stroke: 1 }, true],
    ['blur, light', { type: 9, x1: 1100, y1: 720, x2: 1381, y2: 905, color: 0, stroke: 2 }, true],
    ['blur, strong', { type: 9, x1: 1450, y1: 700, x2: 1800, y2: 1000, color: 0, stroke: 15 }, true],
  ];
}

// A picture with detail everywhere (a seeded plasma) and sharp-edged blocks and letters, so
// that every effect has something to change.
function showPicture({ width, height }) {
  const file = path.join(scratch, 'picture-backdrop.png');
  runProgram('convert', [
    '-seed', '7', '-size', `${width}x${height}`, 'plasma:#203040-#E0C040',
    '-fill', '#FFFFFF', '-draw', `rectangle ${Math.round(width * 0.72)},${Math.round(height * 0.1)},${Math.round(width * 0.8)},${Math.round(height * 0.5)}`,
    '-fill', '#000000', '-font', '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc', '-pointsize', '40', '-draw', `text ${Math.round(width * 0.58)},${Math.round(height * 0.78)} 'The quick brown fox 0123'`,
    file,
  ]);
  const child = spawn('display', ['-borderwidth', '0', '-geometry', '+0+0', '-backdrop', file], { stdio: 'ignore' });
  return {
    async ready() {
      await waitFor(() => spawnSync('xdotool', ['search', '--name', '^Backdrop$']).status === 0, 15000, 'the backdrop');
      await sleep(500);
    },
    stop() {
      child.kill('SIGTERM');
    },
  };
}

async function engine(page, args) {
  const result = await page.evaluate((a) => window.toolHost.run(a, { timeoutMs: 300000 }), args);
  return JSON.parse(result.out);
}

// The page draws the shape on the picture at 100 % and returns the pixels of the shape's box
// grown by margin, with the box itself and the payload the page would send.
async function pageRender(page, url, shape, margin) {
  const result = await page.evaluate(async ([source, s, grow]) => {
    const { picture, shapes } = window.glimtakPage;
    const loaded = (window.__testPicture ||= await picture.load(source));
    const canvas = picture.makeCanvas(loaded.width, loaded.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(loaded.image, 0, 0);
    shapes.draw(ctx, [s], loaded);
    const b = shapes.bounds(s);
    const area = {
      left: Math.max(0, b.left - grow), top: Math.max(0, b.top - grow),
      right: Math.min(loaded.width, b.right + grow), bottom: Math.min(loaded.height, b.bottom + grow),
    };
    const drawn = ctx.getImageData(area.left, area.top, area.right - area.left, area.bottom - area.top).data;
    let binary = '';
    for (let i = 0; i < drawn.length; i += 4) binary += String.fromCharCode(drawn[i], drawn[i + 1], drawn[i + 2]);
    return { area, rgb: btoa(binary), payload: shapes.encode([s]), size: [loaded.width, loaded.height] };
  }, [url, shape, margin]);
  return { ...result, rgb: Buffer.from(result.rgb, 'base64') };
}

const at = (image, x, y) => (y * image.width + x) * 3;

function channelDistance(a, ai, b, bi) {
  return Math.max(Math.abs(a[ai] - b[bi]), Math.abs(a[ai + 1] - b[bi + 1]), Math.abs(a[ai + 2] - b[bi + 2]));
}

// Compares the page's pixels with the saved ones over the area; changed marks what the engine
// changed against the plain picture.
function compare(plain, saved, drawn) {
  const { area } = drawn;
  const w = area.right - area.left, h = area.bottom - area.top;
  const changed = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = at(saved, area.left + x, area.top + y);
      changed[y * w + x] = channelDistance(saved.rgb, i, plain.rgb, i) > 0 ? 1 : 0;
    }
  }
  let differing = 0, outside = 0, maximum = 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const distance = channelDistance(drawn.rgb, (y * w + x) * 3, saved.rgb, at(saved, area.left + x, area.top + y));
      maximum = Math.max(maximum, distance);
      if (distance <= TOLERANCE) continue;
      differing++;
      let nearChanged = false, nearUnchanged = false;
      const lowest = [255, 255, 255], highest = [0, 0, 0];
      for (let dy = -BAND; dy <= BAND; dy++) {
        for (let dx = -BAND; dx <= BAND; dx++) {
          const nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          if (changed[ny * w + nx]) nearChanged = true;
          else nearUnchanged = true;
          const i = at(saved, area.left + nx, area.top + ny);
          for (let c = 0; c < 3; c++) {
            lowest[c] = Math.min(lowest[c], saved.rgb[i + c]);
            highest[c] = Math.max(highest[c], saved.rgb[i + c]);
          }
        }
      }
      const innerEdge = lowest.some((v, c) => highest[c] - v > TOLERANCE);
      if (!(nearChanged && (nearUnchanged || innerEdge))) outside++;
    }
  }
  const changedCount = changed.reduce((sum, v) => sum + v, 0);
  return { differing, outside, maximum, changedCount };
}

// Everything the engine changed lies in the area the page compared.
function changesOutside(plain, saved, area) {
  let count = 0;
  for (let y = 0; y < plain.height; y++) {
    for (let x = 0; x < plain.width; x++) {
      if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) continue;
      const i = at(plain, x, y);
      if (channelDistance(saved.rgb, i, plain.rgb, i) > 0) count++;
    }
  }
  return count;
}

test('every kind the page previews is saved with the same pixels', { timeout: 900000 }, async () => {
  const screen = screenSize();
  const backdrop = showPicture(screen);
  await backdrop.ready();
  const out = path.join(scratch, 'match');
  fs.mkdirSync(out, { recursive: true });
  const dir = dosPath(out);
  const session = await start('GlimtakE2EShapesMatch');
  try {
    const { page } = session;
    await waitForStatus(page, '就绪');
    const captured = await engine(page, '--ui capture --mode 0 --delay 0');
    assert.equal(captured.ok, true, JSON.stringify(captured));
    const plainSave = await engine(page, `--ui save --format 0 --dir "${dir}" --template plain`);
    assert.equal(plainSave.ok, true, JSON.stringify(plainSave));
    const plain = decodeImage(linuxPath(plainSave.path));

    // The page reads the picture through the media host, as the editor reads its picture.
    const mapped = await page.evaluate((folder) => window.toolHost.mapFolder(folder), dir);
    assert.ok(mapped && mapped.baseUrl, JSON.stringify(mapped));
    const url = String(mapped.baseUrl).replace(/\/+$/, '') + '/plain.png';

    const figures = [];
    const failures = [];
    for (const [name, shape, identical] of cases()) {
      const drawn = await pageRender(page, url, shape, 16);
      assert.deepEqual(drawn.size, [plain.width, plain.height], 'the page read the picture at its size');
      const template = 'kind_' + name.replace(/[^a-z]+/g, '_');
      const saved = await engine(page, `--ui save --format 0 --dir "${dir}" --template ${template} --shapes ${drawn.payload}`);
      assert.equal(saved.ok, true, `${name}: ${JSON.stringify(saved)}`);
      const savedImage = decodeImage(linuxPath(saved.path));
      assert.deepEqual([savedImage.width, savedImage.height], [plain.width, plain.height], name);
      const figure = { name, ...compare(plain, savedImage, drawn), stray: changesOutside(plain, savedImage, drawn.area) };
      figures.push(figure);
      console.log(`${name}: ${figure.differing} pixels differ, ${figure.outside} outside the edge band, ` +
        `largest difference ${figure.maximum} (the engine changed ${figure.changedCount}, ${figure.stray} beyond the box)`);
      if (!figure.changedCount) failures.push(`${name}: the engine drew nothing for this kind`);
      if (figure.stray) failures.push(`${name}: the engine drew ${figure.stray} pixels beyond the shape's box`);
      if (figure.outside) failures.push(`${name}: ${figure.outside} pixels differ away from the edges`);
      if (identical && figure.maximum) failures.push(`${name}: the bytes differ by up to ${figure.maximum}`);
    }

    // A crop keeps exactly its area of the picture, whatever else is drawn outside it.
    const crop = { type: 10, x1: 100, y1: 120, x2: 941, y2: 707, color: 0, stroke: 1 };
    const cropPayload = await page.evaluate((s) => window.glimtakPage.shapes.encode(s), [crop]);
    const cropSave = await engine(page, `--ui save --format 0 --dir "${dir}" --template kind_crop --shapes ${cropPayload}`);
    assert.equal(cropSave.ok, true, JSON.stringify(cropSave));
    const cropped = decodeImage(linuxPath(cropSave.path));
    const expectedRect = await page.evaluate(([s, size]) => window.glimtakPage.shapes.outputRect(s, size), [[crop], { width: plain.width, height: plain.height }]);
    const cropSize = [expectedRect.right - expectedRect.left, expectedRect.bottom - expectedRect.top];
    console.log(`crop: saved ${cropped.width} x ${cropped.height}, the page's output ${cropSize.join(' x ')}`);
    if (cropped.width !== cropSize[0] || cropped.height !== cropSize[1]) {
      failures.push(`crop: saved ${cropped.width} x ${cropped.height}, expected ${cropSize.join(' x ')}`);
    } else {
      let differing = 0;
      for (let y = 0; y < cropped.height; y++) {
        for (let x = 0; x < cropped.width; x++) {
          if (channelDistance(cropped.rgb, at(cropped, x, y), plain.rgb, at(plain, x + expectedRect.left, y + expectedRect.top))) differing++;
        }
      }
      if (differing) failures.push(`crop: ${differing} pixels are not the picture's`);
    }
    assert.deepEqual(failures, []);
  } finally {
    await stop(session).catch(() => {});
    backdrop.stop();
  }
});
