// Helpers for the end-to-end tests of Glimtak's window: a known picture on the screen, real input
// through xdotool, written images and the clipboard decoded back, and Wine paths.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY; GLIMTAK_CLIPBOARD_DUMP (the helper program).

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { sleep, waitFor } from '../support/wait.mjs';

export { waitForNoWindow, waitForWindow } from '../support/wait.mjs';
import { prefix, wine } from '../support/glimtak_session.mjs';

export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'glimtak-e2e-'));

export function run(program, args, options = {}) {
  const result = spawnSync(program, args, { encoding: 'buffer', maxBuffer: 256 * 1024 * 1024, ...options });
  if (result.status !== 0) {
    throw new Error(`${program} ${args.join(' ')} failed (${result.status}): ${result.stderr}`);
  }
  return result.stdout;
}

export function xdotool(...args) {
  return run('xdotool', args.map(String)).toString('utf8');
}

// The screen's size as X reports it.
export function screenSize() {
  const [width, height] = xdotool('getdisplaygeometry').trim().split(/\s+/).map(Number);
  return { width, height };
}

// A full-screen picture of known areas, shown behind every other window: a dark background, a
// yellow and a blue block and a white band, placed relative to the screen size.
export function showBackdrop({ width, height }) {
  const file = path.join(scratch, 'backdrop.png');
  const bx = (f) => Math.round(width * f);
  const by = (f) => Math.round(height * f);
  const blocks = {
    yellow: [bx(0.15), by(0.18), bx(0.37), by(0.47)],
    blue: [bx(0.42), by(0.28), bx(0.57), by(0.56)],
    white: [bx(0.62), by(0.12), bx(0.9), by(0.3)],
  };
  run('convert', [
    '-size', `${width}x${height}`, 'xc:#203040',
    '-fill', '#E0C040', '-draw', `rectangle ${blocks.yellow.join(',')}`,
    '-fill', '#30A0F0', '-draw', `rectangle ${blocks.blue.join(',')}`,
    '-fill', '#FFFFFF', '-draw', `rectangle ${blocks.white.join(',')}`,
    file,
  ]);
  const child = spawn('display', ['-borderwidth', '0', '-geometry', '+0+0', '-backdrop', file], { stdio: 'ignore' });
  return {
    blocks,
    async ready() {
      await waitFor(() => spawnSync('xdotool', ['search', '--name', '^Backdrop$']).status === 0, 15000, 'the backdrop');
      await sleep(500);
    },
    stop() {
      child.kill('SIGTERM');
    },
  };
}

// A press-drag-release with real input, in screen coordinates.
export async function realDrag(from, to) {
  xdotool('mousemove', from[0], from[1]);
  await sleep(150);
  xdotool('mousedown', 1);
  await sleep(150);
  for (const f of [0.25, 0.5, 0.75, 1]) {
    xdotool('mousemove', Math.round(from[0] + (to[0] - from[0]) * f), Math.round(from[1] + (to[1] - from[1]) * f));
    await sleep(80);
  }
  await sleep(150);
  xdotool('mouseup', 1);
}

// A decoded image: { width, height, rgb } with three bytes a pixel, top row first.
export function decodeImage(file) {
  const [width, height] = run('identify', ['-format', '%w %h', file]).toString().split(' ').map(Number);
  const rgb = run('convert', [file, '-depth', '8', 'rgb:-']);
  assert.equal(rgb.length, width * height * 3, file);
  return { width, height, rgb };
}

export function decodePpm(file) {
  const bytes = fs.readFileSync(file);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 64).toString('latin1'));
  assert.ok(header, 'a P6 header');
  const width = Number(header[1]);
  const height = Number(header[2]);
  return { width, height, rgb: bytes.subarray(header[0].length) };
}

export function pixel(image, x, y) {
  const at = (y * image.width + x) * 3;
  return [image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]];
}

export function near(a, b, tolerance) {
  return a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
}

// What the clipboard holds as a bitmap, decoded.
export function clipboardImage() {
  const file = path.join(scratch, `clipboard-${Date.now()}.ppm`);
  const result = wine(process.env.GLIMTAK_CLIPBOARD_DUMP, dosPath(file));
  assert.equal(result.status, 0, `clipboard dump exit ${result.status}`);
  return decodePpm(file);
}

// Linux paths as the program sees them under Wine, and back.
export function dosPath(linuxPath) {
  return 'Z:' + linuxPath.replaceAll('/', '\\');
}
export function linuxPath(windowsPath) {
  const drive = windowsPath.slice(0, 2).toUpperCase();
  const rest = windowsPath.slice(2).replaceAll('\\', '/');
  if (drive === 'Z:') return rest;
  return path.join(prefix, `dosdevices/${drive.toLowerCase()}`, rest);
}

// The page's status line and its style.
export async function statusOf(page) {
  return page.evaluate(() => ({
    text: document.getElementById('status').textContent,
    error: document.getElementById('status').classList.contains('err'),
  }));
}

export async function waitForStatus(page, text, timeoutMs = 30000) {
  await page.waitForFunction((t) => document.getElementById('status').textContent === t, text, { timeout: timeoutMs });
}

// Waits until the preview in the page shows a loaded picture with the canvas laid over it.
export async function waitForPreview(page, timeoutMs = 60000) {
  await page.waitForFunction(() => {
    const img = document.getElementById('shotImg');
    const canvas = document.getElementById('overlay');
    return !img.hidden && img.complete && img.naturalWidth > 0 && !canvas.hidden &&
      canvas.width === img.naturalWidth && /preview\.png\?t=/.test(img.src);
  }, null, { timeout: timeoutMs });
}

// The canvas's place on the page and its pixel grid.
export async function canvasGeometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('overlay');
    const box = canvas.getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height, gridW: canvas.width, gridH: canvas.height };
  });
}

// A drag on the canvas from one grid point to another with the page's mouse.
export async function drawOnCanvas(page, g, from, to) {
  const at = (p) => [g.x + (p[0] + 0.5) * (g.width / g.gridW), g.y + (p[1] + 0.5) * (g.height / g.gridH)];
  const [ax, ay] = at(from);
  const [bx, by] = at(to);
  await page.mouse.move(ax, ay);
  await page.mouse.down();
  await page.mouse.move((ax + bx) / 2, (ay + by) / 2);
  await page.mouse.move(bx, by);
  await page.mouse.up();
}

export async function placeTextOnCanvas(page, g, at, text) {
  await page.mouse.click(g.x + (at[0] + 0.5) * (g.width / g.gridW), g.y + (at[1] + 0.5) * (g.height / g.gridH));
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'textInput');
  await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

// Sets a page control the way a user's edit ends: the value, then its change event.
export async function setControl(page, id, value) {
  await page.evaluate(([i, v]) => {
    const element = document.getElementById(i);
    if (element.type === 'checkbox') element.checked = v;
    else element.value = v;
    element.dispatchEvent(new Event('change'));
  }, [id, value]);
}

// Counts the page's run requests and their replies, so a test can wait until the engine has
// answered everything sent so far. Returns the texts sent through window.__runTexts.
export async function watchRuns(page) {
  await page.evaluate(() => {
    if (window.__runTexts) return;
    const host = window.toolHost;
    const original = host.run;
    window.__runTexts = [];
    window.__runsDone = 0;
    host.run = (args, opts) => {
      window.__runTexts.push(String(args));
      return Promise.resolve(original.call(host, args, opts)).finally(() => {
        window.__runsDone++;
      });
    };
  });
}

export async function runsIdle(page, timeoutMs = 60000) {
  await page.waitForFunction(() => window.__runsDone === window.__runTexts.length, null, { timeout: timeoutMs });
}
