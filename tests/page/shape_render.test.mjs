// The page's shape renderer (web/shape_render.js) and picture loader (web/picture_pixels.js) in
// headless Chromium: what each kind covers against the box the editor selects and hits it by,
// the filled arrowhead, step numbering, the contrast colour, the crop's output, that effect
// shapes are computed once and not on every redraw, and that a picture from another origin
// that allows the page stays readable.

import assert from 'node:assert/strict';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, makePng, root } from './screenshot_fake_engine.mjs';

const modules = ['shape_payload.js', 'picture_pixels.js', 'shape_render.js'].map((name) => path.join(root, 'web', name));

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

async function withPage(body, html = '<!doctype html><body></body>') {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  try {
    await page.setContent(html);
    for (const file of modules) await page.addScriptTag({ path: file });
    // A picture with detail everywhere, for the effect shapes.
    await page.evaluate(() => {
      const width = 640, height = 400;
      const data = new ImageData(width, height);
      for (let i = 0, y = 0; y < height; y++) {
        for (let x = 0; x < width; x++, i += 4) {
          data.data[i] = (x * 7 + y * 3) & 255;
          data.data[i + 1] = (x * y) & 255;
          data.data[i + 2] = ((x ^ y) * 5) & 255;
          data.data[i + 3] = 255;
        }
      }
      window.testPicture = window.glimtakPage.picture.fromImageData(data);
    });
    await body(page);
    assert.deepEqual(errors, [], 'no script errors');
  } finally {
    await context.close();
  }
}

describe('what a shape draws', () => {
  const RED = 0xff4040;
  const kinds = [
    ['rectangle', { type: 0, x1: 40, y1: 30, x2: 200, y2: 120, color: RED, stroke: 7 }, true],
    ['rectangle drawn backwards', { type: 0, x1: 200, y1: 120, x2: 40, y2: 30, color: RED, stroke: 2 }, true],
    ['ellipse', { type: 5, x1: 40, y1: 30, x2: 300, y2: 220, color: RED, stroke: 9 }, true],
    ['line', { type: 6, x1: 300, y1: 40, x2: 60, y2: 260, color: RED, stroke: 11 }, true],
    ['thin arrow', { type: 1, x1: 60, y1: 300, x2: 400, y2: 80, color: RED, stroke: 1 }, true],
    ['thick arrow', { type: 1, x1: 400, y1: 300, x2: 80, y2: 250, color: RED, stroke: 20 }, true],
    ['pen', { type: 7, x1: 50, y1: 50, x2: 300, y2: 200, color: RED, stroke: 13, points: [{ x: 50, y: 200 }, { x: 120, y: 50 }, { x: 300, y: 120 }] }, true],
    ['pen dot', { type: 7, x1: 100, y1: 100, x2: 100, y2: 100, color: RED, stroke: 15, points: [{ x: 100, y: 100 }] }, true],
    ['step', { type: 8, x1: 200, y1: 150, x2: 200, y2: 150, color: RED, stroke: 1, size: 60 }, true],
    ['plain text', { type: 2, x1: 50, y1: 200, x2: 50, y2: 200, color: RED, stroke: 1, text: 'Glimtak 截图 gy', size: 48, textStyle: 0 }, false],
    ['outlined text', { type: 2, x1: 50, y1: 200, x2: 50, y2: 200, color: RED, stroke: 1, text: 'Glimtak 截图 gy', size: 48, textStyle: 1 }, false],
    ['labelled text', { type: 2, x1: 50, y1: 200, x2: 50, y2: 200, color: RED, stroke: 1, text: 'Glimtak 截图 gy', size: 48, textStyle: 2 }, true],
    ['mosaic', { type: 3, x1: 33, y1: 44, x2: 250, y2: 199, color: 0, stroke: 12 }, true],
    ['highlight', { type: 4, x1: 33, y1: 44, x2: 250, y2: 199, color: 0xffdc00, stroke: 1 }, true],
    ['blur', { type: 9, x1: 33, y1: 44, x2: 250, y2: 199, color: 0, stroke: 6 }, true],
  ];

  test('everything each kind draws lies in its box, and geometric boxes are tight', async () => {
    await withPage(async (page) => {
      const results = await page.evaluate((list) => list.map(([name, shape]) => {
        const { shapes, picture } = window.glimtakPage;
        const canvas = picture.makeCanvas(640, 400);
        const ctx = canvas.getContext('2d');
        shapes.drawOne(ctx, shape, 1, window.testPicture);
        const { data } = ctx.getImageData(0, 0, 640, 400);
        const ink = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
        for (let y = 0; y < 400; y++) {
          for (let x = 0; x < 640; x++) {
            if (!data[(y * 640 + x) * 4 + 3]) continue;
            ink.left = Math.min(ink.left, x);
            ink.top = Math.min(ink.top, y);
            ink.right = Math.max(ink.right, x + 1);
            ink.bottom = Math.max(ink.bottom, y + 1);
          }
        }
        return { name, ink, box: shapes.bounds(shape) };
      }), kinds);
      for (const [index, { name, ink, box }] of results.entries()) {
        assert.ok(Number.isFinite(ink.left), `${name} drew something`);
        assert.ok(ink.left >= box.left && ink.top >= box.top && ink.right <= box.right && ink.bottom <= box.bottom,
          `${name}: drawn ${JSON.stringify(ink)} inside ${JSON.stringify(box)}`);
        if (kinds[index][2]) {
          for (const side of ['left', 'top', 'right', 'bottom']) {
            assert.ok(Math.abs(ink[side] - box[side]) <= 2, `${name}: ${side} of ${JSON.stringify(box)} against ${JSON.stringify(ink)}`);
          }
        }
      }
    });
  });

  test("an arrow's head is a filled triangle at the tip, and its shaft is as wide as its pen", async () => {
    await withPage(async (page) => {
      const alpha = await page.evaluate(() => {
        const { shapes, picture } = window.glimtakPage;
        const canvas = picture.makeCanvas(400, 200);
        const ctx = canvas.getContext('2d');
        // Left to right along y = 50.5 (a pixel row's centre): the head is 10 px long for a
        // 1 px pen (its minimum), 48 px for a 12 px pen.
        shapes.drawOne(ctx, { type: 1, x1: 20, y1: 50, x2: 220, y2: 50, color: 0xff0000, stroke: 1 }, 0);
        shapes.drawOne(ctx, { type: 1, x1: 20, y1: 150, x2: 300, y2: 150, color: 0xff0000, stroke: 12 }, 0);
        const at = (x, y) => ctx.getImageData(x, y, 1, 1).data[3];
        return {
          thinHeadCentre: at(214, 49), thinHeadCentreBelow: at(214, 51),
          thinHeadBack: [at(211, 47), at(209, 47)],
          thinBeyondTip: at(222, 50),
          thickShaftEdge: [at(150, 144), at(150, 155)], thickBeyondShaft: [at(150, 142), at(150, 157)],
          thickHeadBack: [at(258, 134), at(258, 165)],
        };
      });
      assert.equal(alpha.thinHeadCentre, 255, 'inside the head, off the shaft, above');
      assert.equal(alpha.thinHeadCentreBelow, 255, 'inside the head, off the shaft, below');
      assert.equal(alpha.thinBeyondTip, 0, 'nothing beyond the tip');
      assert.deepEqual(alpha.thinHeadBack, [255, 0], 'the head ends 10 px from the tip');
      assert.deepEqual(alpha.thickShaftEdge, [255, 255], 'the shaft covers its 12 px');
      assert.deepEqual(alpha.thickBeyondShaft, [0, 0], 'and no more');
      assert.deepEqual(alpha.thickHeadBack, [255, 255], 'the head is wide near its back');
    });
  });

  test('a zero-length arrow, an empty rectangle and an empty text draw nothing', async () => {
    await withPage(async (page) => {
      const painted = await page.evaluate(() => {
        const { shapes, picture } = window.glimtakPage;
        const canvas = picture.makeCanvas(100, 100);
        const ctx = canvas.getContext('2d');
        shapes.draw(ctx, [
          { type: 1, x1: 50, y1: 50, x2: 50, y2: 50, color: 0xff0000, stroke: 9 },
          { type: 0, x1: 10, y1: 10, x2: 10, y2: 90, color: 0xff0000, stroke: 9 },
          { type: 2, x1: 10, y1: 50, x2: 10, y2: 50, color: 0xff0000, stroke: 1, text: '', size: 40, textStyle: 2 },
          { type: 10, x1: 0, y1: 0, x2: 100, y2: 100, color: 0xff0000, stroke: 9 },
          { type: 77, x1: 0, y1: 0, x2: 100, y2: 100, color: 0xff0000, stroke: 9 },
        ], window.testPicture);
        return ctx.getImageData(0, 0, 100, 100).data.some((v) => v !== 0);
      });
      assert.equal(painted, false);
    });
  });
});

describe('helpers the editor uses', () => {
  test('steps are numbered by their place among the steps', async () => {
    await withPage(async (page) => {
      const numbers = await page.evaluate(() => {
        const { stepNumbers } = window.glimtakPage.shapes;
        const step = { type: 8 }, other = { type: 0 };
        return [stepNumbers([step, other, step, step]), stepNumbers([other, step, step]), stepNumbers([])];
      });
      assert.deepEqual(numbers, [[1, 0, 2, 3], [0, 1, 2], []]);
    });
  });

  test('the contrast colour is black on light colours and white on dark ones', async () => {
    await withPage(async (page) => {
      const cases = [[0xffdc00, 0], [0x2060ff, 0xffffff], [0x808080, 0], [0x7f7f7f, 0xffffff], [0xffffff, 0], [0, 0xffffff], [0xff0000, 0xffffff], [0x00ff00, 0]];
      const got = await page.evaluate((list) => list.map(([c]) => window.glimtakPage.shapes.contrastColor(c)), cases);
      assert.deepEqual(got, cases.map(([, expected]) => expected));
    });
  });

  test('the output is the last crop that keeps part of the picture', async () => {
    await withPage(async (page) => {
      const got = await page.evaluate(() => {
        const { outputRect } = window.glimtakPage.shapes;
        const size = { width: 640, height: 400 };
        const crop = (x1, y1, x2, y2) => ({ type: 10, x1, y1, x2, y2 });
        return [
          outputRect([], size),
          outputRect([crop(10, 20, 30, 40), { type: 0, x1: 1, y1: 1, x2: 5, y2: 5 }], size),
          outputRect([crop(10, 20, 30, 40), crop(600, 390, -5, 300)], size),
          outputRect([crop(10, 20, 30, 40), crop(700, 500, 900, 600)], size),
        ];
      });
      assert.deepEqual(got, [
        { left: 0, top: 0, right: 640, bottom: 400 },
        { left: 10, top: 20, right: 30, bottom: 40 },
        { left: 0, top: 300, right: 600, bottom: 390 },
        { left: 10, top: 20, right: 30, bottom: 40 },
      ]);
    });
  });
});

describe('effect shapes', () => {
  test('are computed once per shape, again only when their area or parameter changes', async () => {
    await withPage(async (page) => {
      const reads = await page.evaluate(() => {
        const { shapes, picture } = window.glimtakPage;
        const pic = window.testPicture;
        let reads = 0;
        const pixels = pic.pixels;
        pic.pixels = () => {
          reads++;
          return pixels();
        };
        const list = [];
        for (let i = 0; i < 500; i++) {
          const x = (i * 37) % 560, y = (i * 53) % 330;
          list.push({ type: 3 + (i % 2) * 6, x1: x, y1: y, x2: x + 40 + (i % 7), y2: y + 30, color: 0, stroke: 4 + (i % 5) });
        }
        const ctx = picture.makeCanvas(640, 400).getContext('2d');
        const counts = [];
        shapes.draw(ctx, list, pic);
        counts.push(reads);
        shapes.draw(ctx, list, pic);
        counts.push(reads);
        list[7] = { ...list[7], x1: list[7].x1 + 1 };
        shapes.draw(ctx, list, pic);
        counts.push(reads);
        list[8] = { ...list[8], stroke: list[8].stroke + 1 };
        shapes.draw(ctx, list, pic);
        counts.push(reads);
        return counts;
      });
      assert.deepEqual(reads, [500, 500, 501, 502]);
    });
  });

  test('cover exactly their area clipped to the picture and leave it opaque', async () => {
    await withPage(async (page) => {
      const got = await page.evaluate(() => {
        const { shapes, picture } = window.glimtakPage;
        const canvas = picture.makeCanvas(640, 400);
        const ctx = canvas.getContext('2d');
        shapes.draw(ctx, [{ type: 9, x1: 600, y1: -30, x2: 700, y2: 50, color: 0, stroke: 20 }], window.testPicture);
        const { data } = ctx.getImageData(0, 0, 640, 400);
        let inside = 0, outside = 0;
        for (let y = 0; y < 400; y++) {
          for (let x = 0; x < 640; x++) {
            const a = data[(y * 640 + x) * 4 + 3];
            if (x >= 600 && y < 50) inside += a === 255 ? 1 : 0;
            else outside += a ? 1 : 0;
          }
        }
        return { inside, outside };
      });
      assert.deepEqual(got, { inside: 40 * 50, outside: 0 });
    });
  });
});

describe('the picture from the media host', () => {
  // A page on one origin and the picture on another, as the window's page and its media host.
  let server;
  let base;
  before(async () => {
    const png = makePng(64, 32);
    server = http.createServer((request, response) => {
      const url = new URL(request.url, 'http://localhost');
      if (url.pathname === '/page.html') {
        response.writeHead(200, { 'Content-Type': 'text/html' });
        response.end('<!doctype html><body></body>');
        return;
      }
      const headers = { 'Content-Type': 'image/png' };
      const allow = url.searchParams.get('allow');
      if (allow) headers['Access-Control-Allow-Origin'] = allow;
      response.writeHead(200, headers);
      response.end(png);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${server.address().port}`;
  });
  after(() => server?.close());

  async function loadFrom(page, url) {
    return page.evaluate(async (source) => {
      try {
        const loaded = await window.glimtakPage.picture.load(source);
        const pixels = loaded.pixels();
        return { width: loaded.width, height: loaded.height, first: Array.from(pixels.data.slice(0, 4)) };
      } catch (error) {
        return { error: error.name };
      }
    }, url);
  }

  test('is read with its pixels when the host allows the page, and refused when it does not', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    try {
      // The page at localhost, the picture at 127.0.0.1: two origins.
      await page.goto(base.replace('127.0.0.1', 'localhost') + '/page.html');
      for (const file of modules) await page.addScriptTag({ path: file });
      const origin = base.replace('127.0.0.1', 'localhost');
      assert.deepEqual(await loadFrom(page, `${base}/picture.png?allow=${encodeURIComponent(origin)}`),
        { width: 64, height: 32, first: [40, 60, 90, 255] });
      const refused = await loadFrom(page, `${base}/picture.png?allow=http%3A%2F%2Fexample.invalid`);
      assert.ok(refused.error, JSON.stringify(refused));
    } finally {
      await context.close();
    }
  });
});
