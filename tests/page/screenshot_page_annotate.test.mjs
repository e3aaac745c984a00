// Drawing annotations on the screenshot page with the mouse and the keyboard: the shapes that
// are kept, their points in the preview's pixel grid, the payload sent to the engine, the canvas
// preview of each shape, the text pop-up, undo, clear and the tool keys.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, openPage, decodeShapes } from './screenshot_fake_engine.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// The default window is wide enough to show an 800 x 500 preview unscaled.
async function withCapture(width, height, body, viewport = { width: 1400, height: 1100 }) {
  const { context, page, errors } = await openPage(browser, { viewport });
  try {
    await page.evaluate(([w, h]) => {
      window.__fake.nextCapture = { ok: true, width: w, height: h };
    }, [width, height]);
    await page.click('#bShot');
    await page.waitForFunction(() => {
      const img = document.getElementById('shotImg');
      const canvas = document.getElementById('overlay');
      return document.getElementById('status').textContent === '截图完成，可标注后保存' &&
        img.complete && img.naturalWidth > 0 && !canvas.hidden && canvas.width === img.naturalWidth;
    });
    await body(page, await canvasGeometry(page));
    assert.deepEqual(errors.map(String), [], 'no script errors');
  } finally {
    await context.close();
  }
}

async function canvasGeometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('overlay');
    const box = canvas.getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height, pixelsW: canvas.width, pixelsH: canvas.height };
  });
}

// A point given in the preview's pixel grid, as a screen position on the displayed canvas.
function screen(g, px, py) {
  return { x: g.x + (px + 0.5) * (g.width / g.pixelsW), y: g.y + (py + 0.5) * (g.height / g.pixelsH) };
}

async function drag(page, g, from, to) {
  const a = screen(g, from[0], from[1]);
  const b = screen(g, to[0], to[1]);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2);
  await page.mouse.move(b.x, b.y);
  await page.mouse.up();
}

async function placeText(page, g, at, text) {
  const p = screen(g, at[0], at[1]);
  await page.mouse.click(p.x, p.y);
  await page.waitForFunction(() => !document.getElementById('textPop').hidden && document.activeElement.id === 'textInput');
  await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

async function payload(page) {
  const before = await page.evaluate(() => window.__fake.sent.length);
  await page.click('#bSave');
  await page.waitForFunction((n) => window.__fake.sent.length > n, before);
  const command = await page.evaluate(() => window.__fake.commands.filter((c) => c.tokens[1] === 'save').pop());
  return decodeShapes(command.tokens[command.tokens.indexOf('--shapes') + 1]);
}

const info = (page) => page.evaluate(() => document.getElementById('infoText').textContent);

test('each tool drawn with the mouse travels in the payload in the preview grid of a large capture', async () => {
  // A 3840 x 2160 capture has a 1400 x 788 preview, shown smaller still in this window.
  await withCapture(3840, 2160, async (page, g) => {
    assert.deepEqual([g.pixelsW, g.pixelsH], [1400, 788]);
    assert.ok(g.width < 1400, `the preview is scaled down on screen (${g.width})`);

    await drag(page, g, [100, 80], [400, 300]); // rectangle, medium stroke
    await page.click('#toolSeg button[data-tool="1"]');
    await page.selectOption('#stroke', '7');
    await drag(page, g, [500, 400], [900, 400]); // a level arrow, thick
    await page.click('#toolSeg button[data-tool="2"]');
    await page.selectOption('#stroke', '2');
    await placeText(page, g, [600, 100], '中文标注 ✓ ok');
    await page.click('#toolSeg button[data-tool="3"]');
    await drag(page, g, [1000, 600], [1300, 700]); // mosaic: always cell 10
    await page.click('#toolSeg button[data-tool="4"]');
    await drag(page, g, [1200, 200], [1000, 50]); // highlight dragged up and to the left
    assert.equal(await info(page), '图像 3840 × 2160 · 标注 5 个');

    const shapes = await payload(page);
    // Mouse positions are whole screen pixels, so a scaled point may be off by one or two.
    const near = (actual, expected) => expected.every((v, i) => Math.abs(actual[i] - v) <= 2);
    const expected = [
      { type: 0, points: [100, 80, 400, 300], color: 0xFF4040, stroke: 4, text: '' },
      { type: 1, points: [500, 400, 900, 400], color: 0xFF4040, stroke: 7, text: '' },
      { type: 2, points: [600, 100, 600, 100], color: 0xFF4040, stroke: 2, text: '中文标注 ✓ ok' },
      { type: 3, points: [1000, 600, 1300, 700], color: 0xFF4040, stroke: 10, text: '' },
      { type: 4, points: [1200, 200, 1000, 50], color: 0xFFDC00, stroke: 2, text: '' },
    ];
    assert.equal(shapes.length, expected.length);
    shapes.forEach((shape, i) => {
      const want = expected[i];
      const points = [shape.x1, shape.y1, shape.x2, shape.y2];
      assert.ok(near(points, want.points), `shape ${i}: ${points} vs ${want.points}`);
      assert.deepEqual([shape.type, shape.color, shape.stroke, shape.text, shape.fields],
        [want.type, want.color, want.stroke, want.text, 8], `shape ${i}`);
    });
    // The arrow stays exactly level; the text's two corners are one point.
    assert.equal(shapes[1].y1, shapes[1].y2);
    assert.deepEqual([shapes[2].x1, shapes[2].y1], [shapes[2].x2, shapes[2].y2]);
  }, { width: 1000, height: 760 });
});

test('an arrow is kept by its length; other shapes need 4 pixels both ways', async () => {
  const cases = [
    { tool: 1, from: [100, 100], to: [300, 100], kept: true, what: 'level arrow' },
    { tool: 1, from: [100, 100], to: [100, 300], kept: true, what: 'upright arrow' },
    { tool: 1, from: [100, 100], to: [104, 100], kept: true, what: 'arrow of 4 pixels' },
    { tool: 1, from: [100, 100], to: [102, 101], kept: false, what: 'arrow of 2 pixels' },
    { tool: 0, from: [100, 100], to: [300, 102], kept: false, what: 'flat rectangle' },
    { tool: 0, from: [300, 300], to: [100, 100], kept: true, what: 'rectangle drawn backwards' },
    { tool: 3, from: [100, 100], to: [102, 300], kept: false, what: 'thin mosaic' },
    { tool: 4, from: [100, 100], to: [300, 103], kept: false, what: 'thin highlight' },
    { tool: 4, from: [100, 100], to: [104, 104], kept: true, what: 'highlight of 4 x 4' },
  ];
  await withCapture(800, 500, async (page, g) => {
    assert.equal(g.width, g.pixelsW, 'shown unscaled');
    for (const c of cases) {
      await page.click('#bClearAnnot');
      await page.click(`#toolSeg button[data-tool="${c.tool}"]`);
      await drag(page, g, c.from, c.to);
      const shapes = await payload(page);
      assert.equal(shapes.length, c.kept ? 1 : 0, c.what);
      if (c.kept) assert.deepEqual([shapes[0].x1, shapes[0].y1, shapes[0].x2, shapes[0].y2], [...c.from, ...c.to], c.what);
    }
  });
});

test('the canvas previews each shape where it was drawn', async () => {
  await withCapture(800, 500, async (page, g) => {
    await drag(page, g, [50, 50], [250, 150]); // rectangle, stroke 4
    await page.keyboard.press('2');
    await drag(page, g, [50, 300], [350, 300]); // arrow
    await page.keyboard.press('3');
    await placeText(page, g, [450, 50], '截图ABC');
    await page.keyboard.press('4');
    await drag(page, g, [450, 200], [600, 300]); // mosaic
    await page.keyboard.press('5');
    await drag(page, g, [620, 350], [780, 450]); // highlight

    const pixels = await page.evaluate(() => {
      const canvas = document.getElementById('overlay');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const at = (x, y) => Array.from(data.slice((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 4));
      let textPixels = 0;
      for (let y = 50; y < 75; y++) for (let x = 450; x < 540; x++) if (at(x, y)[3] > 128) textPixels++;
      return {
        rectEdge: at(150, 50), rectInside: at(150, 100), shaft: at(200, 300), head: at(340, 300),
        beyondTip: at(360, 300), textPixels, mosaic: at(500, 250), highlight: at(700, 400), empty: at(10, 480),
      };
    });
    assert.deepEqual(pixels.rectEdge, [255, 64, 64, 255]);
    assert.deepEqual(pixels.rectInside, [0, 0, 0, 0]);
    assert.deepEqual(pixels.shaft, [255, 64, 64, 255]);
    assert.deepEqual(pixels.head, [255, 64, 64, 255]);
    assert.equal(pixels.beyondTip[3], 0);
    assert.ok(pixels.textPixels > 40, `text drawn (${pixels.textPixels} pixels)`);
    assert.ok(pixels.mosaic[3] > 100 && pixels.mosaic[3] < 180, `mosaic ${pixels.mosaic}`);
    assert.ok(Math.abs(pixels.mosaic[0] - 120) <= 2 && Math.abs(pixels.mosaic[2] - 135) <= 2, `mosaic ${pixels.mosaic}`);
    assert.ok(pixels.highlight[3] > 60 && pixels.highlight[3] < 120, `highlight ${pixels.highlight}`);
    assert.ok(Math.abs(pixels.highlight[1] - 220) <= 1 && pixels.highlight[0] === 255 && pixels.highlight[2] === 0,
      `highlight ${pixels.highlight}`);
    assert.deepEqual(pixels.empty, [0, 0, 0, 0]);
  });
});

test('the text pop-up opens by the click; Enter and OK commit, Escape and an empty text do not', async () => {
  await withCapture(800, 500, async (page, g) => {
    await page.keyboard.press('3');
    const click = screen(g, 200, 150);
    await page.mouse.click(click.x, click.y);
    const pop = await page.evaluate(() => {
      const wrap = document.getElementById('shotwrap').getBoundingClientRect();
      const box = document.getElementById('textPop').getBoundingClientRect();
      return { left: box.left - wrap.left, top: box.top - wrap.top, wrapLeft: wrap.left, wrapTop: wrap.top, focus: document.activeElement.id };
    });
    assert.equal(pop.focus, 'textInput');
    assert.ok(Math.abs(pop.left - (click.x - pop.wrapLeft + 8)) <= 2, `left ${pop.left}`);
    assert.ok(Math.abs(pop.top - (click.y - pop.wrapTop + 8)) <= 2, `top ${pop.top}`);

    await page.keyboard.insertText('不要');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('textPop').hidden), true);
    assert.equal(await info(page), '图像 800 × 500 · 标注 0 个');

    await page.mouse.click(click.x, click.y);
    await page.keyboard.press('Enter'); // empty: nothing added
    assert.equal(await info(page), '图像 800 × 500 · 标注 0 个');

    await page.mouse.click(click.x, click.y);
    await page.keyboard.insertText('确定按钮');
    await page.click('#textOk');
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    await placeText(page, g, [300, 300], 'second');
    assert.equal(await info(page), '图像 800 × 500 · 标注 2 个');

    const shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => [s.text, s.x1, s.y1]), [['确定按钮', 200, 150], ['second', 300, 300]]);
    // A text of 256 UTF-16 units at most when the engine does not say otherwise.
    assert.equal(await page.getAttribute('#textInput', 'maxlength'), '256');
  });
});

test('keys pick tools and undo outside inputs; undo and clear edit the list', async () => {
  await withCapture(800, 500, async (page, g) => {
    for (const [key, toolIndex] of [['2', 1], ['5', 4], ['1', 0], ['4', 3], ['3', 2]]) {
      await page.keyboard.press(key);
      assert.deepEqual(await page.$$eval('#toolSeg button.on', (bs) => bs.map((b) => b.dataset.tool)), [String(toolIndex)], key);
    }
    await page.keyboard.press('1');
    await drag(page, g, [10, 10], [100, 100]);
    await drag(page, g, [200, 10], [300, 100]);
    await drag(page, g, [400, 10], [500, 100]);
    assert.equal(await info(page), '图像 800 × 500 · 标注 3 个');

    // In a text field the keys are the field's own.
    await page.click('#template');
    await page.keyboard.press('2');
    await page.keyboard.press('Control+Z');
    assert.deepEqual(await page.$$eval('#toolSeg button.on', (bs) => bs.map((b) => b.dataset.tool)), ['0']);
    assert.equal(await info(page), '图像 800 × 500 · 标注 3 个');
    const spot = screen(g, 5, 480);
    await page.mouse.click(spot.x, spot.y); // a click too short to keep
    await page.keyboard.press('Control+Z');
    assert.equal(await info(page), '图像 800 × 500 · 标注 2 个');
    await page.click('#bUndo');
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    assert.deepEqual((await payload(page)).map((s) => s.x1), [10]);

    await page.click('#bClearAnnot');
    assert.equal(await info(page), '图像 800 × 500 · 标注 0 个');
    assert.equal(await page.evaluate(() => {
      const c = document.getElementById('overlay');
      return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some((v) => v !== 0);
    }), false, 'the canvas is empty again');
    // A clear is undone like any other step: the shapes it took come back, drawn again.
    await page.keyboard.press('Control+Z');
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    assert.deepEqual((await payload(page)).map((s) => s.x1), [10]);
    assert.equal(await page.evaluate(() => {
      const c = document.getElementById('overlay');
      return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some((v) => v !== 0);
    }), true, 'the canvas shows the shape again');
    await page.click('#bUndo');
    assert.equal(await info(page), '图像 800 × 500 · 标注 0 个');
    await page.click('#bUndo'); // nothing left to undo
    assert.equal(await info(page), '图像 800 × 500 · 标注 0 个');
    // Clear, draw, then undo twice: the new shape goes first, then the cleared ones return.
    await drag(page, g, [10, 10], [100, 100]);
    await drag(page, g, [200, 10], [300, 100]);
    await page.click('#bClearAnnot');
    await drag(page, g, [400, 10], [500, 100]);
    await page.click('#bUndo');
    assert.deepEqual((await payload(page)).map((s) => s.x1), []);
    await page.click('#bUndo');
    assert.deepEqual((await payload(page)).map((s) => s.x1), [10, 200]);

    const titles = await page.evaluate(() => ['bSave', 'bCopy', 'bUndo', 'bShot'].map((id) => document.getElementById(id).title));
    assert.deepEqual(titles, ['保存图片（Ctrl+S）', '复制到剪贴板（Ctrl+Shift+C）', '撤销（Ctrl+Z）', '立即截图（Ctrl+Alt+S）']);
  });
});

test('the canvas follows the image when the window is resized', async () => {
  await withCapture(1400, 900, async (page) => {
    for (const size of [{ width: 900, height: 700 }, { width: 1600, height: 1000 }]) {
      await page.setViewportSize(size);
      await page.waitForFunction(() => {
        const a = document.getElementById('shotImg').getBoundingClientRect();
        const b = document.getElementById('overlay').getBoundingClientRect();
        return Math.abs(a.left - b.left) < 1 && Math.abs(a.top - b.top) < 1 &&
          Math.abs(a.width - b.width) < 1 && Math.abs(a.height - b.height) < 1;
      }, null, { timeout: 5000 });
      const g = await canvasGeometry(page);
      assert.deepEqual([g.pixelsW, g.pixelsH], [1400, 900]);
      assert.ok(g.height <= size.height * 0.52 + 1, `at most 52% of the window height (${g.height})`);
    }
  });
});
