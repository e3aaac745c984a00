// The editor's geometry on its own, in Chromium: which shape a click selects, which handle it
// grabs, what moving and resizing make of each kind, the tools' keys, and the per-tool styles
// read back from the settings text.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { launchBrowser, root } from './screenshot_fake_engine.mjs';

let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  page = await browser.newPage();
  for (const file of ['picture_pixels.js', 'shape_payload.js', 'shape_render.js', 'editor_geometry.js']) {
    await page.addScriptTag({ path: path.join(root, 'web', file) });
  }
});
after(async () => {
  await browser?.close();
});

const geo = (body, arg) => page.evaluate(([source, a]) => {
  // eslint-disable-next-line no-new-func
  return new Function('g', 'a', source)(window.glimtakPage.editorGeometry, a);
}, [body, arg]);

const RECT = { type: 0, x1: 100, y1: 100, x2: 200, y2: 160, color: 0xff0000, stroke: 4 };
const ELLIPSE = { type: 5, x1: 300, y1: 100, x2: 400, y2: 200, color: 0xff0000, stroke: 4 };
const LINE = { type: 6, x1: 100, y1: 300, x2: 300, y2: 300, color: 0xff0000, stroke: 4 };
const ARROW = { type: 1, x1: 100, y1: 400, x2: 300, y2: 400, color: 0xff0000, stroke: 4 };
const PEN = {
  type: 7, x1: 500, y1: 300, x2: 600, y2: 340, color: 0xff0000, stroke: 4,
  points: [{ x: 500, y: 300 }, { x: 550, y: 340 }, { x: 600, y: 300 }],
};
const STEP = { type: 8, x1: 700, y1: 100, x2: 700, y2: 100, color: 0xff0000, stroke: 2, size: 28 };
const MOSAIC = { type: 3, x1: 500, y1: 100, x2: 600, y2: 200, color: 0, stroke: 10 };
const TEXT = { type: 2, x1: 700, y1: 400, x2: 700, y2: 400, color: 0xff0000, stroke: 2, text: 'Hello', size: 24, textStyle: 0 };
const CROP = { type: 10, x1: 0, y1: 0, x2: 900, y2: 900, color: 0, stroke: 1 };

test('a click selects the topmost shape it touches: outlines by their line, areas anywhere', async () => {
  const shapes = [MOSAIC, RECT, ELLIPSE, LINE, ARROW, PEN, STEP, TEXT, CROP];
  const cases = [
    { at: [100, 130], want: 1, what: 'on the rectangle\'s left edge' },
    { at: [150, 130], want: -1, what: 'inside the rectangle, away from its edges' },
    { at: [204, 130], want: 1, what: 'just outside the edge, within the slack' },
    { at: [212, 130], want: -1, what: 'beyond the slack' },
    { at: [350, 100], want: 2, what: 'on the ellipse\'s top' },
    { at: [350, 150], want: -1, what: 'the ellipse\'s centre' },
    { at: [200, 303], want: 3, what: 'on the line' },
    { at: [200, 310], want: -1, what: 'off the line' },
    { at: [250, 401], want: 4, what: 'on the arrow' },
    { at: [525, 320], want: 5, what: 'on the pen stroke' },
    { at: [550, 310], want: -1, what: 'between the pen stroke\'s legs' },
    { at: [710, 108], want: 6, what: 'in the step marker' },
    { at: [550, 150], want: 0, what: 'anywhere in the mosaic' },
    { at: [710, 390], want: 7, what: 'on the text' },
    { at: [850, 850], want: -1, what: 'a crop is never picked' },
  ];
  const got = await geo('return a.cases.map((c) => g.hitTest(a.shapes, { x: c.at[0], y: c.at[1] }, 4));', { shapes, cases });
  cases.forEach((c, i) => assert.equal(got[i], c.want, c.what));
  // Shapes on top win: the rectangle over the mosaic's corner.
  const top = await geo('return g.hitTest(a, { x: 500, y: 130 }, 4);', [MOSAIC, { ...RECT, x1: 500, x2: 560 }]);
  assert.equal(top, 1);
});

test('handles: both ends of lines and arrows, corners and sides of areas, none on text and steps', async () => {
  const got = await geo('return a.map((s) => g.handles(s).map((h) => h.id + "@" + h.x + "," + h.y));', [ARROW, RECT, PEN, TEXT, STEP]);
  assert.deepEqual(got[0], ['start@100,400', 'end@300,400']);
  assert.deepEqual(got[1], ['nw@100,100', 'n@150,100', 'ne@200,100', 'e@200,130', 'se@200,160', 's@150,160', 'sw@100,160', 'w@100,130']);
  assert.deepEqual(got[2], ['nw@500,300', 'ne@600,300', 'se@600,340', 'sw@500,340']);
  assert.deepEqual(got[3], []);
  assert.deepEqual(got[4], []);
  assert.equal(await geo('return g.handleAt(a, { x: 297, y: 403 }, 4);', ARROW), 'end');
  assert.equal(await geo('return g.handleAt(a, { x: 150, y: 130 }, 4);', RECT), null);
});

test('moving and resizing each kind gives the shape expected', async () => {
  const cases = [
    { what: 'rectangle moved', code: 'return g.moveShape(a, 5, -7);', shape: RECT,
      want: { ...RECT, x1: 105, y1: 93, x2: 205, y2: 153 } },
    { what: 'pen moved with its points', code: 'return g.moveShape(a, 10, 1);', shape: PEN,
      want: { ...PEN, x1: 510, y1: 301, x2: 610, y2: 341, points: [{ x: 510, y: 301 }, { x: 560, y: 341 }, { x: 610, y: 301 }] } },
    { what: 'arrow end dragged', code: 'return g.resizeShape(a, "end", { x: 250, y: 450 });', shape: ARROW,
      want: { ...ARROW, x2: 250, y2: 450 } },
    { what: 'line start dragged', code: 'return g.resizeShape(a, "start", { x: 90, y: 280 });', shape: LINE,
      want: { ...LINE, x1: 90, y1: 280 } },
    { what: 'rectangle corner dragged', code: 'return g.resizeShape(a, "se", { x: 250, y: 190 });', shape: RECT,
      want: { ...RECT, x2: 250, y2: 190 } },
    { what: 'rectangle side dragged past the other side turns over', code: 'return g.resizeShape(a, "w", { x: 260, y: 0 });', shape: RECT,
      want: { ...RECT, x1: 200, x2: 260 } },
    { what: 'ellipse top dragged', code: 'return g.resizeShape(a, "n", { x: 0, y: 50 });', shape: ELLIPSE,
      want: { ...ELLIPSE, y1: 50 } },
    { what: 'pen scaled from its corner', code: 'return g.resizeShape(a, "se", { x: 700, y: 380 });', shape: PEN,
      want: { ...PEN, x2: 700, y2: 380, points: [{ x: 500, y: 300 }, { x: 600, y: 380 }, { x: 700, y: 300 }] } },
  ];
  for (const c of cases) assert.deepEqual(await geo(c.code, c.shape), c.want, c.what);
});

test('every tool has its own key; the first five keep their digits', async () => {
  const keys = await geo('return ["v","1","r","2","a","3","t","4","m","5","h","e","l","p","n","b","c","x","6"].map((k) => { const t = g.toolForKey(k); return t ? t.id : null; });');
  assert.deepEqual(keys, ['select', 'rect', 'rect', 'arrow', 'arrow', 'text', 'text', 'mosaic', 'mosaic', 'highlight', 'highlight',
    'ellipse', 'line', 'pen', 'step', 'blur', 'crop', null, null]);
  const all = await geo('return g.TOOLS.flatMap((t) => t.keys);');
  assert.equal(new Set(all).size, all.length, 'no key picks two tools');
});

test('the pen is smoothed half-way towards the pointer', async () => {
  const got = await geo('let p = null; const out = []; for (const raw of a) { p = g.smoothTowards(p, raw); out.push(p); } return out;',
    [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 10, y: 10 }]);
  assert.deepEqual(got, [{ x: 0, y: 0 }, { x: 5, y: 0 }, { x: 8, y: 5 }, { x: 9, y: 8 }]);
});

test('per-tool styles are kept as short text and read back only when whole and in range', async () => {
  const text = await geo('return g.encodeToolStyles(a);', {
    rect: { color: 0x3d8bff, width: 7 }, text: { color: 0x000000, width: 40, textStyle: 2 }, blur: { color: 0xff4040, width: 16 },
  });
  assert.equal(text, 'rect:3d8bff:7;text:000000:40:2;blur:ff4040:16');
  assert.deepEqual(await geo('return g.decodeToolStyles(a);', text), {
    rect: { color: 0x3d8bff, width: 7 }, text: { color: 0, width: 40, textStyle: 2 }, blur: { color: 0xff4040, width: 16 },
  });
  const bad = [
    'rect:3d8bff:0', // width below the range
    'rect:3d8bff:41', // above it
    'blur:ff4040:21',
    'rect:3d8bfz:4', // not a colour
    'rect:3d8bff', // no width
    'rect:3d8bff:4:1', // a text style on a tool without text
    'text:000000:24:3', // no such text style
    'crop:000000:4', // the crop tool has no style
    'select:000000:4',
    'nosuch:000000:4',
    'rect:3d8bff:4:1:2',
    '',
    'garbage',
  ];
  for (const b of bad) assert.deepEqual(await geo('return g.decodeToolStyles(a);', b), {}, b);
  // A damaged record leaves the others.
  assert.deepEqual(await geo('return g.decodeToolStyles(a);', 'rect:zz:1;line:00ff00:3'), { line: { color: 0x00ff00, width: 3 } });
});
