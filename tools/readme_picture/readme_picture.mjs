// Drives Glimtak's real window to the state the README shows and saves what the display shows of
// it: a sample desktop captured in full, annotated with each tool. Run by scripts/readme-picture.
//   node readme_picture.mjs OUTPUT.png
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY, GLIMTAK_WINEPREFIX.

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { sleep, waitFor } from '../../tests/support/wait.mjs';
import { start, stop } from '../../tests/support/glimtak_session.mjs';

const output = process.argv[2];
if (!output) {
  console.error('usage: node readme_picture.mjs OUTPUT.png');
  process.exit(64);
}

function run(program, args) {
  const result = spawnSync(program, args, { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr}`);
  return result.stdout;
}

// A desktop with two application windows, one of them with lines of text worth hiding.
function sampleDesktop(width, height) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'glimtak-picture-')), 'desktop.png');
  const lines = [];
  for (let i = 0; i < 6; i++) lines.push('-fill', i === 2 ? '#5a6b86' : '#c9d2e3', '-draw', `roundrectangle 180,${300 + i * 34} ${560 - (i % 3) * 60},${316 + i * 34} 6,6`);
  run('convert', [
    '-size', `${width}x${height}`, 'gradient:#2b3d6b-#0f1a2e',
    '-fill', '#f4f6fb', '-draw', 'roundrectangle 140,180 720,560 12,12',
    '-fill', '#dfe5f1', '-draw', 'roundrectangle 140,180 720,226 12,12',
    '-fill', '#ff5f57', '-draw', 'circle 170,203 177,203',
    '-fill', '#febc2e', '-draw', 'circle 194,203 201,203',
    '-fill', '#28c840', '-draw', 'circle 218,203 225,203',
    '-fill', '#3b82f6', '-draw', 'roundrectangle 180,250 420,280 6,6',
    ...lines,
    '-fill', '#1e293b', '-draw', 'roundrectangle 820,260 1420,720 12,12',
    '-fill', '#334155', '-draw', 'roundrectangle 820,260 1420,306 12,12',
    '-fill', '#22c55e', '-draw', 'roundrectangle 860,360 1180,390 6,6',
    '-fill', '#f59e0b', '-draw', 'roundrectangle 860,420 1320,450 6,6',
    '-fill', '#38bdf8', '-draw', 'roundrectangle 860,480 1260,510 6,6',
    '-fill', '#a78bfa', '-draw', 'roundrectangle 860,540 1120,570 6,6',
    file,
  ]);
  return file;
}

const [width, height] = run('xdotool', ['getdisplaygeometry']).trim().split(/\s+/).map(Number);
const desktop = spawn('display', ['-borderwidth', '0', '-geometry', '+0+0', '-backdrop', sampleDesktop(width, height)], { stdio: 'ignore' });
let session;
try {
  await waitFor(() => spawnSync('xdotool', ['search', '--name', '^Backdrop$']).status === 0, 15000, 'the desktop');
  session = await start('Glimtak');
  const { page } = session;
  await page.waitForFunction(() => document.getElementById('status').textContent === '就绪', null, { timeout: 30000 });

  // A full-screen capture at once, with the default output settings.
  await page.evaluate(() => {
    const set = (id, value) => {
      const element = document.getElementById(id);
      if (element.type === 'checkbox') element.checked = value;
      else element.value = value;
      element.dispatchEvent(new Event('change'));
    };
    set('delay', '0');
    set('cursor', false);
  });
  await page.click('#modeSeg button[data-v="0"]');
  await sleep(1500);
  await page.click('#bShot');
  await page.waitForFunction(() => {
    const img = document.getElementById('shotImg');
    const canvas = document.getElementById('overlay');
    return document.getElementById('status').textContent === '截图完成，可标注后保存' &&
      img.complete && img.naturalWidth > 0 && !canvas.hidden && canvas.width === img.naturalWidth;
  }, null, { timeout: 60000 });

  // Annotations given in desktop pixels, drawn with the mouse on the preview.
  const g = await page.evaluate(() => {
    const canvas = document.getElementById('overlay');
    const box = canvas.getBoundingClientRect();
    return { x: box.left, y: box.top, w: box.width, h: box.height };
  });
  const at = ([x, y]) => [g.x + (x / width) * g.w, g.y + (y / height) * g.h];
  const drag = async (from, to) => {
    const [ax, ay] = at(from);
    const [bx, by] = at(to);
    await page.mouse.move(ax, ay);
    await page.mouse.down();
    await page.mouse.move((ax + bx) / 2, (ay + by) / 2);
    await page.mouse.move(bx, by);
    await page.mouse.up();
  };
  await page.keyboard.press('4');
  await drag([170, 292], [570, 500]); // hide the text lines
  await page.keyboard.press('5');
  await drag([850, 410], [1330, 460]);
  await page.keyboard.press('1');
  await drag([800, 240], [1440, 740]);
  await page.keyboard.press('2');
  await drag([640, 760], [830, 640]);
  await page.keyboard.press('3');
  const [tx, ty] = at([470, 740]);
  await page.mouse.click(tx, ty);
  await page.keyboard.insertText('新版面板');
  await page.keyboard.press('Enter');
  await page.evaluate(() => {
    document.getElementById('status').textContent = '截图完成，可标注后保存';
  });

  // The window as the display shows it, with the pointer out of the way.
  run('xdotool', ['mousemove', width - 1, height - 1]);
  await sleep(1500);
  const windowId = run('xdotool', ['search', '--onlyvisible', '--name', '^Glimtak · 截图$']).trim().split('\n')[0];
  const geometry = run('xdotool', ['getwindowgeometry', '--shell', windowId]);
  const value = (key) => Number(new RegExp(`${key}=(-?\\d+)`).exec(geometry)[1]);
  fs.mkdirSync(path.dirname(output), { recursive: true });
  run('import', ['-window', 'root', '-crop', `${value('WIDTH')}x${value('HEIGHT')}+${value('X')}+${value('Y')}`, '+repage', output]);
  console.log(`wrote ${output} (${value('WIDTH')} x ${value('HEIGHT')})`);
} finally {
  if (session) await stop(session).catch(() => {});
  desktop.kill('SIGTERM');
}
