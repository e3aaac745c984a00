// The user's work on the screenshot page is kept: every change of the annotations reaches the
// engine's session, a start brings back what the engine kept, the recent captures come back with
// their annotations, a clear can be undone, text typed and not confirmed is committed when the
// user goes on elsewhere, and the annotation limits are enforced with a clear message.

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

async function withPage(options, body) {
  const { context, page, errors } = await openPage(browser, { viewport: { width: 1400, height: 1100 }, ...options });
  try {
    await body(page);
    assert.deepEqual(errors.map(String), [], 'no script errors');
  } finally {
    await context.close();
  }
}

async function pictureShown(page) {
  await page.waitForFunction(() => {
    const img = document.getElementById('shotImg');
    const canvas = document.getElementById('overlay');
    return !img.hidden && img.complete && img.naturalWidth > 0 && !canvas.hidden && canvas.width === img.naturalWidth;
  });
}

async function capture(page, width = 800, height = 500) {
  await page.evaluate(([w, h]) => {
    window.__fake.nextCapture = { ok: true, width: w, height: h };
  }, [width, height]);
  const before = await page.evaluate(() => window.__fake.commands.filter((c) => c.tokens[1] === 'capture').length);
  await page.click('#bShot');
  await page.waitForFunction((n) => window.__fake.commands.filter((c) => c.tokens[1] === 'capture').length > n &&
    document.getElementById('status').textContent === '截图完成，可标注后保存', before);
  await pictureShown(page);
}

async function geometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('overlay');
    const box = canvas.getBoundingClientRect();
    return { x: box.left, y: box.top, sx: box.width / canvas.width, sy: box.height / canvas.height };
  });
}

async function at(page, px, py) {
  const g = await geometry(page);
  return { x: g.x + (px + 0.5) * g.sx, y: g.y + (py + 0.5) * g.sy };
}

async function drag(page, from, to) {
  const a = await at(page, ...from);
  const b = await at(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 3 });
  await page.mouse.up();
}

async function openText(page, point) {
  await page.keyboard.press('3');
  const p = await at(page, ...point);
  await page.mouse.click(p.x, p.y);
  await page.waitForFunction(() => !document.getElementById('textPop').hidden && document.activeElement.id === 'textInput');
}

const pageShapes = (page) => page.evaluate(() => {
  const command = window.__fake.commands.filter((c) => c.tokens[1] === 'session').pop();
  return command ? command.tokens[command.tokens.indexOf('--shapes') + 1] : '';
});
const info = (page) => page.evaluate(() => document.getElementById('infoText').textContent);
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);

// The last session write, once every write the page started has been answered.
async function lastWrite(page) {
  await page.waitForFunction(() => {
    const writes = window.__fake.commands.filter((c) => c.tokens[1] === 'session').length;
    return writes === window.__fake.sessionWrites.length;
  });
  return page.evaluate(() => window.__fake.sessionWrites.at(-1) || null);
}

function payloadOf(records) {
  return Buffer.from(records.map((r) => r.join(',')).join(';'), 'latin1').toString('base64');
}

test('every change of the annotations is written to the session of the capture on screen', async () => {
  await withPage({}, async (page) => {
    await capture(page);
    const id = await page.evaluate(() => window.__fake.current);
    assert.equal(await page.evaluate(() => window.__fake.sessionWrites.length), 0, 'a new capture has nothing to write');

    const steps = [
      ['rectangle', () => drag(page, [10, 10], [100, 80]), [[0, 10, 10, 100, 80]]],
      ['arrow', async () => { await page.keyboard.press('2'); await drag(page, [200, 50], [300, 50]); },
        [[0, 10, 10, 100, 80], [1, 200, 50, 300, 50]]],
      ['text', async () => { await openText(page, [50, 300]); await page.keyboard.insertText('会话'); await page.keyboard.press('Enter'); },
        [[0, 10, 10, 100, 80], [1, 200, 50, 300, 50], [2, 50, 300, 50, 300]]],
      ['undo', () => page.keyboard.press('Control+Z'), [[0, 10, 10, 100, 80], [1, 200, 50, 300, 50]]],
      ['clear', () => page.click('#bClearAnnot'), []],
      ['undo of the clear', () => page.click('#bUndo'), [[0, 10, 10, 100, 80], [1, 200, 50, 300, 50]]],
    ];
    for (const [name, act, expected] of steps) {
      await act();
      const write = await lastWrite(page);
      assert.equal(write.id, id, name);
      assert.deepEqual(decodeShapes(write.shapes).map((s) => [s.type, s.x1, s.y1, s.x2, s.y2]), expected, name);
    }
    // What the session keeps is exactly what a save sends.
    await page.click('#bSave');
    await page.waitForFunction(() => window.__fake.commands.some((c) => c.tokens[1] === 'save'));
    const save = await page.evaluate(() => window.__fake.commands.find((c) => c.tokens[1] === 'save').tokens);
    assert.equal(save[save.indexOf('--shapes') + 1], await pageShapes(page));
    assert.notEqual(await status(page), '保存标注失败');
  });
});

test('a start brings back the picture and the annotations the engine kept', async () => {
  const shapes = payloadOf([[0, 20, 30, 120, 90, 16728128, 4, ''], [2, 40, 200, 40, 200, 16728128, 4, Buffer.from('留下').toString('base64')]]);
  const kept = [
    { id: 7, width: 800, height: 500, time: Date.UTC(2026, 0, 2, 3, 4, 5), shapes },
    { id: 5, width: 640, height: 480, time: Date.UTC(2026, 0, 1), shapes: '' },
  ];
  await withPage({ preset: { kept, current: 7 } }, async (page) => {
    await pictureShown(page);
    assert.equal(await info(page), '图像 800 × 500 · 标注 2 个');
    const canvasInk = await page.evaluate(() => {
      const c = document.getElementById('overlay');
      return c.getContext('2d').getImageData(20, 30, 1, 1).data[3];
    });
    assert.ok(canvasInk > 0, 'the rectangle is drawn again');
    // Undo works on what came back, and the change is written for the same capture.
    await page.keyboard.press('Control+Z');
    const write = await lastWrite(page);
    assert.equal(write.id, 7);
    assert.deepEqual(decodeShapes(write.shapes).map((s) => s.type), [0]);
    const strip = await page.$$eval('#recentStrip button', (bs) => bs.map((b) => [b.dataset.id, b.classList.contains('on'), b.getAttribute('aria-current')]));
    assert.deepEqual(strip, [['7', true, 'true'], ['5', false, null]]);
  });
});

test('text typed and not confirmed is committed by a click elsewhere or a tool change; Escape discards it', async () => {
  await withPage({}, async (page) => {
    await capture(page);
    const cases = [
      ['a click elsewhere on the canvas', async () => { const p = await at(page, 600, 400); await page.mouse.click(p.x, p.y); }],
      ['a click outside the picture', () => page.click('#template')],
      ['a tool button', () => page.click('#toolSeg button[data-tool="0"]')],
      ['the keyboard leaving the box', async () => { await page.keyboard.press('Tab'); await page.keyboard.press('Tab'); }],
    ];
    let count = 0;
    for (const [name, act] of cases) {
      await openText(page, [30 + count * 40, 100]);
      await page.keyboard.insertText(name);
      await act();
      // A click on the canvas with the text tool has opened the next text there: leave it empty.
      if (!(await page.evaluate(() => document.getElementById('textPop').hidden))) await page.keyboard.press('Escape');
      count += 1;
      assert.equal(await info(page), `图像 800 × 500 · 标注 ${count} 个`, name);
      const write = await lastWrite(page);
      assert.deepEqual(decodeShapes(write.shapes).map((s) => s.text).at(-1), name, name);
    }

    await openText(page, [400, 400]);
    await page.keyboard.insertText('丢弃');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('textPop').hidden), true);
    const p = await at(page, 700, 50);
    await page.mouse.click(p.x, p.y);
    await page.keyboard.press('Escape');
    assert.equal(await info(page), `图像 800 × 500 · 标注 ${count} 个`, 'Escape threw the text away');
    assert.ok(!decodeShapes(await pageShapes(page)).some((s) => s.text === '丢弃'));
  });
});

test('a capture taken while text is being typed keeps the text with the picture being left', async () => {
  await withPage({}, async (page) => {
    await capture(page);
    const first = await page.evaluate(() => window.__fake.current);
    await openText(page, [60, 60]);
    await page.keyboard.insertText('未确认');
    // The tray or the hotkey: no click reaches the page.
    await page.evaluate(() => window.__fake.emit({ type: 'glimtak', event: 'capture' }));
    await page.waitForFunction((id) => window.__fake.current !== id, first);
    const kept = await page.evaluate((id) => window.__fake.kept.find((k) => k.id === id).shapes, first);
    assert.deepEqual(decodeShapes(kept).map((s) => s.text), ['未确认']);
  });
});

test('the annotation limits come from the engine, else 4096 shapes and 256 text units', async () => {
  const many = payloadOf(Array.from({ length: 4096 }, (_, i) => [0, i % 700, 10, i % 700 + 20, 40, 16728128, 2, '']));
  await withPage({ preset: { kept: [{ id: 3, width: 800, height: 500, time: 0, shapes: many }], current: 3 } }, async (page) => {
    await pictureShown(page);
    assert.equal(await info(page), '图像 800 × 500 · 标注 4096 个');
    assert.equal(await page.getAttribute('#textInput', 'maxlength'), '256');
    const writes = await page.evaluate(() => window.__fake.sessionWrites.length);
    await drag(page, [100, 200], [200, 300]);
    assert.equal(await status(page), '标注已达上限（4096 个）');
    assert.equal(await page.evaluate(() => document.getElementById('status').classList.contains('err')), true);
    assert.equal(await info(page), '图像 800 × 500 · 标注 4096 个');
    // The text tool is refused before the pop-up opens.
    await page.keyboard.press('3');
    const p = await at(page, 300, 300);
    await page.mouse.click(p.x, p.y);
    assert.equal(await page.evaluate(() => document.getElementById('textPop').hidden), true);
    assert.equal(await page.evaluate(() => window.__fake.sessionWrites.length), writes, 'nothing was written');
    // One undone: room for one again.
    await page.keyboard.press('Control+Z');
    await page.keyboard.press('1');
    await drag(page, [100, 200], [200, 300]);
    assert.equal(await info(page), '图像 800 × 500 · 标注 4096 个');
    assert.deepEqual(decodeShapes((await lastWrite(page)).shapes).at(-1).x1, 100);
  });

  await withPage({ preset: { limits: { shapes: 2, textUnits: 12 } } }, async (page) => {
    await capture(page);
    assert.equal(await page.getAttribute('#textInput', 'maxlength'), '12');
    await drag(page, [10, 10], [50, 50]);
    await drag(page, [60, 10], [90, 50]);
    await drag(page, [100, 10], [150, 50]);
    assert.equal(await status(page), '标注已达上限（2 个）');
    assert.equal(await info(page), '图像 800 × 500 · 标注 2 个');
  });
});

test('a recent capture comes back with its annotations by a click or by the keyboard', async () => {
  await withPage({}, async (page) => {
    await capture(page, 800, 500);
    const first = await page.evaluate(() => window.__fake.current);
    await drag(page, [10, 10], [100, 100]);
    await capture(page, 640, 400);
    const second = await page.evaluate(() => window.__fake.current);
    await drag(page, [300, 200], [350, 260]);
    await page.keyboard.press('2');
    await drag(page, [20, 300], [200, 300]);
    assert.equal(await info(page), '图像 640 × 400 · 标注 2 个');
    const ids = await page.$$eval('#recentStrip button', (bs) => bs.map((b) => Number(b.dataset.id)));
    assert.deepEqual(ids, [second, first]);
    await page.waitForFunction(() => [...document.querySelectorAll('#recentStrip img')].every((i) => i.complete && i.naturalWidth > 0));

    // Back to the first: the second's annotations are written before the switch.
    await page.click(`#recentStrip button[data-id="${first}"]`);
    await page.waitForFunction(() => document.getElementById('status').textContent === '已切换到所选截图');
    await pictureShown(page);
    const order = await page.evaluate(() => window.__fake.commands.map((c) => c.tokens[1]).filter((w) => w === 'session' || w === 'recall'));
    assert.equal(order.at(-1), 'recall');
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    const keptSecond = await page.evaluate((id) => window.__fake.kept.find((k) => k.id === id).shapes, second);
    assert.deepEqual(decodeShapes(keptSecond).map((s) => s.type), [0, 1]);
    // Undo steps belong to their picture: this one's came back with it, the other's stayed.
    await page.click('#bClearAnnot');
    await page.click('#bUndo');
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    await page.click('#bUndo');
    assert.equal(await info(page), '图像 800 × 500 · 标注 0 个');
    assert.equal(await page.isDisabled('#bUndo'), true, 'nothing of the other picture to undo');
    await page.click('#bRedo');
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');

    // The keyboard: the strip's buttons take the focus and Enter picks one.
    await page.focus(`#recentStrip button[data-id="${second}"]`);
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => window.__fake.current === id &&
      document.getElementById('infoText').textContent === '图像 640 × 400 · 标注 2 个', second);
    await page.click('#bSave');
    await page.waitForFunction(() => window.__fake.commands.some((c) => c.tokens[1] === 'save'));
    const save = await page.evaluate(() => window.__fake.commands.find((c) => c.tokens[1] === 'save').tokens);
    assert.deepEqual(decodeShapes(save[save.indexOf('--shapes') + 1]).map((s) => [s.type, s.x1, s.y1]), [[0, 300, 200], [1, 20, 300]]);
    const marked = await page.$$eval('#recentStrip button.on', (bs) => bs.map((b) => Number(b.dataset.id)));
    assert.deepEqual(marked, [second]);
    // The second picture's history came back too: undo takes its arrow, redo brings it back.
    await page.keyboard.press('Control+Z');
    assert.equal(await info(page), '图像 640 × 400 · 标注 1 个');
    await page.keyboard.press('Control+Y');
    assert.equal(await info(page), '图像 640 × 400 · 标注 2 个');
  });
});

test('the history is written with the shapes and read back at start; a damaged one loses only the steps', async () => {
  let kept = null;
  await withPage({}, async (page) => {
    await capture(page, 800, 500);
    await drag(page, [10, 10], [100, 100]);
    await drag(page, [200, 10], [300, 100]);
    await page.keyboard.press('Control+Z');
    await page.waitForFunction(() => {
      const write = window.__fake.sessionWrites.at(-1);
      return write && atob(write.shapes).split(';').length === 2 && write.history.includes('"u":[{');
    });
    kept = await lastWrite(page);
    assert.match(kept.history, /^h1:/);
    assert.deepEqual(decodeShapes(kept.shapes).map((s) => s.x1), [10]);
  });
  const preset = (history) => ({ kept: [{ id: 4, width: 800, height: 500, time: 0, shapes: kept.shapes, history }], current: 4 });
  await withPage({ preset: preset(kept.history) }, async (page) => {
    await pictureShown(page);
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    await page.keyboard.press('Control+Y'); // the undone rectangle comes back after a restart
    assert.equal(await info(page), '图像 800 × 500 · 标注 2 个');
    await page.keyboard.press('Control+Z');
    await page.keyboard.press('Control+Z');
    assert.equal(await info(page), '图像 800 × 500 · 标注 0 个');
  });
  await withPage({ preset: preset('h1:{"d":[{"op":"add","at":0,"shape":{"type":0,"x1":1,"y1":1,"x2":5,"y2":5}}],"u":[]}') }, async (page) => {
    await pictureShown(page);
    // Steps that do not fit the shapes are dropped; the shapes stay.
    await page.keyboard.press('Control+Z');
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    assert.equal(await page.isDisabled('#bRedo'), true);
  });
});

test('texts too large for a reply are read in pieces; texts that cannot be read are never written over', async () => {
  // 300 Chinese texts and the history of their placing: far more than the reply may hold.
  const shapes = Array.from({ length: 300 }, (_, i) => ({
    type: 2, x1: 10 + i, y1: 30 + i, x2: 10 + i, y2: 30 + i, color: 16728128, stroke: 2, text: '中文标注' + i, size: 24, textStyle: 0,
  }));
  const records = shapes.map((s) => `2,${s.x1},${s.y1},${s.x2},${s.y2},16728128,2,${Buffer.from(s.text).toString('base64')},s=24,t=0`);
  const payload = Buffer.from(['v2', ...records].join(';')).toString('base64');
  // Written by another page: the same fields in another order.
  const steps = shapes.map((shape, at) => ({ op: 'add', at, shape: Object.fromEntries(Object.entries(shape).reverse()) }));
  const history = 'h1:' + JSON.stringify({ d: steps, u: [] });
  const kept = [{ id: 5, width: 800, height: 500, time: 0, shapes: payload, history }];

  await withPage({ preset: { kept, current: 5, replyBytes: 4000, pieceBytes: 1000 } }, async (page) => {
    await pictureShown(page);
    await page.waitForFunction(() => document.getElementById('infoText').textContent === '图像 800 × 500 · 标注 300 个');
    assert.ok(await page.evaluate(() => window.__fake.pieces) > 30, 'read in pieces');
    await page.keyboard.press('Control+Z');
    assert.equal(await info(page), '图像 800 × 500 · 标注 299 个');
    await page.keyboard.press('Control+Y');
    assert.equal(await info(page), '图像 800 × 500 · 标注 300 个');
    assert.deepEqual(decodeShapes((await lastWrite(page)).shapes).map((s) => s.text).at(-1), '中文标注299');
  });

  // The texts change while they are being read: the pieces of one revision are read again whole.
  const more = Buffer.from(['v2', '0,1,1,50,50,255,3,', ...records].join(';')).toString('base64');
  const change = { after: 20, shapes: more, history: '' };
  await withPage({ preset: { kept, current: 5, replyBytes: 4000, pieceBytes: 1000, changeAfterPieces: change } }, async (page) => {
    await page.waitForFunction(() => document.getElementById('infoText').textContent.endsWith('标注 301 个'));
    assert.deepEqual(decodeShapes(await page.evaluate(() => window.__fake.kept[0].shapes)).length, 301);
  });

  await withPage({ preset: { kept, current: 5, replyBytes: 4000, pieceBytes: 1000, failSessionText: '读取失败' } }, async (page) => {
    await page.waitForFunction(() => document.getElementById('status').classList.contains('err'));
    assert.match(await status(page), /^读取标注失败/);
    await page.waitForFunction(() => !document.getElementById('overlay').hidden && window.glimtakPage.editorReady);
    await drag(page, [100, 200], [200, 300]);
    assert.equal(await info(page), '图像 800 × 500 · 标注 1 个');
    // A write would have been sent as the shape was added.
    assert.equal(await page.evaluate(() => window.__fake.commands.filter((c) => c.tokens[1] === 'session').length), 0,
      'nothing written over the kept texts');
    assert.equal(await page.evaluate(() => window.__fake.kept[0].shapes.length), payload.length);
  });
});
