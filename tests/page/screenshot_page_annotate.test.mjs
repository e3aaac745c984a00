// Drawing annotations on the screenshot page with the mouse and the keyboard: every tool, the
// shapes kept and their points in the picture's own pixels, the payload sent to the engine, the
// canvas preview of each kind, the text pop-up, the tool keys, and the canvas filling its place.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, openPage, decodeShapes } from './screenshot_fake_engine.mjs';
import {
  canvasGeometry, drag, info, payload, placeText, screen, withCapture as withCaptureIn,
} from './editor_support.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const withCapture = (...args) => withCaptureIn(browser, ...args);

test('each tool drawn with the mouse travels in the payload in the picture\'s own pixels', async () => {
  // A 3840 x 2160 capture is shown whole, scaled down to fit.
  await withCapture(3840, 2160, async (page, g) => {
    assert.deepEqual([g.pixelsW, g.pixelsH], [3840, 2160]);
    assert.ok(g.width < 1000, `the picture is scaled down on screen (${g.width})`);
    const cases = [
      { key: '1', from: [300, 240], to: [1200, 900], want: { type: 0, color: 0xFF4040, stroke: 4 } },
      { key: 'a', from: [1500, 1200], to: [2700, 1200], want: { type: 1, color: 0xFF4040, stroke: 4 } },
      { key: '4', from: [3000, 1800], to: [3600, 2100], want: { type: 3, stroke: 10 } },
      { key: 'h', from: [3600, 600], to: [3000, 150], want: { type: 4, color: 0xFFDC00 } },
      { key: 'e', from: [300, 1400], to: [900, 1900], want: { type: 5, color: 0xFF4040, stroke: 4 } },
      { key: 'l', from: [1200, 1500], to: [2000, 1500], want: { type: 6, color: 0xFF4040, stroke: 4 } },
      { key: 'b', from: [2200, 300], to: [2800, 700], want: { type: 9, stroke: 8 } },
      { key: 'p', from: [1000, 1900], to: [1800, 2000], want: { type: 7, color: 0xFF4040, stroke: 4 } },
    ];
    // One screen pixel covers this many picture pixels.
    const slack = Math.ceil(g.pixelsW / g.width) + 1;
    const near = (actual, expected) => expected.every((v, i) => Math.abs(actual[i] - v) <= slack);
    for (const c of cases) {
      await page.keyboard.press(c.key);
      await drag(page, g, c.from, c.to);
    }
    await page.keyboard.press('t');
    await placeText(page, g, [1800, 300], '中文标注 ✓ ok');
    await page.keyboard.press('n');
    const stepAt = screen(g, 3200, 1200);
    await page.mouse.click(stepAt.x, stepAt.y);
    assert.equal(await info(page), '图像 3840 × 2160 · 标注 10 个');

    const shapes = await payload(page);
    assert.equal(shapes.length, 10);
    assert.ok(shapes.every((s) => s.v2), 'the page writes the second version');
    cases.forEach((c, i) => {
      const s = shapes[i];
      assert.ok(near([s.x1, s.y1, s.x2, s.y2], [...c.from, ...c.to]) || c.want.type === 7, `${c.key}: ${[s.x1, s.y1, s.x2, s.y2]}`);
      for (const [k, v] of Object.entries(c.want)) assert.equal(s[k], v, `${c.key} ${k}`);
    });
    // Lines stay exactly level.
    assert.equal(shapes[1].y1, shapes[1].y2);
    assert.equal(shapes[5].y1, shapes[5].y2);
    // The pen keeps its smoothed points; its corners are their bounds, and it ends where the
    // pointer let go.
    const pen = shapes[7];
    assert.ok(pen.points.length >= 3, `${pen.points.length} points`);
    assert.ok(near([pen.points[0].x, pen.points[0].y], [1000, 1900]), 'starts where pressed');
    assert.ok(near([pen.points.at(-1).x, pen.points.at(-1).y], [1800, 2000]), 'ends where let go');
    assert.deepEqual([pen.x1, pen.y1, pen.x2, pen.y2], [
      Math.min(...pen.points.map((p) => p.x)), Math.min(...pen.points.map((p) => p.y)),
      Math.max(...pen.points.map((p) => p.x)), Math.max(...pen.points.map((p) => p.y))]);
    // Text: its baseline's left end where clicked, size and style travel with it.
    const text = shapes[8];
    assert.deepEqual([text.type, text.text, text.size, text.textStyle, text.color], [2, '中文标注 ✓ ok', 24, 0, 0xFF4040]);
    assert.ok(near([text.x1, text.y1], [1800, 300]));
    const step = shapes[9];
    assert.deepEqual([step.type, step.size, step.color], [8, 28, 0xFF4040]);
    assert.ok(near([step.x1, step.y1], [3200, 1200]));
  }, { width: 1000, height: 760 });
});

test('lines and arrows are kept by their length; other shapes need 4 pixels both ways', async () => {
  const cases = [
    { tool: 1, from: [100, 100], to: [300, 100], kept: true, what: 'level arrow' },
    { tool: 1, from: [100, 100], to: [100, 300], kept: true, what: 'upright arrow' },
    { tool: 1, from: [100, 100], to: [104, 100], kept: true, what: 'arrow of 4 pixels' },
    { tool: 1, from: [100, 100], to: [102, 101], kept: false, what: 'arrow of 2 pixels' },
    { tool: 6, from: [100, 100], to: [100, 104], kept: true, what: 'line of 4 pixels' },
    { tool: 6, from: [100, 100], to: [103, 100], kept: false, what: 'line of 3 pixels' },
    { tool: 0, from: [100, 100], to: [300, 102], kept: false, what: 'flat rectangle' },
    { tool: 0, from: [300, 300], to: [100, 100], kept: true, what: 'rectangle drawn backwards' },
    { tool: 5, from: [100, 100], to: [300, 102], kept: false, what: 'flat ellipse' },
    { tool: 3, from: [100, 100], to: [102, 300], kept: false, what: 'thin mosaic' },
    { tool: 9, from: [100, 100], to: [102, 300], kept: false, what: 'thin blur' },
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

// The placed shapes' layer, read back: RGBA at picture pixels.
async function layerPixels(page, points) {
  return page.evaluate((pts) => {
    const canvas = document.getElementById('overlay');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = {};
    for (const [name, [x, y]] of Object.entries(pts)) out[name] = Array.from(data.slice((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 4));
    return out;
  }, points);
}

test('the canvas previews each kind where it was drawn, mosaic and blur from the picture', async () => {
  await withCapture(800, 500, async (page, g) => {
    await drag(page, g, [50, 50], [250, 150]); // rectangle, width 4
    await page.keyboard.press('2');
    await drag(page, g, [50, 300], [350, 300]); // arrow
    await page.keyboard.press('3');
    await placeText(page, g, [450, 70], '截图ABC');
    await page.keyboard.press('4');
    await drag(page, g, [450, 200], [600, 300]); // mosaic, cells of 10
    await page.keyboard.press('5');
    await drag(page, g, [620, 350], [780, 450]); // highlight
    await page.keyboard.press('e');
    await drag(page, g, [50, 350], [250, 450]); // ellipse
    await page.keyboard.press('n');
    const step = screen(g, 400, 420);
    await page.mouse.click(step.x, step.y);
    await page.keyboard.press('b');
    await drag(page, g, [620, 50], [780, 150]); // blur
    await page.keyboard.press('Escape');

    const px = await layerPixels(page, {
      rectEdge: [150, 50], rectInside: [150, 100], shaft: [200, 300], headWing: [338, 303], beyondTip: [360, 300],
      mosaicA: [452, 202], mosaicB: [458, 208], mosaicNext: [462, 202], highlight: [700, 400], ellipseTop: [150, 350],
      ellipseCentre: [150, 400], stepRim: [400, 407], blur: [700, 100], empty: [10, 480],
    });
    const red = [255, 64, 64, 255];
    assert.deepEqual(px.rectEdge, red);
    assert.deepEqual(px.rectInside, [0, 0, 0, 0]);
    assert.deepEqual(px.shaft, red);
    assert.deepEqual(px.headWing, red, 'the arrow\'s head is filled');
    assert.equal(px.beyondTip[3], 0);
    assert.deepEqual(px.ellipseTop, red);
    assert.deepEqual(px.ellipseCentre, [0, 0, 0, 0]);
    assert.deepEqual(px.stepRim, red);
    // Mosaic: opaque cells of the picture's own colours, one colour per cell.
    assert.equal(px.mosaicA[3], 255);
    assert.deepEqual(px.mosaicA, px.mosaicB, 'one cell, one colour');
    assert.notDeepEqual(px.mosaicA, px.mosaicNext, 'the next cell has its own average');
    assert.ok(px.mosaicA[2] === 90, `the picture's blue channel (${px.mosaicA})`);
    // Highlight: yellow at 64/255 over the picture.
    assert.equal(px.highlight[3], 255);
    assert.equal(px.blur[3], 255, 'blur is opaque, made of the picture');
    assert.deepEqual(px.empty, [0, 0, 0, 0]);

    const textPixels = await page.evaluate(() => {
      const canvas = document.getElementById('overlay');
      const data = canvas.getContext('2d').getImageData(450, 40, 120, 40).data;
      let n = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 128) n++;
      return n;
    });
    assert.ok(textPixels > 60, `text drawn (${textPixels} pixels)`);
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

const toolOn = (page) => page.$$eval('#toolSeg button.on', (bs) => bs.map((b) => b.dataset.tool));

test('every tool has a key shown in its title; fields keep typed keys, used lists and boxes do not', async () => {
  await withCapture(800, 500, async (page) => {
    const keys = [['2', 1], ['5', 4], ['1', 0], ['4', 3], ['3', 2], ['v', -1], ['r', 0], ['a', 1], ['t', 2], ['m', 3],
      ['h', 4], ['e', 5], ['l', 6], ['p', 7], ['n', 8], ['b', 9], ['c', 10]];
    for (const [key, type] of keys) {
      await page.keyboard.press(key);
      assert.deepEqual(await toolOn(page), [String(type)], key);
      const title = await page.getAttribute(`#toolSeg button[data-tool="${type}"]`, 'title');
      assert.ok(title.includes(key.toUpperCase()), `${key} in "${title}"`);
    }
    await page.keyboard.press('1');

    // In a text field the keys are the field's own.
    await page.click('#template');
    await page.keyboard.press('End');
    await page.keyboard.press('2');
    assert.deepEqual(await toolOn(page), ['0']);
    assert.equal(await page.inputValue('#template'), 'Snap_%Y%m%d_%H%M%S2');
    await page.keyboard.press('Backspace');

    // A list picked with the mouse lets the keys go: 2 then picks the arrow, and the delay
    // stays what the mouse chose.
    const box = await page.locator('#delay').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.selectOption('#delay', '5');
    await page.keyboard.press('2');
    assert.equal(await page.inputValue('#delay'), '5');
    assert.deepEqual(await toolOn(page), ['1']);
    // The same for a check box and a button used with the mouse.
    await page.click('#cursor');
    await page.keyboard.press('e');
    assert.deepEqual(await toolOn(page), ['5']);
    assert.equal(await page.isChecked('#cursor'), true);
    await page.click('#modeSeg button[data-v="0"]');
    await page.keyboard.press(' ');
    await page.keyboard.press('l');
    assert.deepEqual(await toolOn(page), ['6']);
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'nothing keeps the focus');

    // A list reached with the keyboard keeps its keys; a check box keeps Space and lets the
    // tool keys through.
    await page.focus('#delay');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await toolOn(page), ['6']);
    await page.focus('#cursor');
    await page.keyboard.press('2');
    assert.deepEqual(await toolOn(page), ['1']);
    await page.keyboard.press(' ');
    assert.equal(await page.isChecked('#cursor'), false);

    // A dialog over the page has the keys: tool keys do nothing, Escape closes it.
    await page.click('#hotText');
    await page.waitForSelector('.toolui-mask.show');
    await page.keyboard.press('e');
    assert.deepEqual(await toolOn(page), ['1']);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.toolui-mask.show'));
  });
});

test('undo, redo and clear: by keys and buttons, each step back and forth', async () => {
  await withCapture(800, 500, async (page, g) => {
    await page.keyboard.press('1');
    await drag(page, g, [10, 10], [100, 100]);
    await drag(page, g, [200, 10], [300, 100]);
    await drag(page, g, [400, 10], [500, 100]);
    assert.equal(await info(page), '图像 800 × 500 · 标注 3 个');
    const xs = async () => (await payload(page)).map((s) => s.x1);

    await page.click('#template');
    await page.keyboard.press('Control+Z'); // the field's own undo
    assert.equal(await info(page), '图像 800 × 500 · 标注 3 个');
    const spot = screen(g, 5, 480);
    await page.mouse.click(spot.x, spot.y); // a click too short to keep
    const steps = [
      ['Control+Z', [10, 200]], ['#bUndo', [10]], ['Control+Y', [10, 200]], ['Control+Shift+Z', [10, 200, 400]],
      ['Control+Z', [10, 200]], ['#bRedo', [10, 200, 400]],
    ];
    for (const [input, want] of steps) {
      if (input.startsWith('#')) await page.click(input);
      else await page.keyboard.press(input);
      assert.deepEqual(await xs(), want, input);
    }
    assert.equal(await page.isDisabled('#bRedo'), true, 'nothing left to redo');

    await page.click('#bClearAnnot');
    assert.deepEqual(await xs(), []);
    assert.equal(await page.evaluate(() => {
      const c = document.getElementById('overlay');
      return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some((v) => v !== 0);
    }), false, 'the canvas is empty again');
    // A clear is undone like any other step: the shapes it took come back, drawn again.
    await page.keyboard.press('Control+Z');
    assert.deepEqual(await xs(), [10, 200, 400]);
    assert.equal(await page.evaluate(() => {
      const c = document.getElementById('overlay');
      return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some((v) => v !== 0);
    }), true, 'the canvas shows the shapes again');
    await page.keyboard.press('Control+Y');
    assert.deepEqual(await xs(), []);
    // A new step after an undo ends the redo.
    await page.keyboard.press('Control+Z');
    await page.keyboard.press('Control+Z');
    await drag(page, g, [600, 10], [700, 100]);
    assert.deepEqual(await xs(), [10, 200, 600]);
    assert.equal(await page.isDisabled('#bRedo'), true);
    await page.keyboard.press('Control+Z');
    await page.keyboard.press('Control+Z');
    await page.keyboard.press('Control+Z');
    await page.keyboard.press('Control+Z');
    assert.deepEqual(await xs(), []);
    assert.equal(await page.isDisabled('#bUndo'), true);

    const titles = await page.evaluate(() => ['bSave', 'bCopy', 'bUndo', 'bRedo', 'bShot'].map((id) => document.getElementById(id).title));
    assert.deepEqual(titles, ['保存图片（Ctrl+S）', '复制到剪贴板（Ctrl+Shift+C）', '撤销（Ctrl+Z）', '重做（Ctrl+Y）', '立即截图（Ctrl+Alt+S）']);
  });
});

test('the canvas fills its place, fits the picture and follows the window', async () => {
  await withCapture(1600, 1000, async (page) => {
    const areas = [];
    for (const size of [{ width: 900, height: 700 }, { width: 1180, height: 820 }, { width: 1600, height: 1000 }]) {
      await page.setViewportSize(size);
      await page.waitForFunction(() => {
        const a = document.getElementById('shotImg').getBoundingClientRect();
        const b = document.getElementById('overlay').getBoundingClientRect();
        const frame = document.getElementById('shotwrap').getBoundingClientRect();
        const fitsWidth = Math.abs(b.width - (frame.width - 16)) < 2 && b.height <= frame.height - 15;
        const fitsHeight = Math.abs(b.height - (frame.height - 16)) < 2 && b.width <= frame.width - 15;
        return Math.abs(a.left - b.left) < 1 && Math.abs(a.top - b.top) < 1 &&
          Math.abs(a.width - b.width) < 1 && Math.abs(a.height - b.height) < 1 && (fitsWidth || fitsHeight);
      }, null, { timeout: 5000 });
      const g = await canvasGeometry(page);
      assert.deepEqual([g.pixelsW, g.pixelsH], [1600, 1000]);
      // The picture's area takes what the controls leave of the window: the card reaches the
      // bottom of the page, nothing scrolls, and the area grows with the window.
      const layout = await page.evaluate(() => {
        const main = document.querySelector('main');
        const card = document.querySelector('.card.shot').getBoundingClientRect();
        const padding = parseFloat(getComputedStyle(main).paddingBottom);
        return {
          scrolls: main.scrollHeight > main.clientHeight + 1,
          gap: main.getBoundingClientRect().bottom - padding - card.bottom,
          area: document.getElementById('shotArea').getBoundingClientRect().height,
        };
      });
      assert.equal(layout.scrolls, false, `${size.width} x ${size.height}`);
      assert.ok(Math.abs(layout.gap) <= 2, `the card ends ${layout.gap} px above the page's end`);
      areas.push(layout.area);
    }
    assert.ok(areas[0] >= 200 && areas[1] - areas[0] >= 100 && areas[2] - areas[1] >= 170, `areas ${areas}`);
  });
});

test('at the smallest window every control can be reached and used', async () => {
  await withCapture(1920, 1080, async (page) => {
    const ids = await page.evaluate(() => Array.from(document.querySelectorAll('main button, main select, main input'))
      .filter((e) => e.getClientRects().length > 0 && !e.closest('#recentStrip'))
      .map((e) => e.id ? '#' + e.id : e.dataset.tool !== undefined ? `[data-tool="${e.dataset.tool}"]`
        : e.dataset.color !== undefined ? `[data-color="${e.dataset.color}"]` : e.dataset.w !== undefined ? `[data-w="${e.dataset.w}"]`
          : `#modeSeg [data-v="${e.dataset.v}"]`));
    assert.ok(ids.length > 40, `${ids.length} controls`);
    for (const selector of ids) {
      const reachable = await page.evaluate((sel) => {
        // Scrolled only the way a user can: the page's own scroll bar.
        const element = document.querySelector(sel);
        const main = document.querySelector('main');
        const view = main.getBoundingClientRect();
        main.scrollTop += element.getBoundingClientRect().top - view.top - view.height / 2;
        const box = element.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return box.width > 0 && box.height > 0 && box.left >= 0 && box.right <= innerWidth + 1 &&
          box.top >= view.top && box.bottom <= view.bottom &&
          (hit === element || element.contains(hit) || (hit && hit.closest('label') === element.closest('label')));
      }, selector);
      assert.ok(reachable, selector);
    }
  }, { width: 720, height: 520 });
});
