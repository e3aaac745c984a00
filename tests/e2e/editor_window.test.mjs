// The editor in Glimtak's own window under Wine, with the mouse and keys: every kind drawn,
// selected, moved, resized, recoloured, undone and redone, deleted and brought back, each state
// saved as PNG and decoded with the pixels checked where the shape must be and must not be; a
// crop saved at the cropped size; drawing at 50, 100 and 400 % landing on the pixels pointed at;
// a tool's colour and width back after a restart.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { start, stop } from '../support/glimtak_session.mjs';
import {
  canvasGeometry, decodeImage, dosPath, linuxPath, near, pixel, runsIdle, scratch, screenSize,
  setControl, showBackdrop, waitForPreview, waitForStatus, watchRuns,
} from './e2e_support.mjs';

const tool = 'GlimtakE2EEditor';
const BLUE = [0x3D, 0x8B, 0xFF];
const RED = [0xFF, 0x40, 0x40];

async function open() {
  const session = await start(tool);
  await watchRuns(session.page);
  await waitForStatus(session.page, '就绪', 60000);
  return session;
}

// The tools' own styles from an earlier run are forgotten, and the page starts again without them.
async function forgetStyles(page) {
  const reply = await page.evaluate(() => window.toolHost.run('--ui settings --toolStyles ""'));
  assert.equal(JSON.parse(reply.out).ok, true, reply.out);
  await page.reload();
  await watchRuns(page);
  await waitForStatus(page, '就绪', 60000);
}

async function capture(page) {
  await setControl(page, 'delay', '0');
  await setControl(page, 'cursor', false);
  await page.click('#modeSeg button[data-v="0"]');
  await runsIdle(page);
  await page.click('#bShot');
  await waitForStatus(page, '截图完成，可标注后保存', 60000);
  await waitForPreview(page);
  await page.waitForFunction(() => window.glimtakPage.editorReady === true, null, { timeout: 60000 });
}

let saves = 0;
async function save(page, out) {
  saves += 1;
  await page.evaluate(([d, t]) => {
    document.getElementById('saveDir').value = d;
    document.getElementById('template').value = t;
    document.getElementById('status').textContent = '';
  }, [dosPath(out), `edit_${saves}`]);
  await page.click('#bSave');
  await waitForStatus(page, '已保存', 60000);
  const shown = await page.evaluate(() => document.getElementById('lastPath').textContent);
  return decodeImage(linuxPath(shown.slice('已保存：'.length)));
}

// The picture pixel (x, y) scrolled to near the frame's top-left corner, at any zoom.
async function showAt(page, x, y) {
  await page.evaluate(([px, py]) => {
    const frame = document.getElementById('shotwrap');
    const canvas = document.getElementById('overlay');
    const zoom = canvas.getBoundingClientRect().width / canvas.width;
    frame.scrollLeft = px * zoom - 60;
    frame.scrollTop = py * zoom - 60;
  }, [x, y]);
  return canvasGeometry(page);
}

function screenOf(g, p) {
  return [g.x + (p[0] + 0.5) * (g.width / g.gridW), g.y + (p[1] + 0.5) * (g.height / g.gridH)];
}

async function drag(page, g, from, to) {
  const [ax, ay] = screenOf(g, from);
  const [bx, by] = screenOf(g, to);
  await page.mouse.move(ax, ay);
  await page.mouse.down();
  await page.mouse.move(bx, by, { steps: 6 });
  await page.mouse.up();
}

async function clickAt(page, g, p) {
  const [x, y] = screenOf(g, p);
  await page.mouse.click(x, y);
}

const add = (p, d) => [p[0] + d[0], p[1] + d[1]];
const MOVE = [30, 20];

// Each kind: where it is drawn (picture pixels on the backdrop), a point to grab it by, a handle
// dragged after the move, and the checks on the saved picture once moved, resized and recoloured
// blue: pixels that must show the shape ("on") and pixels that must show the picture ("off").
function kinds(blocks) {
  const [yx0, yy0, yx1] = blocks.yellow;
  const white = blocks.white;
  const mid = (a, b) => Math.round((a + b) / 2);
  return [
    { name: 'rectangle', key: 'r', draw: [[100, 100], [220, 180]], grab: [100, 140], handle: [[250, 200], [290, 230]],
      on: [[210, 120], [290, 175], [130, 175]], off: [[210, 175], [100, 100], [220, 110]] },
    { name: 'ellipse', key: 'e', draw: [[100, 300], [260, 400]], grab: [180, 300], handle: [[290, 370], [320, 370]],
      on: [[225, 320], [130, 370], [320, 370]], off: [[225, 370], [100, 350]], tolerance: 40 },
    { name: 'line', key: 'l', draw: [[100, 480], [300, 480]], grab: [200, 480], handle: [[330, 500], [360, 500]],
      on: [[245, 500], [355, 500]], off: [[245, 510], [110, 480]], tolerance: 24 },
    { name: 'arrow', key: 'a', draw: [[400, 60], [600, 60]], grab: [500, 60], handle: [[430, 80], [410, 80]],
      on: [[500, 80], [415, 80], [620, 83]], off: [[640, 80], [500, 90], [400, 60]], tolerance: 24 },
    { name: 'pen', key: 'p', draw: [[700, 60], [780, 100]], grab: [700, 60], handle: null,
      on: [[730, 80]], off: [[700, 60], [760, 60]], tolerance: 24 },
    { name: 'text', key: 't', text: [100, 640], grab: [104, 632], handle: null,
      blueIn: [[130, 636], [260, 666]], off: [[100, 630], [115, 625]] },
    { name: 'step', key: 'n', click: [500, 650], grab: [500, 650], handle: null,
      on: [[519, 670], [541, 670]], off: [[500, 650], [486, 650]], tolerance: 24 },
    // Over the yellow block's left edge: one cell takes both sides of it.
    { name: 'mosaic', key: 'm', draw: [[yx0 - 58, yy0 + 56], [yx0 + 22, yy0 + 106]], grab: [yx0 - 18, yy0 + 81],
      handle: [[yx0 - 28, yy0 + 126], [yx0 - 48, yy0 + 146]], sameCell: [yx0 - 1, yx0, yy0 + 100] },
    { name: 'highlight', key: 'h', draw: [[white[0] + 60, white[1] + 20], [white[0] + 160, white[1] + 70]],
      grab: [white[0] + 110, white[1] + 45], handle: [[white[0] + 140, white[1] + 40], [white[0] + 140, white[1] + 25]],
      blend: [white[0] + 140, white[1] + 60], off: [[white[0] + 140, white[1] + 15]] },
    // Over the yellow block's right edge: the edge is smeared, the picture beyond is not.
    { name: 'blur', key: 'b', draw: [[yx1 - 40, yy0 + 56], [yx1 + 40, yy0 + 106]], grab: [yx1, yy0 + 81],
      handle: [[yx1 + 70, yy0 + 101], [yx1 + 90, yy0 + 101]], changed: [[yx1 - 2, yy0 + 100], [yx1 + 2, yy0 + 100]],
      off: [[yx1 + 100, yy0 + 100], [yx1 - 5, yy0 + 70]] },
  ].map((k) => ({ ...k, mid }));
}

test('every kind edited in Glimtak\'s window and saved as shown', { timeout: 900000 }, async (t) => {
  const screen = screenSize();
  const backdrop = showBackdrop(screen);
  await backdrop.ready();
  const out = path.join(scratch, 'editor');
  fs.mkdirSync(out, { recursive: true });
  let session = await open();
  try {
    let { page } = session;
    await forgetStyles(page);
    await capture(page);
    const baseline = await save(page, out);
    assert.deepEqual([baseline.width, baseline.height], [screen.width, screen.height]);
    await page.keyboard.press('Control+1');
    assert.equal(await page.textContent('#zoomText'), '100%');

    for (const kind of kinds(backdrop.blocks)) {
      await t.test(`${kind.name}: drawn, selected, moved, resized, recoloured, undone, redone, deleted`, async () => {
        await page.click('#bClearAnnot');
        await page.keyboard.press(kind.key);
        const anchor = kind.draw ? kind.draw[0] : kind.text || kind.click;
        let g = await showAt(page, anchor[0], anchor[1]);
        if (kind.draw) {
          await drag(page, g, ...kind.draw);
        } else if (kind.text) {
          await clickAt(page, g, kind.text);
          await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'textInput');
          await page.keyboard.insertText('Glimtak');
          await page.keyboard.press('Enter');
        } else {
          await clickAt(page, g, kind.click);
        }
        await page.keyboard.press('v');
        await drag(page, g, kind.grab, add(kind.grab, MOVE));
        if (kind.handle) await drag(page, g, ...kind.handle);
        await page.click(`#palette button[data-color="${0x3D8BFF}"]`);
        // The recolouring undone and redone: the saved picture is blue only if redo worked.
        await page.keyboard.press('Control+Z');
        await page.keyboard.press('Control+Y');
        const shown = await save(page, out);

        const tolerance = kind.tolerance ?? 0;
        for (const p of kind.on || []) assert.ok(near(pixel(shown, ...p), BLUE, tolerance), `on ${p}: ${pixel(shown, ...p)}`);
        for (const p of kind.off || []) assert.deepEqual(pixel(shown, ...p), pixel(baseline, ...p), `off ${p}`);
        if (kind.blueIn) {
          const [[x0, y0], [x1, y1]] = kind.blueIn;
          let blue = 0;
          for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (near(pixel(shown, x, y), BLUE, 40)) blue++;
          assert.ok(blue > 40, `${blue} blue text pixels`);
        }
        if (kind.sameCell) {
          const [xa, xb, y] = kind.sameCell;
          assert.notDeepEqual(pixel(baseline, xa, y), pixel(baseline, xb, y), 'the edge shows in the picture');
          assert.deepEqual(pixel(shown, xa, y), pixel(shown, xb, y), 'one mosaic cell over the edge');
        }
        if (kind.blend) {
          // Blue laid over white at 64/255.
          const want = BLUE.map((c) => 255 - Math.round(((255 - c) * 64) / 255));
          assert.ok(near(pixel(shown, ...kind.blend), want, 2), `highlight ${pixel(shown, ...kind.blend)} vs ${want}`);
        }
        for (const p of kind.changed || []) assert.notDeepEqual(pixel(shown, ...p), pixel(baseline, ...p), `blurred ${p}`);

        // Deleted: the picture as captured. Undone: exactly the picture before.
        await page.keyboard.press('Delete');
        const deleted = await save(page, out);
        assert.ok(deleted.rgb.equals(baseline.rgb), 'nothing left after the delete');
        await page.keyboard.press('Control+Z');
        const back = await save(page, out);
        assert.ok(back.rgb.equals(shown.rgb), 'undo brings the shape back as it was');
      });
    }

    await t.test('a crop is saved at the cropped size and undone to the whole picture', async () => {
      await page.click('#bClearAnnot');
      await page.keyboard.press('c');
      const g = await showAt(page, 300, 200);
      await drag(page, g, [300, 200], [700, 500]);
      const cropped = await save(page, out);
      assert.deepEqual([cropped.width, cropped.height], [400, 300]);
      for (const [x, y] of [[0, 0], [399, 299], [200, 150]]) {
        assert.deepEqual(pixel(cropped, x, y), pixel(baseline, 300 + x, 200 + y), `${x},${y}`);
      }
      await page.keyboard.press('Control+Z');
      const whole = await save(page, out);
      assert.deepEqual([whole.width, whole.height], [screen.width, screen.height]);
    });

    await t.test('at 50, 100 and 400 % a drawn rectangle lands on the pixels pointed at', async () => {
      await page.keyboard.press('Control+1');
      for (const [steps, label, slack] of [[0, '100%', 0], [-5, '400%', 0], [8, '50%', 1]]) {
        await page.click('#bClearAnnot');
        await page.keyboard.press('r');
        let g = await showAt(page, 900, 700);
        const [px, py] = screenOf(g, [900, 700]);
        await page.mouse.move(px, py);
        await page.keyboard.down('Control');
        for (let i = 0; i < Math.abs(steps); i++) await page.mouse.wheel(0, Math.sign(steps) * 100);
        await page.keyboard.up('Control');
        assert.equal(await page.textContent('#zoomText'), label);
        g = await canvasGeometry(page);
        await drag(page, g, [900, 700], [960, 740]);
        const drawn = await page.textContent('#infoText');
        const image = await save(page, out);
        // The top edge, 4 pixels wide, centred on row 700.
        const rows = [];
        for (let y = 690; y <= 710; y++) if (pixel(image, 930, y).join() === RED.join()) rows.push(y);
        assert.equal(rows.length, 4, `${label}: rows ${rows} (${drawn})`);
        assert.ok(Math.abs(rows[0] - 698) <= slack, `${label}: rows ${rows}`);
        const cols = [];
        for (let x = 890; x <= 910; x++) if (pixel(image, x, 720).join() === RED.join()) cols.push(x);
        assert.ok(cols.length === 4 && Math.abs(cols[0] - 898) <= slack, `${label}: columns ${cols}`);
      }
      await page.keyboard.press('Control+1');
    });

    await t.test('a picture\'s undo history comes back with it from the recent strip', async () => {
      await page.click('#bClearAnnot');
      const first = await page.evaluate(() => Number(document.querySelector('#recentStrip button.on').dataset.id));
      await page.keyboard.press('r');
      let g = await showAt(page, 100, 100);
      await drag(page, g, [100, 100], [200, 160]);
      await page.keyboard.press('l');
      await drag(page, g, [100, 300], [300, 300]);
      await page.keyboard.press('Control+Z'); // the line undone, still to redo
      await runsIdle(page);
      await capture(page);
      await page.keyboard.press('Control+1');
      g = await showAt(page, 100, 100);
      await page.keyboard.press('e');
      await drag(page, g, [400, 100], [500, 160]);
      await runsIdle(page);
      await page.click(`#recentStrip button[data-id="${first}"]`);
      await waitForStatus(page, '已切换到所选截图', 60000);
      await page.waitForFunction(() => window.glimtakPage.editorReady === true, null, { timeout: 60000 });
      assert.equal(await page.evaluate(() => document.getElementById('infoText').textContent).then((s) => s.split(' · ')[1]), '标注 1 个');
      await page.keyboard.press('Control+Y'); // the line comes back
      const redone = await save(page, out);
      assert.deepEqual(pixel(redone, 200, 300), RED, 'the redone line');
      assert.deepEqual(pixel(redone, 150, 100), RED, 'the rectangle');
      assert.deepEqual(pixel(redone, 450, 100), pixel(baseline, 450, 100), 'nothing of the other picture');
      await page.keyboard.press('Control+Z');
      await page.keyboard.press('Control+Z');
      const undone = await save(page, out);
      assert.ok(undone.rgb.equals(baseline.rgb), 'both steps undone');
    });

    await t.test('a tool\'s colour and width are back after a restart', async () => {
      await page.click('#bClearAnnot');
      await page.keyboard.press('r');
      await page.click(`#palette button[data-color="${0x3D8BFF}"]`);
      await page.click('#widthSeg button[data-w="2"]');
      await page.keyboard.press('e'); // another tool keeps its own
      await runsIdle(page);
      await stop(session);
      session = await open();
      page = session.page;
      await capture(page);
      const again = await save(page, out);
      assert.ok(again.rgb.equals(baseline.rgb), 'the same screen captured again');
      await page.keyboard.press('Control+1');
      await page.keyboard.press('e');
      assert.equal(await page.textContent('#widthValue'), '线宽 4', 'the ellipse kept its own width');
      await page.keyboard.press('r');
      assert.equal(await page.textContent('#widthValue'), '线宽 7');
      const g = await showAt(page, 100, 100);
      await drag(page, g, [100, 100], [300, 200]);
      const image = await save(page, out);
      // Width 7 centred on row 100: six rows all blue, a half-covered row either side.
      const blue = [];
      const touched = [];
      for (let y = 90; y <= 110; y++) {
        if (near(pixel(image, 200, y), BLUE, 0)) blue.push(y);
        if (pixel(image, 200, y).join() !== pixel(baseline, 200, y).join()) touched.push(y);
      }
      assert.deepEqual([blue.length, touched.length], [6, 8], `blue rows ${blue}, changed rows ${touched}`);
    });
  } finally {
    // The styles live with the other settings, which the other window tests share.
    await session.page?.evaluate(() => window.toolHost.run('--ui settings --toolStyles ""')).catch(() => {});
    await stop(session).catch(() => {});
    backdrop.stop();
  }
});
