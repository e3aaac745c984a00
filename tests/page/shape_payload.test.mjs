// The shapes payload module (web/shape_payload.js) on its own, loaded as the page loads it: what
// it writes, what it reads back from both versions, and how it maps old records from the
// engine's preview grid onto the picture.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { describe, test } from 'node:test';

const root = process.env.GLIMTAK_ROOT || process.cwd();

function loadModule() {
  const window = {};
  const context = vm.createContext({ window, atob, btoa, TextEncoder, TextDecoder });
  vm.runInContext(fs.readFileSync(path.join(root, 'web', 'shape_payload.js'), 'utf8'), context);
  return window.glimtakPage.shapes;
}

const shapes = loadModule();
const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');
const inner = (payload) => Buffer.from(payload, 'base64').toString('utf8');
const plain = (value) => JSON.parse(JSON.stringify(value));

const rect = { type: 0, x1: 10, y1: 20, x2: 110, y2: 90, color: 0xff4040, stroke: 3 };
const text = { type: 2, x1: 40, y1: 80, x2: 40, y2: 80, color: 0x123456, stroke: 1, text: '标注 a,b;c=d', size: 36, textStyle: 2 };
const step = { type: 8, x1: 300, y1: 200, x2: 300, y2: 200, color: 0x00ff00, stroke: 1, size: 44 };
const pen = { type: 7, x1: 5, y1: 6, x2: 30, y2: 40, color: 0x0000ff, stroke: 7, points: [{ x: 5, y: 6 }, { x: 30, y: 40 }, { x: -2, y: 9 }] };

describe('version 2 written', () => {
  test('every record carries the fields its kind needs, after the v2 mark', () => {
    assert.equal(inner(shapes.encode([rect, text, step, pen])), [
      'v2',
      '0,10,20,110,90,16728128,3,',
      `2,40,80,40,80,1193046,1,${b64('标注 a,b;c=d')},s=36,t=2`,
      '8,300,200,300,200,65280,1,,s=44',
      '7,5,6,30,40,255,7,,p=5:6:30:40:-2:9',
    ].join(';'));
  });

  test('no shapes give the empty text', () => {
    assert.equal(shapes.encode([]), '');
  });

  const roundTrips = [
    ['old kinds', [rect, { type: 1, x1: 1, y1: 2, x2: 300, y2: 4, color: 0, stroke: 12 },
      { type: 3, x1: 0, y1: 0, x2: 50, y2: 50, color: 0, stroke: 10 }, { type: 4, x1: 9, y1: 9, x2: 1, y2: 1, color: 0xffdc00, stroke: 1 }]],
    ['new kinds', [{ type: 5, x1: 3, y1: 4, x2: 90, y2: 60, color: 0xabcdef, stroke: 40 },
      { type: 6, x1: 3, y1: 4, x2: -90, y2: 60, color: 1, stroke: 2 }, pen, step,
      { type: 9, x1: 10, y1: 10, x2: 200, y2: 100, color: 0, stroke: 20 },
      { type: 10, x1: 5, y1: 5, x2: 500, y2: 400, color: 0, stroke: 1 }]],
    ['texts in each style', [0, 1, 2].map((style) => ({ ...text, textStyle: style, size: 8 + style * 96, text: 'Ab 字' + style }))],
    ['a kind this page does not know goes back out unchanged', [{ type: 42, x1: 1, y1: 2, x2: 3, y2: 4, color: 5, stroke: 6 }]],
  ];
  for (const [name, list] of roundTrips) {
    test(`read back whole: ${name}`, () => {
      const back = plain(shapes.decode(shapes.encode(list), { width: 3840, height: 2160 }));
      const expected = list.map((s) => ({ text: '', ...s }));
      assert.deepEqual(back, expected);
    });
  }

  test('a stroke longer than the limit is thinned, keeping both ends, never refused', () => {
    const points = Array.from({ length: 5000 }, (_, i) => ({ x: i, y: i * 2 }));
    const record = inner(shapes.encode([{ ...pen, points }])).split(';')[1];
    const written = record.slice(record.indexOf('p=') + 2).split(':').map(Number);
    assert.equal(written.length, 2 * shapes.kMaxPenPoints);
    assert.deepEqual(written.slice(0, 2), [0, 0]);
    assert.deepEqual(written.slice(-2), [4999, 9998]);
    for (let i = 2; i < written.length; i += 2) assert.ok(written[i] > written[i - 2], 'in order, no repeats');
  });
});

describe('read', () => {
  const picture = { width: 1280, height: 720 };
  const v2 = (...records) => btoa(['v2', ...records].join(';'));
  const cases = [
    ['records of fewer than seven fields are skipped', v2('0,1,2,3,4,5', '0,1,2,3,4,5,6'), [{ type: 0, x1: 1, y1: 2, x2: 3, y2: 4, color: 5, stroke: 6, text: '' }]],
    ['a text that is not Base64 of UTF-8 is skipped', v2('2,1,1,1,1,0,1,@@@', `2,1,1,1,1,0,1,${btoa('\xff\xfe')}`, '2,1,1,1,1,0,1,'), []],
    ['unknown keys are ignored, known ones still read', v2(`2,5,6,5,6,0,1,${b64('x')},z=9,t=1,junk,s=40`),
      [{ type: 2, x1: 5, y1: 6, x2: 5, y2: 6, color: 0, stroke: 1, text: 'x', size: 40, textStyle: 1 }]],
    ['numbers read as the engine reads them', v2(' 7, -3,+4,x,99999999999,-1,99'),
      [{ type: 7, x1: -3, y1: 4, x2: 0, y2: 2147483647, color: 0xffffff, stroke: 40, text: '', points: [] }]],
    ['sizes and styles are held to their ranges', v2(`2,0,0,0,0,0,1,${b64('a')},s=500,t=7`, '8,0,0,0,0,0,1,,s=3', '8,0,0,0,0,0,1,'),
      [{ type: 2, x1: 0, y1: 0, x2: 0, y2: 0, color: 0, stroke: 1, text: 'a', size: 200, textStyle: 2 },
        { type: 8, x1: 0, y1: 0, x2: 0, y2: 0, color: 0, stroke: 1, text: '', size: 16 },
        { type: 8, x1: 0, y1: 0, x2: 0, y2: 0, color: 0, stroke: 1, text: '', size: 28 }]],
    ['a pen point without its partner is dropped', v2('7,0,0,9,9,0,3,,p=1:2:3'),
      [{ type: 7, x1: 0, y1: 0, x2: 9, y2: 9, color: 0, stroke: 3, text: '', points: [{ x: 1, y: 2 }] }]],
    ['a payload that is not Base64 reads as no shapes', '%%%', []],
    ['the empty payload reads as no shapes', '', []],
  ];
  for (const [name, payload, expected] of cases) {
    test(name, () => assert.deepEqual(plain(shapes.decode(payload, picture)), expected));
  }
});

describe('version 1 mapped from the preview grid', () => {
  // Records as the earlier page wrote them: preview-grid coordinates, no v2 mark.
  const v1 = (...records) => btoa(records.join(';'));
  const cases = [
    ['a picture within 1400 x 900 is its own grid', { width: 1280, height: 720 },
      v1('0,10,20,110,90,16728128,3,', `2,40,50,0,0,255,1,${b64('旧')}`),
      [{ type: 0, x1: 10, y1: 20, x2: 110, y2: 90, color: 0xff4040, stroke: 3, text: '' },
        { type: 2, x1: 40, y1: 68, x2: 0, y2: 0, color: 255, stroke: 1, text: '旧', size: 20, textStyle: 0 }]],
    ['twice the grid doubles points, widths and the text', { width: 2800, height: 1800 },
      v1('1,10,20,110,90,0,3,', `2,40,50,40,50,0,1,${b64('t')}`, '3,1,1,9,9,0,10,'),
      [{ type: 1, x1: 20, y1: 40, x2: 220, y2: 180, color: 0, stroke: 6, text: '' },
        { type: 2, x1: 80, y1: 136, x2: 80, y2: 100, color: 0, stroke: 2, text: 't', size: 40, textStyle: 0 },
        { type: 3, x1: 2, y1: 2, x2: 18, y2: 18, color: 0, stroke: 20, text: '' }]],
    // 1920 x 1080 shows as 1400 x 788; widths scale by 96 * 1920 / 1400 -> 132 dpi.
    ['each axis by its own factor, widths by the horizontal one', { width: 1920, height: 1080 },
      v1('4,100,100,701,787,16768000,3,', `2,100,100,0,0,0,1,${b64('t')}`),
      [{ type: 4, x1: 137, y1: 137, x2: 961, y2: 1079, color: 0xffdc00, stroke: 4, text: '' },
        { type: 2, x1: 137, y1: 162, x2: 0, y2: 0, color: 0, stroke: 1, text: 't', size: 28, textStyle: 0 }]],
    ['a tall picture is held by the grid height', { width: 1000, height: 1800 },
      v1('0,-5,10,250,450,0,1,'),
      [{ type: 0, x1: -10, y1: 20, x2: 500, y2: 900, color: 0, stroke: 2, text: '' }]],
  ];
  for (const [name, picture, payload, expected] of cases) {
    test(name, () => assert.deepEqual(plain(shapes.decode(payload, picture)), expected));
  }

  test('the grid follows the engine preview rule', () => {
    const grids = [[1400, 900, 1400, 900], [1920, 1080, 1400, 788], [3840, 2160, 1400, 788], [1000, 1800, 500, 900], [5000, 3, 1400, 1], [1, 1, 1, 1]];
    for (const [w, h, gw, gh] of grids) assert.deepEqual(plain(shapes.previewGrid(w, h)), { width: gw, height: gh }, `${w} x ${h}`);
  });

  test('what the earlier page wrote reads back, and goes out again as version 2 in picture pixels', () => {
    const old = v1('1,10,20,110,90,16728128,5,', `2,40,50,40,50,16728128,5,${b64('旧文字')}`);
    const read = shapes.decode(old, { width: 2800, height: 1800 });
    const again = plain(shapes.decode(shapes.encode(read), { width: 2800, height: 1800 }));
    assert.deepEqual(again, plain(read));
    assert.match(inner(shapes.encode(read)), /^v2;1,20,40,220,180,16728128,10,;2,80,136,80,100,16728128,10,/);
  });
});
