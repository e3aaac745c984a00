// Benchmark of the page's shape renderer in headless Chromium on a 3840 x 2160 picture with 500
// shapes of every kind (one in five a mosaic, highlight or blur). The editor keeps the placed
// shapes in a cached layer and draws what moves on a live layer, so one pointer move while a
// shape is dragged costs clearing the live layer where the shape was and drawing the shape 1 px
// further (a rectangle; a blur, whose pixels are computed anew at each position); a redraw such
// as after an undo draws the picture and all 500 shapes. Each sample ends with a one-pixel
// read-back, so the canvas has really drawn. Prints median and 95th percentile milliseconds;
// --quick takes few samples.
//
// Environment: GLIMTAK_ROOT (the repository; defaults to the working directory).

import path from 'node:path';
import { chromium } from 'playwright-core';

const root = process.env.GLIMTAK_ROOT || process.cwd();
const quick = process.argv.includes('--quick');
const samples = quick ? 5 : 200;

function figures(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms (${values.length} runs)`;
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><body></body>');
  for (const name of ['shape_payload.js', 'picture_pixels.js', 'shape_render.js']) {
    await page.addScriptTag({ path: path.join(root, 'web', name) });
  }
  const results = await page.evaluate(async (count) => {
    const { shapes, picture } = window.glimtakPage;
    const width = 3840, height = 2160;
    const data = new ImageData(width, height);
    for (let i = 0, y = 0; y < height; y++) {
      for (let x = 0; x < width; x++, i += 4) {
        data.data[i] = (x * 7 + y * 3) & 255;
        data.data[i + 1] = (x ^ y) & 255;
        data.data[i + 2] = ((x >> 3) * (y >> 3)) & 255;
        data.data[i + 3] = 255;
      }
    }
    const pic = picture.fromImageData(data);
    const list = [];
    for (let i = 0; i < 500; i++) {
      const x = (i * 373) % 3500, y = (i * 211) % 1900;
      const color = [0xff4040, 0xffdc00, 0x2060ff, 0x30c030][i % 4];
      const kind = [0, 1, 5, 6, 7, 8, 2, 0, 3, 1, 4, 6, 9, 5, 2, 0, 1, 6, 7, 8][i % 20];
      const shape = { type: kind, x1: x, y1: y, x2: x + 200, y2: y + 120, color, stroke: 2 + (i % 9) };
      if (kind === 2) Object.assign(shape, { text: '标注 Glimtak ' + i, size: 24 + (i % 4) * 8, textStyle: i % 3 });
      if (kind === 8) shape.size = 28 + (i % 3) * 8;
      if (kind === 7) shape.points = Array.from({ length: 80 }, (_, k) => ({ x: x + k * 2, y: y + Math.round(40 * Math.sin(k / 8)) }));
      if (kind === 9) shape.stroke = 1 + (i % 20);
      list.push(shape);
    }
    const canvas = picture.makeCanvas(width, height);
    const ctx = canvas.getContext('2d');
    const live = picture.makeCanvas(width, height).getContext('2d');
    const numbers = shapes.stepNumbers(list);
    const sample = (work, target) => {
      const start = performance.now();
      work();
      target.getImageData(0, 0, 1, 1);
      return performance.now() - start;
    };
    const redraw = () => {
      ctx.drawImage(pic.image, 0, 0);
      shapes.draw(ctx, list, pic);
    };
    // The clock in a page ticks in tenths of a millisecond: a sample is ten moves, reported per
    // move, each read back where the shape now is.
    const drag = (type) => {
      const index = list.findIndex((s) => s.type === type);
      // Every move reaches a new place: nothing is found in the cache.
      let shape = { ...list[index], x1: 0, x2: list[index].x2 - list[index].x1 };
      const times = [];
      for (let n = 0; n < count; n++) {
        const start = performance.now();
        for (let k = 0; k < 10; k++) {
          const was = shapes.bounds(shape);
          shape = { ...shape, x1: shape.x1 + 1, x2: shape.x2 + 1 };
          live.clearRect(was.left - 1, was.top - 1, was.right - was.left + 2, was.bottom - was.top + 2);
          shapes.drawOne(live, shape, numbers[index], pic);
          live.getImageData(shape.x1 + 1, shape.y1 + 1, 1, 1);
        }
        times.push((performance.now() - start) / 10);
      }
      return times;
    };
    redraw();
    const full = [];
    for (let n = 0; n < count; n++) full.push(sample(redraw, ctx));
    return { rectangle: drag(0), blur: drag(9), full };
  }, samples);
  console.log(`pointer move dragging a rectangle over 500 shapes on 3840 x 2160 (live layer): ${figures(results.rectangle)}`);
  console.log(`pointer move dragging a blur over 500 shapes on 3840 x 2160 (live layer): ${figures(results.blur)}`);
  console.log(`redraw of 500 shapes on 3840 x 2160 (as after an undo): ${figures(results.full)}`);
} finally {
  await browser.close();
}
