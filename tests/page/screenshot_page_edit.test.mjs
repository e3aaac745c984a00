// Editing placed shapes on the screenshot page with the mouse and the keyboard: every kind
// selected, moved, resized, restyled, nudged, deleted, undone and redone; steps renumbered; crop;
// zoom and pan drawing at the right picture pixels; the style remembered per tool; the pen.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser } from './screenshot_fake_engine.mjs';
import {
  canvasGeometry, click, drag, payload, placeText, screen, withCapture as withCaptureIn,
} from './editor_support.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const withCapture = (...args) => withCaptureIn(browser, ...args);
const BLUE = 0x3D8BFF;

const shift = (s, dx, dy) => ({
  ...s, x1: s.x1 + dx, y1: s.y1 + dy, x2: s.x2 + dx, y2: s.y2 + dy,
  ...(s.points ? { points: s.points.map((p) => ({ x: p.x + dx, y: p.y + dy })) } : {}),
});
const plain = (s) => {
  const out = { type: s.type, x1: s.x1, y1: s.y1, x2: s.x2, y2: s.y2, color: s.color, stroke: s.stroke };
  if (s.size !== undefined) out.size = s.size;
  if (s.points) out.points = s.points;
  return out;
};

async function wheel(page, g, at, deltaY) {
  const p = screen(g, at[0], at[1]);
  await page.mouse.move(p.x, p.y);
  await page.mouse.wheel(0, deltaY);
}

// Each kind: how it is drawn, a point on it to grab, and a handle to drag (none for text and
// steps, which the wheel sizes), with the shape the handle should give.
const KINDS = [
  { name: 'rectangle', key: 'r', from: [100, 100], to: [200, 160], grab: [100, 130], thick: 7,
    handle: { at: [200, 160], to: [240, 190], want: (s) => ({ ...s, x2: s.x2 + 40, y2: s.y2 + 30 }) } },
  { name: 'ellipse', key: 'e', from: [300, 100], to: [400, 200], grab: [350, 100], thick: 7,
    handle: { at: [400, 150], to: [430, 170], want: (s) => ({ ...s, x2: s.x2 + 30 }) } },
  { name: 'line', key: 'l', from: [100, 300], to: [300, 300], grab: [200, 300], thick: 7,
    handle: { at: [300, 300], to: [320, 340], want: (s) => ({ ...s, x2: s.x2 + 20, y2: s.y2 + 40 }) } },
  { name: 'arrow', key: 'a', from: [100, 400], to: [300, 400], grab: [200, 400], thick: 7,
    handle: { at: [100, 400], to: [80, 380], want: (s) => ({ ...s, x1: s.x1 - 20, y1: s.y1 - 20 }) } },
  { name: 'pen', key: 'p', from: [500, 300], to: [600, 340], grab: [550, 320], thick: 7, pen: true },
  { name: 'mosaic', key: 'm', from: [500, 100], to: [600, 200], grab: [550, 150], thick: 16,
    handle: { at: [500, 200], to: [480, 220], want: (s) => ({ ...s, x1: s.x1 - 20, y2: s.y2 + 20 }) } },
  { name: 'highlight', key: 'h', from: [620, 100], to: [700, 160], grab: [660, 130], thick: 7,
    handle: { at: [660, 100], to: [660, 80], want: (s) => ({ ...s, y1: s.y1 - 20 }) } },
  { name: 'blur', key: 'b', from: [620, 200], to: [700, 260], grab: [660, 230], thick: 16,
    handle: { at: [700, 230], to: [730, 230], want: (s) => ({ ...s, x2: s.x2 + 30 }) } },
  { name: 'text', key: 't', text: [100, 250], grab: [104, 243], thick: 40, sized: true },
  { name: 'step', key: 'n', click: [450, 450], grab: [452, 452], thick: 40, sized: true },
];

test('every kind is selected, moved, resized, restyled, nudged and deleted, each step undone and redone', async () => {
  await withCapture(800, 500, async (page, g) => {
    for (const kind of KINDS) {
      await page.click('#bClearAnnot');
      await page.keyboard.press(kind.key);
      if (kind.text) await placeText(page, g, kind.text, 'Hi');
      else if (kind.click) await click(page, g, kind.click);
      else await drag(page, g, kind.from, kind.to, { steps: 8 });
      const states = [];
      const now = async () => (await payload(page)).map(plain);
      const drawn = await now();
      assert.equal(drawn.length, 1, kind.name);
      states.push(drawn);

      // Select with the select tool, then move by dragging.
      await page.keyboard.press('v');
      await drag(page, g, kind.grab, [kind.grab[0] + 30, kind.grab[1] + 20], { steps: 4 });
      let shape = shift(drawn[0], 30, 20);
      assert.deepEqual(await now(), [shape], `${kind.name} moved`);
      states.push([shape]);

      if (kind.handle) {
        const h = kind.handle;
        await drag(page, g, [h.at[0] + 30, h.at[1] + 20], [h.to[0] + 30, h.to[1] + 20], { steps: 4 });
        shape = h.want(shape);
        assert.deepEqual(await now(), [shape], `${kind.name} resized`);
        states.push([shape]);
      } else if (kind.pen) {
        // The pen's corner scales its points.
        const box = drawn[0];
        await drag(page, g, [box.x2 + 30, box.y2 + 20], [box.x2 + 80, box.y2 + 20], { steps: 4 });
        const [resized] = await now();
        assert.equal(resized.x1, shape.x1, 'pen keeps its left');
        assert.equal(resized.x2, shape.x2 + 50, 'pen grows right');
        assert.equal(resized.points.length, shape.points.length);
        shape = resized;
        states.push([shape]);
      }

      // The style bar recolours and re-sizes the selection.
      await page.click(`#palette button[data-color="${BLUE}"]`);
      shape = { ...shape, color: BLUE };
      assert.deepEqual(await now(), [shape], `${kind.name} recoloured`);
      states.push([shape]);
      // Undoing and redoing a change keeps the shape selected: the style bar still acts on it.
      await page.keyboard.press('Control+Z');
      assert.deepEqual((await now()).map((s) => s.color), [states.at(-2)[0].color], `${kind.name} colour undone`);
      await page.keyboard.press('Control+Y');
      assert.deepEqual(await now(), [shape], `${kind.name} colour redone`);
      await page.click('#widthSeg button[data-w="2"]');
      const widthKey = kind.sized ? 'size' : 'stroke';
      if (kind.pen) {
        shape = { ...shape, stroke: 7, x1: shape.x1, y1: shape.y1 };
      } else {
        shape = { ...shape, [widthKey]: kind.thick };
      }
      assert.deepEqual((await now()).map((s) => s[widthKey]), [kind.thick], `${kind.name} thick`);
      shape = (await now())[0];
      states.push([shape]);
      // The wheel over the selection: one step wider (text two sizes).
      await wheel(page, g, [20, 20], -100);
      const wider = (await now())[0];
      assert.equal(wider[widthKey], kind.thick + (kind.name === 'text' ? 2 : 1), `${kind.name} wheel`);
      shape = wider;
      states.push([shape]);

      // Arrow keys nudge by one pixel, with Shift by ten.
      await page.keyboard.press('ArrowRight');
      shape = shift(shape, 1, 0);
      assert.deepEqual(await now(), [shape], `${kind.name} nudged`);
      states.push([shape]);
      await page.keyboard.press('Shift+ArrowUp');
      shape = shift(shape, 0, -10);
      assert.deepEqual(await now(), [shape], `${kind.name} nudged by ten`);
      states.push([shape]);

      await page.keyboard.press('Delete');
      assert.deepEqual(await now(), [], `${kind.name} deleted`);
      states.push([]);

      // Back through every step, and forward again.
      for (let i = states.length - 2; i >= 0; i--) {
        await page.keyboard.press('Control+Z');
        assert.deepEqual(await now(), states[i], `${kind.name} undo to step ${i}`);
      }
      for (let i = 1; i < states.length; i++) {
        await page.keyboard.press('Control+Y');
        assert.deepEqual(await now(), states[i], `${kind.name} redo to step ${i}`);
      }
    }
  });
});

test('Ctrl+click selects with any tool; Escape deselects, and the style bar then sets the tool', async () => {
  await withCapture(800, 500, async (page, g) => {
    await page.keyboard.press('r');
    await drag(page, g, [100, 100], [200, 200]);
    await page.keyboard.press('l');
    // A plain click with the line tool on the rectangle's edge draws nothing and selects nothing.
    await click(page, g, [100, 150]);
    await page.click(`#palette button[data-color="${BLUE}"]`);
    let shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => s.color), [0xFF4040], 'no selection: the colour went to the line tool');
    await click(page, g, [100, 150], ['Control']);
    await page.click('#palette button[data-color="0"]');
    shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => s.color), [0], 'Ctrl+click selected the rectangle');
    // Dragging the selection with the line tool moves it instead of drawing.
    await drag(page, g, [100, 150], [110, 150]);
    shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => [s.type, s.x1]), [[0, 110]]);
    await page.keyboard.press('Escape');
    await page.keyboard.press('ArrowLeft'); // nothing selected: nothing moves
    await drag(page, g, [300, 300], [400, 300]);
    shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => [s.type, s.x1, s.color]), [[0, 110, 0], [6, 300, BLUE]]);
    // A click on empty picture with the select tool deselects too.
    await page.keyboard.press('v');
    await click(page, g, [300, 300]);
    await page.keyboard.press('Delete');
    await click(page, g, [600, 450]);
    await page.keyboard.press('Delete');
    assert.equal((await payload(page)).length, 1);
  });
});

// How many pixels of a step's number differ between the shapes layer and the renderer's own
// drawing of that step with a given number (the number's light pixels on the red disc; glyph
// edges may be smoothed a little differently from canvas to canvas).
async function stepLooksLike(page, at, number) {
  return page.evaluate(([x, y, n]) => {
    const layer = document.getElementById('overlay');
    const shown = layer.getContext('2d').getImageData(x - 16, y - 16, 32, 32).data;
    const scratch = document.createElement('canvas');
    scratch.width = layer.width;
    scratch.height = layer.height;
    const ctx = scratch.getContext('2d');
    window.glimtakPage.shapes.drawOne(ctx, { type: 8, x1: x, y1: y, x2: x, y2: y, color: 0xFF4040, stroke: 2, size: 28 }, n, null);
    const want = ctx.getImageData(x - 16, y - 16, 32, 32).data;
    let differ = 0;
    for (let i = 0; i < want.length; i += 4) if ((want[i + 1] > 160) !== (shown[i + 1] > 160)) differ++;
    return differ <= 3 ? 0 : differ;
  }, [at[0], at[1], number]);
}

test('steps are numbered in order and renumbered when one is deleted or comes back', async () => {
  await withCapture(800, 500, async (page, g) => {
    await page.keyboard.press('n');
    for (const x of [100, 200, 300]) await click(page, g, [x, 100]);
    assert.equal(await stepLooksLike(page, [200, 100], 2), 0, 'second step shows 2');
    assert.equal(await stepLooksLike(page, [300, 100], 3), 0, 'third step shows 3');
    assert.notEqual(await stepLooksLike(page, [300, 100], 2), 0, 'and not 2');
    await page.keyboard.press('v');
    await click(page, g, [100, 100]);
    await page.keyboard.press('Delete');
    assert.equal(await stepLooksLike(page, [200, 100], 1), 0, 'the second step is now 1');
    assert.equal(await stepLooksLike(page, [300, 100], 2), 0, 'the third step is now 2');
    await page.keyboard.press('Control+Z');
    assert.equal(await stepLooksLike(page, [300, 100], 3), 0, 'undo gives the third its 3 back');
    // Steps are not numbered by anything stored: the payload carries none.
    assert.deepEqual((await payload(page)).map((s) => [s.type, s.x1, s.size]), [[8, 100, 28], [8, 200, 28], [8, 300, 28]]);
  });
});

test('a crop shows only its area, draws at the right pixels inside it, and is undone', async () => {
  await withCapture(800, 500, async (page, g) => {
    const stageSize = () => page.evaluate(() => {
      const r = document.getElementById('stage').getBoundingClientRect();
      return [Math.round(r.width), Math.round(r.height)];
    });
    assert.deepEqual(await stageSize(), [800, 500]);
    await page.keyboard.press('c');
    await drag(page, g, [500, 350], [100, 50]); // dragged backwards
    assert.deepEqual(await stageSize(), [400, 300]);
    let shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => [s.type, s.x1, s.y1, s.x2, s.y2]), [[10, 100, 50, 500, 350]]);
    // Drawing in the cropped view still lands on the picture's own pixels.
    const cropped = await canvasGeometry(page);
    await page.keyboard.press('r');
    await drag(page, cropped, [150, 100], [250, 200]);
    shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => [s.type, s.x1, s.y1, s.x2, s.y2]).at(-1), [0, 150, 100, 250, 200]);
    const where = screen(cropped, 150, 100);
    const stage = await page.locator('#stage').boundingBox();
    assert.ok(Math.abs(where.x - (stage.x + 50.5)) < 1 && Math.abs(where.y - (stage.y + 50.5)) < 1, 'shown 50 px into the crop');
    await page.keyboard.press('Control+Z');
    await page.keyboard.press('Control+Z');
    assert.deepEqual(await stageSize(), [800, 500]);
    await page.keyboard.press('Control+Y');
    assert.deepEqual(await stageSize(), [400, 300]);
  });
});

test('zoom at 50, 100 and 400 %: the wheel keeps the point under the pointer, drawing lands on the pixels pointed at', async () => {
  await withCapture(1600, 1000, async (page) => {
    const zoomText = () => page.textContent('#zoomText');
    const fitText = await zoomText();
    assert.ok(parseInt(fitText, 10) < 100, `fits the window (${fitText})`);
    await page.keyboard.press('Control+1');
    assert.equal(await zoomText(), '100%');
    await page.keyboard.press('Control+0');
    assert.equal(await zoomText(), fitText);
    await page.click('#bActual');
    assert.equal(await zoomText(), '100%');

    const anchor = [800, 500];
    for (const [wheelSteps, label] of [[3, '50%'], [-3, '100%'], [-5, '400%']]) {
      // The pointer over the anchor pixel; Ctrl+wheel steps the zoom around it.
      let g = await canvasGeometry(page);
      const p = screen(g, anchor[0], anchor[1]);
      await page.mouse.move(p.x, p.y);
      await page.keyboard.down('Control');
      for (let i = 0; i < Math.abs(wheelSteps); i++) await page.mouse.wheel(0, Math.sign(wheelSteps) * 100);
      await page.keyboard.up('Control');
      assert.equal(await zoomText(), label);
      g = await canvasGeometry(page);
      const under = await page.evaluate(([x, y]) => {
        const box = document.getElementById('overlay').getBoundingClientRect();
        const canvas = document.getElementById('overlay');
        return [(x - box.left) * canvas.width / box.width, (y - box.top) * canvas.height / box.height];
      }, [p.x, p.y]);
      // Where the picture is larger than its frame, the pixel under the pointer stays there (a
      // smaller picture is centred instead).
      const scrolls = await page.evaluate(() => {
        const f = document.getElementById('shotwrap');
        return f.scrollWidth > f.clientWidth && f.scrollHeight > f.clientHeight;
      });
      assert.equal(scrolls, label !== '50%', label);
      if (scrolls) assert.ok(Math.abs(under[0] - anchor[0] - 0.5) < 2 && Math.abs(under[1] - anchor[1] - 0.5) < 2, `${label}: ${under}`);

      // A rectangle from the anchor: exact at 100 % and above, within the pixel pair at 50 %.
      await page.click('#bClearAnnot');
      await page.keyboard.press('r');
      const end = [anchor[0] + 24, anchor[1] + 16];
      await drag(page, g, anchor, end);
      const [shape] = await payload(page);
      const got = [shape.x1, shape.y1, shape.x2, shape.y2];
      const want = [...anchor, ...end];
      const slack = label === '50%' ? 1 : 0;
      assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= slack), `${label}: ${got} vs ${want}`);
      if (label === '400%') {
        const frame = await page.evaluate(() => {
          const f = document.getElementById('shotwrap');
          return { sw: f.scrollWidth, cw: f.clientWidth, sh: f.scrollHeight, ch: f.clientHeight };
        });
        assert.ok(frame.sw > frame.cw && frame.sh > frame.ch, 'scroll bars at 400 %');
      }
    }

    // Space and a drag pan the picture without drawing.
    await page.click('#bClearAnnot');
    const before = await page.evaluate(() => [document.getElementById('shotwrap').scrollLeft, document.getElementById('shotwrap').scrollTop]);
    const g = await canvasGeometry(page);
    await page.keyboard.down(' ');
    await drag(page, g, [anchor[0], anchor[1]], [anchor[0] - 20, anchor[1] - 10]);
    await page.keyboard.up(' ');
    const after = await page.evaluate(() => [document.getElementById('shotwrap').scrollLeft, document.getElementById('shotwrap').scrollTop]);
    assert.ok(Math.abs(after[0] - before[0] - 80) <= 2 && Math.abs(after[1] - before[1] - 40) <= 2, `${before} -> ${after}`);
    assert.equal((await payload(page)).length, 0, 'panning drew nothing');
    // The buttons step the zoom too.
    await page.click('#bZoomOut');
    assert.equal(await zoomText(), '300%');
    await page.click('#bZoomIn');
    assert.equal(await zoomText(), '400%');
    await page.click('#bFit');
    assert.equal(await zoomText(), fitText);
  }, { width: 1180, height: 820 });
});

test('each tool keeps its own colour and width, sent to the engine and taken back at start', async () => {
  let kept = '';
  await withCapture(800, 500, async (page, g) => {
    await page.keyboard.press('r');
    await page.click(`#palette button[data-color="${BLUE}"]`);
    await page.click('#widthSeg button[data-w="2"]');
    await page.keyboard.press('t');
    await page.fill('#customColor', '#123456');
    await page.click('#widthSeg button[data-w="0"]');
    await page.selectOption('#textStyle', '2');
    await page.keyboard.press('a');
    assert.equal(await page.textContent('#widthValue'), '线宽 4', 'the arrow keeps its own width');
    await drag(page, g, [100, 300], [300, 300]);
    // The wheel while drawing widens the line being drawn and the tool.
    const a = screen(g, 100, 400);
    const b = screen(g, 300, 400);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y);
    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, -100);
    await page.mouse.up();
    await page.keyboard.press('r');
    await drag(page, g, [100, 100], [200, 200]);
    await page.keyboard.press('t');
    await placeText(page, g, [400, 100], 'x');
    const shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => [s.type, s.color, s.stroke]).slice(0, 3), [[1, 0xFF4040, 4], [1, 0xFF4040, 6], [0, BLUE, 7]]);
    assert.deepEqual([shapes[3].color, shapes[3].size, shapes[3].textStyle], [0x123456, 16, 2]);
    kept = await page.evaluate(() => window.__fake.settings.toolStyles);
    const sent = await page.evaluate(() => window.__fake.sent.filter((t) => t.includes('--toolStyles')).length);
    assert.ok(sent >= 1);
  });
  assert.equal(kept, 'rect:3d8bff:7;arrow:ff4040:6;text:123456:16:2');

  // The next start takes them back; a damaged record is left out.
  await withCapture(800, 500, async (page, g) => {
    assert.equal(await page.textContent('#widthValue'), '线宽 7');
    assert.equal(await page.getAttribute(`#palette button[data-color="${BLUE}"]`, 'class'), 'on');
    await drag(page, g, [100, 100], [200, 200]);
    await page.keyboard.press('a');
    await drag(page, g, [100, 300], [300, 300]);
    await page.keyboard.press('t');
    await placeText(page, g, [400, 100], 'x');
    const shapes = await payload(page);
    assert.deepEqual(shapes.map((s) => [s.type, s.color, s.stroke]).slice(0, 2), [[0, BLUE, 7], [1, 0xFF4040, 4]]);
    assert.deepEqual([shapes[2].color, shapes[2].size, shapes[2].textStyle], [0x123456, 16, 2]);
  }, undefined, { toolStyles: kept.replace('arrow:ff4040:6', 'arrow:ff4040:99') });
});

test('a long pen stroke is smoothed and thinned to 2048 points, keeping both ends', async () => {
  await withCapture(800, 500, async (page, g) => {
    await page.keyboard.press('p');
    const start = screen(g, 20, 20);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    let moves = 0;
    for (let i = 1; i <= 3000; i++) {
      const x = 20 + (i % 700);
      const y = 20 + ((Math.floor(i / 700) * 90 + (i % 2) * 3) % 460);
      const p = screen(g, x, y);
      await page.mouse.move(p.x, p.y);
      moves++;
    }
    const end = screen(g, 777, 444);
    await page.mouse.move(end.x, end.y);
    await page.mouse.up();
    const [pen] = await payload(page);
    assert.ok(moves > 2048);
    assert.ok(pen.points.length <= 2048 && pen.points.length > 1500, `${pen.points.length} points`);
    assert.deepEqual(pen.points[0], { x: 20, y: 20 });
    assert.deepEqual(pen.points.at(-1), { x: 777, y: 444 });
    // Smoothed: the 3 px zig-zag of the hand is mostly taken out.
    const jumps = pen.points.slice(1).filter((p, i) => Math.abs(p.y - pen.points[i].y) >= 3).length;
    assert.ok(jumps < pen.points.length / 10, `${jumps} jumps of 3 px`);
    // The history keeps the stroke as saved, so it still fits the shapes read back later.
    const history = await page.evaluate(() => window.__fake.kept[0].history);
    const step = JSON.parse(history.slice(3)).d[0];
    assert.deepEqual(step.shape.points, pen.points);
  });
});

test('a new picture of the same size leaves nothing of the old selection on the canvas', async () => {
  await withCapture(800, 500, async (page, g) => {
    await drag(page, g, [100, 100], [200, 200]);
    await page.keyboard.press('v');
    await click(page, g, [100, 150]);
    const liveInk = () => page.evaluate(() => {
      const c = document.getElementById('live');
      return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some((v) => v !== 0);
    });
    assert.equal(await liveInk(), true, 'the selection is drawn');
    await page.click('#bShot');
    await page.waitForFunction(() => document.getElementById('infoText').textContent.endsWith('标注 0 个') &&
      window.glimtakPage.editorReady === true);
    assert.equal(await liveInk(), false);
  });
});
