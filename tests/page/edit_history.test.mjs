// The editor's undo and redo history on its own, in Chromium: sequences of steps and the shapes
// expected after each undo and redo, the history kept as text and read back, and histories that
// do not belong to the shapes they are given.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { launchBrowser, root } from './screenshot_fake_engine.mjs';

let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.addScriptTag({ path: path.join(root, 'web', 'edit_history.js') });
});
after(async () => {
  await browser?.close();
});

const A = { type: 0, x1: 1, y1: 1, x2: 9, y2: 9, color: 0xff0000, stroke: 4 };
const B = { type: 6, x1: 5, y1: 5, x2: 50, y2: 20, color: 0x00ff00, stroke: 2 };
const C = { type: 8, x1: 30, y1: 30, x2: 30, y2: 30, color: 0x0000ff, stroke: 4, size: 28 };
const A_MOVED = { ...A, x1: 11, x2: 19 };
const B_RED = { ...B, color: 0xff0000 };
const CROP = { type: 10, x1: 0, y1: 0, x2: 40, y2: 40, color: 0, stroke: 1 };

// Each case: the shapes at the start, the steps (each applied and recorded), then a script of
// 'u' (undo) and 'r' (redo) with the shapes expected after each; null means nothing happened.
const cases = [
  {
    what: 'additions undone and redone in order',
    start: [],
    steps: [{ op: 'add', at: 0, shape: A }, { op: 'add', at: 1, shape: B }],
    script: [['u', [A]], ['u', []], ['u', null], ['r', [A]], ['r', [A, B]], ['r', null]],
  },
  {
    what: 'a move, a restyle and a removal',
    start: [A, B, C],
    steps: [
      { op: 'change', at: 0, before: A, after: A_MOVED },
      { op: 'change', at: 1, before: B, after: B_RED },
      { op: 'remove', at: 1, shape: B_RED },
    ],
    script: [['u', [A_MOVED, B_RED, C]], ['u', [A_MOVED, B, C]], ['r', [A_MOVED, B_RED, C]], ['u', [A_MOVED, B, C]],
      ['u', [A, B, C]], ['u', [A, B]], ['u', [A]], ['u', []], ['u', null], ['r', [A]]],
  },
  {
    what: 'a clear brings every shape back at once, and goes again on redo',
    start: [A, B],
    steps: [{ op: 'clear', shapes: [A, B] }, { op: 'add', at: 0, shape: C }],
    script: [['u', []], ['u', [A, B]], ['r', []], ['r', [C]], ['r', null]],
  },
  {
    what: 'a crop is a shape added last and taken away first',
    start: [A],
    steps: [{ op: 'add', at: 1, shape: CROP }, { op: 'change', at: 0, before: A, after: A_MOVED }],
    script: [['u', [A, CROP]], ['u', [A]], ['r', [A, CROP]], ['r', [A_MOVED, CROP]]],
  },
  {
    what: 'a shape put back where it was removed from, in the middle',
    start: [A, B, C],
    steps: [{ op: 'remove', at: 1, shape: B }],
    script: [['u', [A, B, C]], ['r', [A, C]], ['u', [A, B, C]]],
  },
];

async function play(start, steps, script, newStep) {
  return page.evaluate(([start, steps, script, newStep]) => {
    const h = window.glimtakPage.editHistory;
    const history = h.createHistory();
    let shapes = start;
    for (const step of steps) {
      shapes = h.forward(shapes, step);
      h.record(history, step);
    }
    const seen = [];
    for (const move of script) {
      const next = move === 'u' ? h.undo(history, shapes) : h.redo(history, shapes);
      seen.push(next);
      if (next) shapes = next;
    }
    if (newStep) {
      shapes = h.forward(shapes, newStep);
      h.record(history, newStep);
      seen.push(h.redo(history, shapes));
    }
    return { seen, text: h.serialize(history) };
  }, [start, steps, script, newStep]);
}

test('each undo and redo gives the shapes expected', async () => {
  for (const c of cases) {
    const { seen } = await play(c.start, c.steps, c.script.map(([m]) => m));
    c.script.forEach(([move, want], i) => assert.deepEqual(seen[i], want, `${c.what}: ${move} #${i}`));
  }
});

test('a new step after undo ends what could be redone', async () => {
  const { seen } = await play([], [{ op: 'add', at: 0, shape: A }, { op: 'add', at: 1, shape: B }], ['u'],
    { op: 'add', at: 1, shape: C });
  assert.deepEqual(seen, [[A], null]);
});

test('shapes that came without steps are undone last first and redone', async () => {
  const { seen } = await play([A, B], [], ['u', 'u', 'u', 'r', 'r']);
  assert.deepEqual(seen, [[A], [], null, [A], [A, B]]);
});

test('the history kept as text comes back whole; foreign or damaged texts give an empty one', async () => {
  const result = await page.evaluate(([A, B, A_MOVED]) => {
    const h = window.glimtakPage.editHistory;
    const history = h.createHistory();
    let shapes = [];
    for (const step of [{ op: 'add', at: 0, shape: A }, { op: 'add', at: 1, shape: B },
      { op: 'change', at: 0, before: A, after: A_MOVED }]) {
      shapes = h.forward(shapes, step);
      h.record(history, step);
    }
    shapes = h.undo(history, shapes);
    const text = h.serialize(history);
    const back = h.parse(text);
    const afterRedo = h.redo(back, shapes);
    const afterUndos = [h.undo(back, afterRedo), h.undo(back, shapes), h.undo(back, [A])];
    const bad = ['', 'h1:', 'h1:{"d":[],"u":"x"}', 'h1:{"d":[{"op":"add","at":-1,"shape":{}}],"u":[]}',
      'h1:{"d":[{"op":"paint"}],"u":[]}', 'h2:{"d":[],"u":[]}', 'not json', 'h1:[1,2]']
      .map((t) => h.parse(t))
      .map((x) => x.done.length + x.undone.length);
    return { text, afterRedo, afterUndos, bad, empty: h.serialize(h.createHistory()) };
  }, [A, B, A_MOVED]);
  assert.match(result.text, /^h1:/);
  assert.deepEqual(result.afterRedo, [A_MOVED, B]);
  assert.deepEqual(result.afterUndos, [[A, B], [A], []]);
  assert.deepEqual(result.bad, [0, 0, 0, 0, 0, 0, 0, 0]);
  assert.equal(result.empty, '');
});

test('a history that does not fit the shapes refuses to act and is dropped', async () => {
  const result = await page.evaluate(([A, B, C]) => {
    const h = window.glimtakPage.editHistory;
    const history = h.createHistory();
    h.record(history, { op: 'add', at: 1, shape: B });
    h.record(history, { op: 'add', at: 2, shape: C });
    // The shapes on screen are not the ones the steps were recorded on.
    const undone = h.undo(history, [A, B]);
    return { undone, left: history.done.length + history.undone.length };
  }, [A, B, C]);
  assert.deepEqual(result, { undone: null, left: 0 });
});
