// Benchmark of the editor in the page (headless Chromium, the page tests' fake engine): with 500
// shapes of every kind placed on a 3840 x 2160 picture, the cost of one pointer move while a
// shape is dragged (the handler and the canvas it draws on, flushed) and of the redraw after an
// undo. Prints median and 95th percentile milliseconds; --quick takes few samples.
//
//   node bench/editor_page_bench.mjs [--quick]
//
// Environment: GLIMTAK_ROOT (the repository; defaults to the working directory).

import { launchBrowser, openPage } from '../tests/page/screenshot_fake_engine.mjs';

const quick = process.argv.includes('--quick');
const moves = quick ? 20 : 400;
const undos = quick ? 5 : 60;
const WIDTH = 3840, HEIGHT = 2160;

function figures(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms (${values.length} samples)`;
}

// 500 shapes spread over the picture, as the page writes them (the second payload version).
function placedShapes() {
  const records = [];
  const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');
  let n = 0;
  const at = () => {
    n += 1;
    return [(n * 733) % (WIDTH - 300) + 20, (n * 389) % (HEIGHT - 300) + 40];
  };
  const add = (count, make) => {
    for (let i = 0; i < count; i++) records.push(make(...at(), i));
  };
  add(100, (x, y) => `0,${x},${y},${x + 180},${y + 120},16728128,4,`);
  add(80, (x, y) => `5,${x},${y},${x + 160},${y + 100},3246591,4,`);
  add(80, (x, y) => `6,${x},${y},${x + 200},${y + 60},3066993,3,`);
  add(80, (x, y) => `1,${x},${y},${x + 220},${y + 90},16728128,5,`);
  add(60, (x, y) => {
    const points = Array.from({ length: 24 }, (_, k) => `${x + k * 8}:${y + Math.round(20 * Math.sin(k / 3))}`).join(':');
    return `7,${x},${y - 20},${x + 184},${y + 20},10639871,4,,p=${points}`;
  });
  add(40, (x, y, i) => `2,${x},${y},${x},${y},16728128,2,${b64('标注文字 ' + i)},s=28,t=${i % 3}`);
  add(40, (x, y) => `8,${x},${y},${x},${y},16728128,2,,s=32`);
  add(10, (x, y) => `4,${x},${y},${x + 240},${y + 60},16768000,4,`);
  add(5, (x, y) => `3,${x},${y},${x + 200},${y + 120},0,10,`);
  add(5, (x, y) => `9,${x},${y},${x + 200},${y + 120},0,8,`);
  return Buffer.from(['v2', ...records].join(';'), 'utf8').toString('base64');
}

const browser = await launchBrowser();
try {
  const preset = { kept: [{ id: 1, width: WIDTH, height: HEIGHT, time: 0, shapes: placedShapes() }], current: 1 };
  const { page, context } = await openPage(browser, { viewport: { width: 1400, height: 1000 }, preset });
  await page.waitForFunction(() => window.glimtakPage.editorReady === true &&
    document.getElementById('infoText').textContent.endsWith('标注 500 个'), null, { timeout: 120000 });
  await page.keyboard.press('Control+1'); // a closer look: the canvases are shown at full size

  // The first rectangle, selected and held at its left edge with the real mouse.
  const grab = await page.evaluate(() => {
    const frame = document.getElementById('shotwrap');
    frame.scrollLeft = 0;
    frame.scrollTop = 0;
    const box = document.getElementById('overlay').getBoundingClientRect();
    return { x: box.left + 753.5 * (box.width / 3840), y: box.top + 489.5 * (box.height / 2160) };
  });
  await page.keyboard.press('v');
  await page.mouse.move(grab.x, grab.y);
  await page.mouse.down();
  await page.mouse.move(grab.x + 2, grab.y + 1);

  // One pointer move: the event handled and the canvas it drew on flushed to its pixels. The
  // clock is coarse, so each sample is the mean of a few moves.
  const PER_SAMPLE = 5;
  const moveTimes = await page.evaluate(([count, perSample, start]) => {
    const live = document.getElementById('live');
    const flush = live.getContext('2d');
    const times = [];
    let n = 0;
    for (let i = 0; i < count; i++) {
      const t0 = performance.now();
      for (let k = 0; k < perSample; k++, n++) {
        live.dispatchEvent(new PointerEvent('pointermove', {
          bubbles: true, pointerId: 1, clientX: start.x + 3 + (n % 50) * 2, clientY: start.y + 2 + (n % 30), buttons: 1,
        }));
        flush.getImageData(0, 0, 1, 1);
      }
      times.push((performance.now() - t0) / perSample);
    }
    return times;
  }, [moves, PER_SAMPLE, grab]);
  await page.mouse.up();
  // The drag really moved the rectangle (its left edge was at 753).
  const moved = await page.evaluate(() => atob(window.__fake.kept[0].shapes).split(';')[1]);
  if (moved.startsWith('0,753,')) throw new Error(`the rectangle was not dragged: ${moved}`);

  // An undo of a move: the whole layer of placed shapes drawn again, flushed.
  const undoTimes = await page.evaluate((count) => {
    const layer = document.getElementById('overlay').getContext('2d');
    const key = (init) => document.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
    const times = [];
    for (let i = 0; i < count; i++) {
      key({ key: 'ArrowRight' });
      const t0 = performance.now();
      key({ key: 'z', code: 'KeyZ', ctrlKey: true });
      layer.getImageData(0, 0, 1, 1);
      times.push(performance.now() - t0);
    }
    return times;
  }, undos);

  console.log(`editor page, ${WIDTH} x ${HEIGHT} picture, 500 shapes, shown at 100 %`);
  console.log(`  pointer move while dragging a shape: ${figures(moveTimes)}`);
  console.log(`  redraw after undo:                   ${figures(undoTimes)}`);
  await context.close();
} finally {
  await browser.close();
}
