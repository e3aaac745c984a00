// Glimtak.exe under Wine with the stand-in browser runtime, seen from inside its page through
// Playwright: the host's globals, launch arguments, the page shown from memory when the site
// cannot be written, the restored zoom, and the reload keys the host holds back. Every test
// waits until the browser of its copy has ended.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { sleep, waitFor, waitForWindow } from '../support/wait.mjs';
import {
  localAppData, pageTitle, prefix, wine, wineScript, withTool,
} from '../support/glimtak_session.mjs';

function setZoom(name, type, data) {
  const key = `HKCU\\Software\\Vandrel\\${name}`;
  wine('reg', 'delete', key, '/v', 'ZoomPermille', '/f');
  if (type) assert.equal(wine('reg', 'add', key, '/v', 'ZoomPermille', '/t', type, '/d', data, '/f').status, 0);
}

function storedZoom(name) {
  const out = wine('reg', 'query', `HKCU\\Software\\Vandrel\\${name}`, '/v', 'ZoomPermille').stdout || '';
  const match = out.match(/ZoomPermille\s+(\S+)\s+(\S+)/);
  return match ? { type: match[1], value: match[2] } : null;
}

// How a Windows program splits its command line, to compare what the page got with what was sent.
function splitCommandLine(text) {
  const args = [];
  let current = '';
  let inQuotes = false;
  let hasArg = false;
  for (let i = 0; i < text.length; ) {
    const c = text[i];
    if (c === '\\') {
      let n = 0;
      while (text[i] === '\\') {
        n++;
        i++;
      }
      if (text[i] === '"') {
        current += '\\'.repeat(Math.floor(n / 2));
        if (n % 2 === 1) {
          current += '"';
          i++;
        }
      } else {
        current += '\\'.repeat(n);
      }
      hasArg = true;
    } else if (c === '"') {
      inQuotes = !inQuotes;
      hasArg = true;
      i++;
    } else if ((c === ' ' || c === '\t') && !inQuotes) {
      if (hasArg) args.push(current);
      current = '';
      hasArg = false;
      i++;
    } else {
      current += c;
      hasArg = true;
      i++;
    }
  }
  if (hasArg) args.push(current);
  return args;
}

test('the page sees the tool name and its launch arguments unchanged, and later ones too', async () => {
  const sent = ['say "hi"', 'C:\\dir\\', '中文 截图', 'back\\"slash'];
  await withTool('PageArgs', sent, async ({ page, exe }) => {
    assert.equal(await page.evaluate(() => window.__toolExeName), 'Glimtak.exe');
    const launchArgs = await page.evaluate(() => window.__toolLaunchArgs);
    assert.deepEqual(splitCommandLine(launchArgs), sent, launchArgs);
    assert.ok(launchArgs.includes('中文 截图'), launchArgs);
    // The site was served over the virtual host, bridge script and page modules included.
    assert.equal(page.url(), 'https://app.local/index.html');
    assert.equal(await page.evaluate(() => typeof window.toolHost), 'object');
    assert.equal(await page.evaluate(() => typeof (window.glimtakPage && window.glimtakPage.engine.run)), 'function');

    // A second start hands its arguments over: the global changes and a launch message comes.
    await page.evaluate(() => {
      window.__launches = [];
      window.chrome.webview.addEventListener('message', (event) => window.__launches.push(event.data));
    });
    const later = ['again', 'D:\\图片\\"x"'];
    const second = spawn(wineScript, [exe, ...later], { stdio: 'ignore', env: { ...process.env, GLIMTAK_WINEPREFIX: prefix } });
    const code = await new Promise((resolve) => second.on('exit', resolve));
    assert.equal(code, 0);
    // The first frame's launch message (with the start's own arguments) may arrive late, after
    // the listener is in place: wait for the one that carries other arguments.
    const launch = await waitFor(
      () => page.evaluate(
        (first) => window.__launches.find((m) => m && m.type === 'launch' && m.args !== first),
        launchArgs,
      ),
      15000,
      'the launch message',
    );
    assert.deepEqual(splitCommandLine(launch.args), later, launch.args);
    assert.equal(await page.evaluate(() => window.__toolLaunchArgs), launch.args);
  });
});

// Whatever stands in the way of the site on disk, the page is shown from memory with its style
// sheet, and what stood there is left as it was.
test('when the site cannot be written as files, the page is shown from memory with its style sheet', async () => {
  const name = 'PageMemory';
  const toolFolder = path.join(localAppData, name);
  const webFolder = path.join(toolFolder, 'web');
  const cases = [
    { blocker: 'a file where the site folder belongs', make: () => fs.writeFileSync(webFolder, 'not a folder'), kept: webFolder },
    {
      blocker: 'a folder where index.html belongs',
      make: () => fs.mkdirSync(path.join(webFolder, 'index.html'), { recursive: true }),
      kept: path.join(webFolder, 'index.html'),
    },
    {
      blocker: 'a folder where app.css belongs',
      make: () => fs.mkdirSync(path.join(webFolder, 'app.css'), { recursive: true }),
      kept: path.join(webFolder, 'app.css'),
    },
    {
      blocker: 'a folder where a page module belongs',
      make: () => fs.mkdirSync(path.join(webFolder, 'engine_link.js'), { recursive: true }),
      kept: path.join(webFolder, 'engine_link.js'),
    },
  ];
  for (const c of cases) {
    fs.rmSync(toolFolder, { recursive: true, force: true });
    fs.mkdirSync(toolFolder, { recursive: true });
    c.make();
    try {
      await withTool(name, [], async ({ page }) => {
        assert.notEqual(page.url(), 'https://app.local/index.html', c.blocker);
        const seen = await page.evaluate(() => ({
          inlineInHead: document.head.contains(document.getElementById('__inlineAppCss')),
          background: getComputedStyle(document.documentElement).getPropertyValue('--bg-2').trim(),
          icon: document.querySelector('img').getAttribute('src').slice(0, 31),
          exeName: window.__toolExeName,
          bridge: typeof window.toolHost === 'object',
          modules: typeof (window.glimtakPage && window.glimtakPage.engine.run) === 'function',
        }));
        assert.deepEqual(seen, {
          inlineInHead: true,
          background: '#191B1F',
          icon: 'data:image/x-icon;base64,AAABAA',
          exeName: 'Glimtak.exe',
          bridge: true,
          modules: true,
        }, c.blocker);
      });
      assert.ok(fs.existsSync(c.kept), `${c.blocker}: what stood there is left as it was`);
    } finally {
      fs.rmSync(toolFolder, { recursive: true, force: true });
    }
  }
});

test('the stored zoom is restored within 25 % to 500 % and saved back; other value types are ignored', async () => {
  const name = 'PageZoom';
  const cases = [
    { type: 'REG_DWORD', data: '100', ratio: 0.25, saved: '0xfa' },
    { type: 'REG_DWORD', data: '9000', ratio: 5, saved: '0x1388' },
    { type: 'REG_DWORD', data: '1500', ratio: 1.5, saved: '0x5dc' },
    { type: 'REG_SZ', data: '2000', ratio: 1, saved: null },
  ];
  for (const c of cases) {
    setZoom(name, c.type, c.data);
    await withTool(name, [], async ({ page }) => {
      await waitFor(async () => (await page.evaluate(() => window.devicePixelRatio)) === c.ratio, 10000,
        `zoom ${c.ratio} for ${c.type} ${c.data} (now ${await page.evaluate(() => window.devicePixelRatio)})`);
    });
    const stored = storedZoom(name);
    if (c.saved) assert.deepEqual(stored, { type: 'REG_DWORD', value: c.saved }, `${c.type} ${c.data}`);
    else assert.deepEqual(stored, { type: 'REG_SZ', value: c.data }, 'a value of another type stays as it was');
  }
  setZoom(name, null);
});

test('F5, Ctrl+F5, Shift+F5 and Ctrl+R do not reload the page', { skip: !process.env.DISPLAY && 'needs the shared display' }, async () => {
  const xdotool = (...args) => assert.equal(spawnSync('xdotool', args).status, 0, `xdotool ${args.join(' ')}`);
  await withTool('PageKeys', [], async ({ page }) => {
    await page.evaluate(() => {
      window.__marker = 42;
      window.__keys = [];
      document.addEventListener('keydown', (event) => window.__keys.push(event.keyCode));
    });
    // The page can be ready before its window is revealed: wait for the window, give it the
    // keyboard, and click inside it so the page has the focus.
    const toolWindow = await waitForWindow(`^${pageTitle}$`, 30000);
    xdotool('windowfocus', '--sync', toolWindow);
    const geometry = spawnSync('xdotool', ['getwindowgeometry', '--shell', toolWindow], { encoding: 'utf8' }).stdout;
    const size = (key) => Number(new RegExp(`${key}=(\\d+)`).exec(geometry)[1]);
    xdotool('mousemove', '--window', toolWindow, String(size('WIDTH') >> 1), String(size('HEIGHT') >> 1), 'click', '1');
    for (const keys of ['F5', 'ctrl+F5', 'shift+F5', 'ctrl+r']) {
      xdotool('key', keys);
      // A plain key after it proves that the keyboard reaches the page at all.
      xdotool('key', 'x');
      await waitFor(() => page.evaluate(() => window.__keys.includes(88)), 10000, `the key after ${keys}`);
      await page.evaluate(() => { window.__keys = []; });
    }
    await sleep(1500);
    assert.equal(await page.evaluate(() => window.__marker), 42, 'the page was reloaded');
  });
});
