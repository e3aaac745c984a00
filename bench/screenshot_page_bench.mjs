// Benchmark of Glimtak as a user meets it, on the current display (scripts/on-own-screen gives it
// one of its own size): Ctrl+Alt+S pressed on the keyboard to the first frame of the region
// overlay on the screen, and the shot button clicked in the page to the new preview painted in the
// page. Prints median and 95th percentile milliseconds for each; --quick takes one sample each.
//
// Environment: GLIMTAK_ROOT, GLIMTAK_BUILD, DISPLAY, GLIMTAK_WINEPREFIX.

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { sleep, waitFor } from '../tests/support/wait.mjs';
import { start, stop } from '../tests/support/glimtak_session.mjs';

const quick = process.argv.includes('--quick');
const samples = quick ? 1 : 9;
const here = path.dirname(new URL(import.meta.url).pathname);

function run(program, args) {
  const result = spawnSync(program, args, { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`${program} ${args.join(' ')} failed: ${result.stdout}${result.stderr}`);
  return result.stdout;
}

function figures(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms (${values.length} runs)`;
}

const [width, height] = run('xdotool', ['getdisplaygeometry']).trim().split(/\s+/).map(Number);
// A plain backdrop of one colour: the overlay's dimmed frame changes every pixel of it.
const backdropFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'glimtak-bench-')), 'backdrop.png');
run('convert', ['-size', `${width}x${height}`, 'xc:#808890', backdropFile]);
const backdrop = spawn('display', ['-borderwidth', '0', '-geometry', '+0+0', '-backdrop', backdropFile], { stdio: 'ignore' });

let session;
try {
  await waitFor(() => spawnSync('xdotool', ['search', '--name', '^Backdrop$']).status === 0, 15000, 'the backdrop');
  session = await start('GlimtakBench');
  const { page } = session;
  await page.waitForFunction(() => document.getElementById('status').textContent === '就绪', null, { timeout: 60000 });
  const set = (id, value) => page.evaluate(([i, v]) => {
    const element = document.getElementById(i);
    if (element.type === 'checkbox') element.checked = v;
    else element.value = v;
    element.dispatchEvent(new Event('change'));
  }, [id, value]);
  await set('delay', '0');
  await set('cursor', false);
  await sleep(1000);

  // The watched pixel: a corner of the screen that Glimtak's window does not cover.
  const windowId = run('xdotool', ['search', '--onlyvisible', '--name', '^Glimtak · 截图$']).trim().split('\n')[0];
  const geometry = run('xdotool', ['getwindowgeometry', '--shell', windowId]);
  const value = (key) => Number(new RegExp(`${key}=(-?\\d+)`).exec(geometry)[1]);
  const right = value('X') + value('WIDTH');
  const bottom = value('Y') + value('HEIGHT');
  const probe = right + 20 < width ? [width - 10, height >> 1] : bottom + 20 < height ? [width >> 1, height - 10] : [5, height - 5];

  // Ctrl+Alt+S to the overlay's first frame, in region mode.
  await page.click('#modeSeg button[data-v="2"]');
  await sleep(800);
  const hotkey = [];
  for (let i = 0; i < samples; i++) {
    await sleep(600);
    // Wine has no global key grab: its hotkeys fire while one of its windows has the X focus, as
    // Glimtak's window has after each capture.
    run('xdotool', ['windowfocus', '--sync', windowId]);
    const out = run('python3', [path.join(here, 'x11_key_to_pixel.py'), probe[0], probe[1], 20000]).trim();
    hotkey.push(Number(out));
    await sleep(300);
    run('xdotool', ['key', 'Escape']);
    await page.waitForFunction(() => document.getElementById('status').textContent === '已取消', null, { timeout: 30000 });
    await page.evaluate(() => {
      document.getElementById('status').textContent = '';
    });
  }

  // The shot button to the preview painted, full screen.
  await page.click('#modeSeg button[data-v="0"]');
  await sleep(800);
  const shot = [];
  for (let i = 0; i < samples; i++) {
    await sleep(600);
    shot.push(await page.evaluate(async () => {
      const img = document.getElementById('shotImg');
      const before = img.src;
      const started = performance.now();
      document.getElementById('bShot').click();
      // Timers, not animation frames: the page is hidden while the screen is captured.
      await new Promise((resolve) => {
        const check = () => (img.src !== before && img.complete && img.naturalWidth > 0 ? resolve() : setTimeout(check, 2));
        check();
      });
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return performance.now() - started;
    }));
  }

  console.log(`screen ${width} x ${height}`);
  console.log(`  Ctrl+Alt+S to the first overlay frame: ${figures(hotkey)}`);
  console.log(`  shot click to the preview painted:     ${figures(shot)}`);
} finally {
  if (session) await stop(session).catch(() => {});
  backdrop.kill('SIGTERM');
}
