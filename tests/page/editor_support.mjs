// Helpers for the editor's page tests: a capture on the page with the fake engine, picture
// pixels as screen points on the canvas, drags and clicks with the page's mouse, and the shapes
// the page sends with a save.

import assert from 'node:assert/strict';

import { openPage, decodeShapes } from './screenshot_fake_engine.mjs';

// The default window is wide enough to show an 800 x 500 picture unscaled.
export async function withCapture(browser, width, height, body, viewport = { width: 1400, height: 1100 }, preset = {}) {
  const { context, page, errors } = await openPage(browser, { viewport, preset });
  try {
    await page.evaluate(([w, h]) => {
      window.__fake.nextCapture = { ok: true, width: w, height: h };
    }, [width, height]);
    await page.click('#bShot');
    await waitForPicture(page);
    await body(page, await canvasGeometry(page), errors);
    assert.deepEqual(errors.map(String), [], 'no script errors');
  } finally {
    await context.close();
  }
}

// Until the capture's picture is shown with the canvas over it and its pixels are loaded.
export async function waitForPicture(page) {
  await page.waitForFunction(() => {
    const img = document.getElementById('shotImg');
    const canvas = document.getElementById('overlay');
    return /^截图完成|^已切换/.test(document.getElementById('status').textContent) &&
      img.complete && img.naturalWidth > 0 && !canvas.hidden && canvas.width === img.naturalWidth &&
      window.glimtakPage.editorReady === true;
  });
}

export async function canvasGeometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('overlay');
    const box = canvas.getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height, pixelsW: canvas.width, pixelsH: canvas.height };
  });
}

// The middle of a picture pixel as a point on the screen.
export function screen(g, px, py) {
  return { x: g.x + (px + 0.5) * (g.width / g.pixelsW), y: g.y + (py + 0.5) * (g.height / g.pixelsH) };
}

export async function drag(page, g, from, to, { steps = 2, modifiers = [] } = {}) {
  const a = screen(g, from[0], from[1]);
  const b = screen(g, to[0], to[1]);
  for (const m of modifiers) await page.keyboard.down(m);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps });
  await page.mouse.up();
  for (const m of modifiers) await page.keyboard.up(m);
}

export async function click(page, g, at, modifiers = []) {
  const p = screen(g, at[0], at[1]);
  for (const m of modifiers) await page.keyboard.down(m);
  await page.mouse.click(p.x, p.y);
  for (const m of modifiers) await page.keyboard.up(m);
}

export async function placeText(page, g, at, text) {
  const p = screen(g, at[0], at[1]);
  await page.mouse.click(p.x, p.y);
  await page.waitForFunction(() => !document.getElementById('textPop').hidden && document.activeElement.id === 'textInput');
  await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

// The shapes a save sends, decoded.
export async function payload(page) {
  const saves = () => window.__fake.commands.filter((c) => c.tokens[1] === 'save').length;
  const before = await page.evaluate(saves);
  await page.click('#bSave');
  await page.waitForFunction(([count, n]) => new Function('return ' + count)()() > n &&
    !document.getElementById('bSave').disabled, [saves.toString(), before]);
  const command = await page.evaluate(() => window.__fake.commands.filter((c) => c.tokens[1] === 'save').pop());
  return decodeShapes(command.tokens[command.tokens.indexOf('--shapes') + 1]);
}

export const info = (page) => page.evaluate(() => document.getElementById('infoText').textContent);
