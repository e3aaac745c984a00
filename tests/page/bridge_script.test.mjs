// The bridge script (web/app.js, first half) in headless Chromium with a fake host channel:
// the requests toolHost posts, how replies and host messages are routed, client time-outs, the
// drop bridge, the theme, the title bar and the in-page dialogs.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  clearPosts,
  closePage,
  controlWords,
  deliver,
  launchBrowser,
  openPage,
  pageErrors,
  posts,
  requests,
  stillClock,
  toolPage,
} from './fake_host.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// A page with its own settings and about dialogs, so the host's shared UI stays out of the way
// (it would post its own requests).
const bridgeOnlyPage = toolPage({ body: '<div id="settingsMask" hidden></div><div id="aboutMask" hidden></div>' });

async function withPage(options, body) {
  const page = await openPage(browser, { html: bridgeOnlyPage, ...options });
  try {
    await body(page);
    assert.deepEqual(pageErrors(page), []);
  } finally {
    await closePage(page);
  }
}

// Calls toolHost's method with args in the page; returns the JSON request (or plain string) it
// posted and what the call itself returned (promises come back as "promise").
async function postedBy(page, method, args) {
  await clearPosts(page);
  const returned = await page.evaluate(
    ({ method, args }) => {
      const value = window.toolHost[method](...args);
      if (value && typeof value.then === 'function') {
        value.catch(() => {});
        return 'promise';
      }
      return value === undefined ? 'undefined' : value;
    },
    { method, args },
  );
  const all = await posts(page);
  assert.equal(all.length, 1, `${method} posts one message: ${JSON.stringify(all)}`);
  const text = all[0];
  return { posted: text.startsWith('{') ? JSON.parse(text) : text, returned };
}

describe('requests', { concurrency: true }, () => {
  test('every toolHost method posts its message, with one id counter for all kinds', async () => {
    await withPage({}, async (page) => {
      // Ids count across kinds: the counter starts at 1 and is shared.
      const cases = [
        ['run', [], { type: 'run', id: 'h1', args: '', lane: 'control', timeoutMs: 0 }, 'promise'],
        ['run', [null], { type: 'run', id: 'h2', args: '', lane: 'control', timeoutMs: 0 }, 'promise'],
        ['call', [42, { lane: 'query', timeoutMs: 5000 }], { type: 'run', id: 'h3', args: '42', lane: 'query', timeoutMs: 5000 }, 'promise'],
        ['pick', [{ filter: '图片|*.png', title: '选择' }], { type: 'pick', id: 'p4', mode: 'open', filter: '图片|*.png', title: '选择', defaultName: '' }, 'promise'],
        ['open', [], { type: 'pick', id: 'p5', mode: 'open', filter: '', title: '', defaultName: '' }, 'promise'],
        ['save', [{ defaultName: 'a.png' }], { type: 'pick', id: 'p6', mode: 'save', filter: '', title: '', defaultName: 'a.png' }, 'promise'],
        ['pickFolder', [], { type: 'pick', id: 'p7', mode: 'folder', filter: '', title: '', defaultName: '' }, 'promise'],
        ['pickMulti', [{ mode: 'open' }], { type: 'pick', id: 'p8', mode: 'multi', filter: '', title: '', defaultName: '' }, 'promise'],
        ['openPath', [], { type: 'openPath', id: 'x9', path: '' }, 'promise'],
        ['openUrl', ['https://example.test/'], { type: 'openUrl', id: 'x10', url: 'https://example.test/' }, 'promise'],
        ['mapFolder', ['C:\\预览'], { type: 'mapFolder', id: 'x11', path: 'C:\\预览' }, 'promise'],
        ['clipboardRead', [], { type: 'clipboard', id: 'x12', op: 'read' }, 'promise'],
        ['clipboardWrite', [null], { type: 'clipboard', id: 'x13', op: 'write', text: '' }, 'promise'],
        ['clipboardWrite', [7], { type: 'clipboard', id: 'x14', op: 'write', text: '7' }, 'promise'],
        ['getWinPrefs', [], { type: 'winpref', id: 'x15', op: 'get' }, 'promise'],
        ['setWinPrefs', [1, 0], { type: 'winpref', id: 'x16', op: 'set', saveSize: true, savePos: false }, 'promise'],
        ['relaunchAdmin', [], { type: 'relaunchAdmin', id: 'x17' }, 'promise'],
        ['relaunchAdmin', ['--gui a'], { type: 'relaunchAdmin', id: 'x18', args: '--gui a' }, 'promise'],
        ['cancel', ['h3'], { type: 'cancel', id: 'h3', policy: 'always' }, 'undefined'],
        ['drag', [], 'drag', 'undefined'],
        ['minimize', [], 'min', 'undefined'],
        ['maximize', [], 'max', 'undefined'],
        ['close', [], 'close', 'undefined'],
      ];
      for (const [method, args, expected, returned] of cases) {
        const seen = await postedBy(page, method, args);
        assert.deepEqual(seen, { posted: expected, returned }, `${method}(${JSON.stringify(args)})`);
      }
    });
  });

  test('options objects given to save, pickFolder and pickMulti get their mode set in place', async () => {
    await withPage({}, async (page) => {
      const modes = await page.evaluate(() =>
        ['save', 'pickFolder', 'pickMulti'].map((method) => {
          const options = { mode: 'open', title: 't' };
          window.toolHost[method](options);
          return options.mode;
        }),
      );
      assert.deepEqual(modes, ['save', 'folder', 'multi']);
    });
  });

  test('type and id cannot be overridden by the data of a request', async () => {
    await withPage({}, async (page) => {
      const seen = await postedBy(page, 'openPath', ['C:\\x']);
      assert.equal(seen.posted.type, 'openPath');
      // A page cannot smuggle another type through the path either: it is only a value.
      const tricky = await postedBy(page, 'openUrl', ['","type":"run']);
      assert.deepEqual(tricky.posted, { type: 'openUrl', id: tricky.posted.id, url: '","type":"run' });
    });
  });

  test('a failing channel rejects the request and leaves nothing pending', async () => {
    await withPage({ failPosts: true }, async (page) => {
      const outcome = await page.evaluate(async () => {
        const results = [];
        for (const call of [() => window.toolHost.run('state'), () => window.toolHost.openUrl('https://a.test/')]) {
          try {
            await call();
            results.push('resolved');
          } catch (error) {
            results.push(String(error.message));
          }
        }
        return results;
      });
      assert.deepEqual(outcome, ['the host channel is closed', 'the host channel is closed']);
    });
  });
});

describe('replies and host messages', { concurrency: true }, () => {
  test('each reply type resolves the request with the same id with the message itself', async () => {
    await withPage({}, async (page) => {
      const cases = [
        ['run', ['--ui state'], { type: 'result', code: 0, out: '{"ok":true}' }],
        ['run', ['--ui capture'], { type: 'result', code: -2, out: '', canceled: true }],
        ['pick', [], { type: 'pick', cancel: false, path: 'C:\\a.png', paths: ['C:\\a.png'] }],
        ['clipboardRead', [], { type: 'clipboard', ok: true, text: '剪贴板' }],
        ['openUrl', ['https://a.test/'], { type: 'action', ok: false }],
        ['mapFolder', ['C:\\p'], { type: 'result', ok: true, host: 'media.local', baseUrl: 'https://media.local/1/' }],
        ['getWinPrefs', [], { type: 'action', ok: true, saveSize: false, savePos: true }],
      ];
      for (const [method, args, reply] of cases) {
        const resolved = await page.evaluate(
          async ({ method, args, reply }) => {
            const promise = window.toolHost[method](...args);
            const posted = JSON.parse(window.__fakeHost.posts.at(-1));
            // Another pending request's reply first: it must not resolve this one.
            window.__fakeHost.deliver({ ...reply, id: 'h999' });
            window.__fakeHost.deliver({ ...reply, id: posted.id });
            return { value: await promise, id: posted.id };
          },
          { method, args, reply },
        );
        assert.deepEqual(resolved.value, { ...reply, id: resolved.id }, method);
      }
    });
  });

  test('host messages reach the right page event, first match wins', async () => {
    await withPage({}, async (page) => {
      await page.evaluate(() => {
        window.__seen = [];
        window.toolHost.onEvent((message) => window.__seen.push(['event', message]));
        window.toolHost.onDrop((paths) => window.__seen.push(['drop', paths]));
        window.toolHost.onLaunch((args) => window.__seen.push(['launch', args, window.__toolLaunchArgs]));
        window.addEventListener('toolhost:launch', (event) => window.__seen.push(['window launch', event.detail]));
      });
      const capture = { type: 'glimtak', event: 'capture' };
      const cases = [
        [capture, [['event', capture]]],
        [{ ...capture, id: 'h7' }, []],
        [{ type: 'event', id: 'z1', name: 'x' }, [['event', { type: 'event', id: 'z1', name: 'x' }]]],
        [{ type: 'native', id: 'z2' }, [['event', { type: 'native', id: 'z2' }]]],
        [{ type: 'result', id: 'h404', code: 0, out: '' }, []],
        [{ type: 'action', id: 'x404', ok: true }, []],
        [{ type: 'drop', paths: ['C:\\a b.png', 'D:\\图.jpg'] }, [['drop', ['C:\\a b.png', 'D:\\图.jpg']]]],
        [{ type: 'drop' }, [['drop', []]]],
        [{ type: 'launch', args: '--gui "x y"' }, [['launch', '--gui "x y"', '--gui "x y"'], ['window launch', '--gui "x y"']]],
        [{ type: 'launch' }, [['launch', '', ''], ['window launch', '']]],
        ['__hostShown', []],
        ['{"type":"glimtak"}', []],
        [0, []],
        ['', []],
        [{ event: 'untyped' }, []],
      ];
      for (const [message, expected] of cases) {
        await page.evaluate(() => {
          window.__seen.length = 0;
        });
        await deliver(page, message);
        assert.deepEqual(await page.evaluate(() => window.__seen), expected, JSON.stringify(message));
      }
    });
  });

  test('a client time-out resolves with -3 "执行超时" and the later reply is dropped', async () => {
    await withPage({ beforeNavigate: stillClock }, async (page) => {
      await page.evaluate(() => {
        window.__events = [];
        window.toolHost.onEvent((message) => window.__events.push(message));
        window.__results = {};
        const track = (name, promise) => promise.then((value) => (window.__results[name] = value));
        track('slow', window.toolHost.run('--ui state', { timeoutMs: 100 }));
        track('patient', window.toolHost.run('--ui capture'));
        track('prefs', window.toolHost.getWinPrefs());
      });
      const [slow, patient, prefs] = await requests(page);
      assert.equal(slow.timeoutMs, 100);

      await page.clock.runFor(99);
      assert.deepEqual(await page.evaluate(() => window.__results), {});
      await page.clock.runFor(1);
      assert.deepEqual(await page.evaluate(() => window.__results), {
        slow: { code: -3, out: '执行超时', timeout: true },
      });

      await deliver(page, { type: 'result', id: slow.id, code: 0, out: 'late' });
      await page.clock.runFor(1900);
      const later = await page.evaluate(() => window.__results);
      assert.deepEqual(later.slow, { code: -3, out: '执行超时', timeout: true }, 'the late reply changes nothing');
      assert.deepEqual(later.prefs, { code: -3, out: '执行超时', timeout: true }, 'winpref gives up after 2000 ms');

      // Without a time-out a run waits as long as the host takes.
      await page.clock.runFor(3600 * 1000);
      assert.equal(await page.evaluate(() => 'patient' in window.__results), false);
      await deliver(page, { type: 'result', id: patient.id, code: 0, out: '{"ok":true}' });
      await deliver(page, { type: 'action', id: prefs.id, ok: true, saveSize: true, savePos: true });
      await page.waitForFunction(() => 'patient' in window.__results);
      const final = await page.evaluate(() => window.__results);
      assert.deepEqual(final.patient, { type: 'result', id: patient.id, code: 0, out: '{"ok":true}' });
      assert.deepEqual(final.prefs, { code: -3, out: '执行超时', timeout: true });
      assert.deepEqual(await page.evaluate(() => window.__events), [], 'late replies do not turn into events');
    });
  });
});

describe('late outcomes', { concurrency: true }, () => {
  test('a run answered as timed out or cancelled tells onLate what its command really gave, once', async () => {
    await withPage({ beforeNavigate: stillClock }, async (page) => {
      await page.evaluate(() => {
        window.__late = [];
        window.__events = [];
        window.__results = {};
        window.toolHost.onEvent((message) => window.__events.push(message.event));
        const run = (name, opts) =>
          window.toolHost
            .run('--ui save', { ...opts, onLate: (late) => window.__late.push([name, late.code, late.out]) })
            .then((value) => (window.__results[name] = value.code));
        run('clientTimeout', { timeoutMs: 100 });
        run('hostTimeout', {});
        run('cancelled', {});
        run('answered', {});
        window.toolHost.run('--ui save', { timeoutMs: 100 }).then((value) => (window.__results.unasked = value.code));
      });
      const [clientTimeout, hostTimeout, cancelled, answered, unasked] = await requests(page);
      await page.clock.runFor(100);
      await deliver(page, { type: 'result', id: hostTimeout.id, code: -3, out: '执行超时', timeout: true });
      await deliver(page, { type: 'result', id: cancelled.id, code: -2, out: '已取消', canceled: true });
      await deliver(page, { type: 'result', id: answered.id, code: 0, out: '{"ok":true}' });
      await page.waitForFunction(() => Object.keys(window.__results).length === 5);
      assert.deepEqual(await page.evaluate(() => window.__results),
        { clientTimeout: -3, hostTimeout: -3, cancelled: -2, answered: 0, unasked: -3 });

      // The command's own result after a time-out on this side; the host's late outcome after its
      // own time-out or a cancel. A request answered with its own result, or one that did not
      // ask, hears nothing more; a second outcome for one id is not passed on.
      const late = (id, code, out) => ({ type: 'event', event: 'lateResult', id, code, out });
      await deliver(page, { type: 'result', id: clientTimeout.id, code: 0, out: '{"ok":true,"path":"A"}' });
      await deliver(page, late(hostTimeout.id, 0, '{"ok":true,"path":"B"}'));
      await deliver(page, late(cancelled.id, 3, '{"ok":false,"message":"保存失败"}'));
      await deliver(page, late(answered.id, 0, 'again'));
      await deliver(page, { type: 'result', id: unasked.id, code: 0, out: 'dropped' });
      await deliver(page, late(hostTimeout.id, 0, 'twice'));
      await page.waitForFunction(() => window.__late.length >= 3);
      assert.deepEqual(await page.evaluate(() => window.__late), [
        ['clientTimeout', 0, '{"ok":true,"path":"A"}'],
        ['hostTimeout', 0, '{"ok":true,"path":"B"}'],
        ['cancelled', 3, '{"ok":false,"message":"保存失败"}'],
      ]);
      // Late outcomes are host events too.
      assert.deepEqual(await page.evaluate(() => window.__events), ['lateResult', 'lateResult', 'lateResult', 'lateResult']);
    });
  });
});

describe('installation', { concurrency: true }, () => {
  test('injected and loaded from app.js, the bridge installs once; from either alone it works', async () => {
    // Runs after the injected bridge (when there is one) and before the page's script tag.
    const countReady =
      'window.__ready=0;window.__firstHost=window.toolHost;' +
      'document.addEventListener("toolhost:ready",()=>{window.__ready++;window.__firstHost=window.__firstHost||window.toolHost;});';
    const cases = [
      { name: 'injected and served', options: {} },
      { name: 'served from memory', options: { memory: true } },
      { name: 'only the script tag', options: { inject: false } },
    ];
    for (const { name, options } of cases) {
      await withPage({ ...options, initScripts: [countReady] }, async (page) => {
        const seen = await page.evaluate(() => ({
          hasHost: typeof window.toolHost === 'object',
          toggles: document.querySelectorAll('.theme-toggle').length,
          sameHost: window.__firstHost === window.toolHost,
        }));
        assert.deepEqual(seen, { hasHost: true, toggles: 1, sameHost: true }, name);
        // The injected run dispatched its ready event before the counter existed; the script tag's
        // run must not dispatch another.
        assert.equal(await page.evaluate(() => window.__ready), options.inject === false ? 1 : 0, name);
      });
    }
  });

  test('a second run of the script in the same document changes nothing', async () => {
    await withPage({}, async (page) => {
      const seen = await page.evaluate(async () => {
        const first = window.toolHost;
        let ready = 0;
        document.addEventListener('toolhost:ready', () => ready++);
        const source = await (await fetch('app.js')).text();
        window.__fakeHost.posts.length = 0;
        (0, eval)(source);
        const promise = first.run('x');
        const posted = JSON.parse(window.__fakeHost.posts.at(-1));
        window.__fakeHost.deliver({ type: 'result', id: posted.id, code: 0, out: 'once' });
        return { same: window.toolHost === first, ready, reply: (await promise).out, id: posted.id };
      });
      assert.deepEqual(seen, { same: true, ready: 0, reply: 'once', id: 'h1' });
    });
  });

  test('outside the host (no webview channel) the script defines nothing', async () => {
    await withPage({ noWebView: true }, async (page) => {
      const seen = await page.evaluate(() => [typeof window.toolHost, typeof window.uiAlert, document.documentElement.hasAttribute('data-theme')]);
      assert.deepEqual(seen, ['undefined', 'undefined', false]);
    });
  });

  test('launch arguments are normalised to text', async () => {
    for (const [given, expected] of [['--x "a b"', '--x "a b"'], [5, ''], [null, '']]) {
      await withPage({ launchArgs: given }, async (page) => {
        assert.equal(await page.evaluate(() => window.__toolLaunchArgs), expected);
      });
    }
  });
});

describe('file drops', { concurrency: true }, () => {
  test('dropped files go to the host as additional objects; other drags are left alone', async () => {
    await withPage({}, async (page) => {
      const outcome = await page.evaluate(() => {
        const fire = (type, fill) => {
          const data = new DataTransfer();
          fill(data);
          const event = new DragEvent(type, { dataTransfer: data, cancelable: true, bubbles: true });
          let reachedPage = false;
          const mark = () => (reachedPage = true);
          document.body.addEventListener(type, mark);
          document.body.dispatchEvent(event);
          document.body.removeEventListener(type, mark);
          return { prevented: event.defaultPrevented, reachedPage, effect: data.dropEffect };
        };
        const files = (data) => {
          data.items.add(new File(['a'], 'a.png'));
          data.items.add(new File(['b'], '图 b.txt'));
        };
        const text = (data) => data.setData('text/plain', 'hello');
        return {
          overFiles: fire('dragover', files),
          overText: fire('dragover', text),
          dropFiles: fire('drop', files),
          dropText: fire('drop', text),
          objectPosts: window.__fakeHost.objectPosts,
        };
      });
      assert.deepEqual(outcome.overFiles.prevented, true);
      assert.equal(outcome.overText.prevented, false);
      assert.deepEqual(outcome.dropFiles.prevented, true);
      assert.deepEqual(outcome.dropFiles.reachedPage, false);
      assert.deepEqual(outcome.dropText, { prevented: false, reachedPage: true, effect: 'none' });
      assert.deepEqual(outcome.objectPosts, [{ message: { type: 'dropFiles' }, files: ['a.png', '图 b.txt'] }]);
    });
  });
});

describe('theme', { concurrency: true }, () => {
  const themeState = (page) =>
    page.evaluate(() => {
      const toggle = document.querySelector('.tb .theme-toggle');
      return {
        theme: document.documentElement.getAttribute('data-theme'),
        toggleBeforeMin: !!toggle && toggle.nextElementSibling === document.querySelector('.wb[data-act="min"]'),
        label: toggle && toggle.getAttribute('aria-label'),
        title: toggle && toggle.title,
        icon: toggle && toggle.querySelector('svg') && toggle.querySelector('svg').getAttribute('viewBox'),
      };
    });

  test('the saved mode is restored per executable name; anything but "light" is dark', async () => {
    const cases = [
      { exeName: 'Glimtak.exe', storage: {}, theme: 'dark' },
      { exeName: 'Glimtak.exe', storage: { 'toolTheme:glimtak.exe': 'light' }, theme: 'light' },
      { exeName: 'Glimtak.exe', storage: { 'toolTheme:glimtak.exe': 'LIGHT' }, theme: 'dark' },
      { exeName: 'Glimtak.exe', storage: { 'toolTheme:Glimtak.exe': 'light' }, theme: 'dark' },
      { exeName: 'MyTool.EXE', storage: { 'toolTheme:mytool.exe': 'light' }, theme: 'light' },
      { exeName: '', storage: { 'toolTheme:default': 'light' }, theme: 'light' },
    ];
    for (const { exeName, storage, theme } of cases) {
      await withPage({ exeName, storage }, async (page) => {
        const state = await themeState(page);
        const label = theme === 'dark' ? '切换浅色模式' : '切换深色模式';
        assert.deepEqual(state, { theme, toggleBeforeMin: true, label, title: label, icon: '0 0 12 12' }, JSON.stringify(storage));
        const words = await controlWords(page);
        assert.equal(words[0], `__theme:${theme}`, 'the mode is told to the host first');
        assert.ok(words.every((word) => word === `__theme:${theme}`), words.join());
      });
    }
  });

  test('the toggle switches, stores and tells the host; the next start restores it', async () => {
    await withPage({}, async (page) => {
      await clearPosts(page);
      await page.click('.theme-toggle');
      assert.equal((await themeState(page)).label, '切换深色模式');
      assert.deepEqual(await controlWords(page), ['__theme:light']);
      assert.equal(await page.evaluate(() => localStorage.getItem('toolTheme:glimtak.exe')), 'light');
      await page.reload();
      assert.equal((await themeState(page)).theme, 'light');
      await clearPosts(page);
      await page.evaluate(() => window.__bindToolWindow({ buttons: true }));
      assert.deepEqual(await controlWords(page), ['__theme:light'], 'binding the window posts the mode again');
      await page.click('.theme-toggle');
      assert.equal((await themeState(page)).theme, 'dark');
      assert.equal(await page.evaluate(() => localStorage.getItem('toolTheme:glimtak.exe')), 'dark');
    });
  });

  test('when storage throws nothing is applied, and the toggle still switches', async () => {
    await withPage({ storageThrows: true }, async (page) => {
      assert.equal((await themeState(page)).theme, null);
      assert.deepEqual(await controlWords(page), []);
      await page.click('.theme-toggle');
      assert.equal((await themeState(page)).theme, 'light');
      assert.deepEqual(await controlWords(page), ['__theme:light']);
    });
  });

  test('a failing channel does not stop the script', async () => {
    await withPage({ failPosts: true, storage: { 'toolTheme:glimtak.exe': 'light' } }, async (page) => {
      const state = await themeState(page);
      assert.equal(state.theme, 'light');
      assert.equal(await page.evaluate(() => typeof window.uiPrompt), 'function');
    });
  });

  test('no minimize button, no toggle', async () => {
    const html = bridgeOnlyPage.replace('<button class="wb" data-act="min" aria-label="最小化">_</button>', '');
    await withPage({ html }, async (page) => {
      assert.equal(await page.locator('.theme-toggle').count(), 0);
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'dark');
    });
  });
});

describe('title bar', { concurrency: true }, () => {
  test('a press on the bare title bar drags the window; presses on its controls do not', async () => {
    await withPage({}, async (page) => {
      await page.evaluate(() => window.__bindToolWindow({ buttons: true }));
      const cases = [
        { selector: '.tb .spacer', button: 'left', words: ['drag'] },
        { selector: '.tb .title', button: 'left', words: ['drag'] },
        { selector: '.tb .spacer', button: 'right', words: [] },
        { selector: '.tb .wb[data-act="close"]', button: 'left', words: [] },
        { selector: '.tb .theme-toggle', button: 'left', words: [] },
        { selector: 'main', button: 'left', words: [] },
      ];
      for (const { selector, button, words } of cases) {
        await clearPosts(page);
        const box = await page.locator(selector).boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.down({ button });
        await page.mouse.up({ button });
        // Wait out the double-click window so that cases do not pair up.
        await page.evaluate(() => document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
        const drags = (await controlWords(page)).filter((word) => word === 'drag');
        assert.deepEqual(drags, words, `${button} press on ${selector}`);
      }
    });
  });

  test('window buttons post their action once, and only when the page asks for buttons', async () => {
    await withPage({}, async (page) => {
      await page.evaluate(() => window.__bindToolWindow({}));
      await clearPosts(page);
      await page.click('.wb[data-act="min"]');
      assert.deepEqual(await controlWords(page), []);
      await page.evaluate(() => {
        window.__bindToolWindow({ buttons: true });
        window.__bindToolWindow({ buttons: true });
      });
      await clearPosts(page);
      for (const act of ['min', 'max', 'close']) await page.click(`.wb[data-act="${act}"]`);
      assert.deepEqual(await controlWords(page), ['min', 'max', 'close']);
    });
  });

  test('two presses close in time and place maximise once and start no second drag', async () => {
    // Each step: a press at an offset (x, y) from the first, after ms, on the bare bar or a button.
    const cases = [
      { name: '400 ms and 3 px apart', steps: [[0, 0, 0], [400, 3, 3]], words: ['drag', 'max'] },
      { name: '500 ms and 5 px apart', steps: [[0, 0, 0], [500, -5, 5]], words: ['drag', 'max'] },
      { name: '501 ms apart', steps: [[0, 0, 0], [501, 0, 0]], words: ['drag', 'drag'] },
      { name: '6 px apart', steps: [[0, 0, 0], [100, 6, 0]], words: ['drag', 'drag'] },
      { name: 'a button press between', steps: [[0, 0, 0], [100, 'button'], [100, 0, 0]], words: ['drag', 'drag'] },
      { name: 'a press elsewhere between', steps: [[0, 0, 0], [100, 'main'], [100, 0, 0]], words: ['drag', 'drag'] },
      { name: 'three quick presses', steps: [[0, 0, 0], [100, 0, 0], [100, 0, 0]], words: ['drag', 'max', 'drag'] },
    ];
    await withPage({ beforeNavigate: stillClock }, async (page) => {
      await page.evaluate(() => window.__bindToolWindow({ buttons: true }));
      const bar = await page.locator('.tb .spacer').boundingBox();
      const button = await page.locator('.wb[data-act="close"]').boundingBox();
      const main = await page.locator('main').boundingBox();
      const x0 = bar.x + bar.width / 2;
      const y0 = bar.y + bar.height / 2;
      for (const { name, steps, words } of cases) {
        await clearPosts(page);
        for (const [ms, dx, dy] of steps) {
          if (ms) await page.clock.runFor(ms);
          let x = x0 + dx;
          let y = y0 + dy;
          if (dx === 'button') [x, y] = [button.x + 4, button.y + 4];
          if (dx === 'main') [x, y] = [main.x + 10, main.y + 10];
          // A button press would also click; the press alone is what the rule is about.
          await page.mouse.move(x, y);
          await page.mouse.down();
          await page.mouse.up();
        }
        const seen = (await controlWords(page)).filter((word) => word === 'drag' || word === 'max');
        assert.deepEqual(seen, words, name);
        await page.clock.runFor(1000);
      }
    });
  });
});

describe('in-page dialogs', { concurrency: true }, () => {
  async function answer(page, action) {
    const layer = page.locator('#__uiLayer');
    await layer.locator('.ui-box').waitFor({ state: 'visible' });
    if (action === 'ok') await layer.locator('.ui-ok').click();
    else if (action === 'cancel') await layer.locator('.ui-cancel').click();
    else if (action === 'backdrop') await page.mouse.click(5, 5);
    else await page.keyboard.press(action);
  }

  test('buttons, keys and the backdrop give each dialog its result', async () => {
    const cases = [
      ['alert', 'ok', undefined],
      ['alert', 'Escape', undefined],
      ['alert', 'Enter', undefined],
      ['alert', 'backdrop', undefined],
      ['confirm', 'ok', true],
      ['confirm', 'cancel', false],
      ['confirm', 'Escape', false],
      ['confirm', 'Enter', true],
      ['confirm', 'backdrop', false],
      ['prompt', 'ok', '初始值 edited'],
      ['prompt', 'cancel', null],
      ['prompt', 'Escape', null],
      ['prompt', 'Enter', '初始值 edited'],
      ['prompt', 'backdrop', null],
    ];
    await withPage({}, async (page) => {
      await page.evaluate(() => {
        window.__pageKeys = [];
        document.addEventListener('keydown', (event) => window.__pageKeys.push(event.key));
      });
      for (const [kind, action, expected] of cases) {
        await page.evaluate((kind) => {
          window.__result = 'pending';
          const call =
            kind === 'alert'
              ? window.uiAlert('正文', '标题')
              : kind === 'confirm'
                ? window.uiConfirm('确认吗？', '', '删除')
                : window.uiPrompt('名称', '初始值', '改名');
          call.then((value) => (window.__result = value));
        }, kind);
        if (kind === 'prompt') {
          await page.keyboard.press('End');
          await page.keyboard.type(' edited');
        }
        await answer(page, action);
        await page.waitForFunction(() => window.__result !== 'pending');
        assert.deepEqual(await page.evaluate(() => window.__result), expected, `${kind} ${action}`);
        assert.equal(await page.locator('#__uiLayer .ui-box').isVisible(), false, `${kind} ${action} closes`);
      }
      const keys = await page.evaluate(() => window.__pageKeys);
      assert.deepEqual(keys.filter((key) => key === 'Escape' || key === 'Enter'), [], 'Escape and Enter stay with the dialog');
    });
  });

  test('dialogs show their parts, take focus and give it back', async () => {
    await withPage({}, async (page) => {
      await page.evaluate(() => {
        const field = document.createElement('input');
        field.id = 'field';
        document.querySelector('main').appendChild(field);
        field.focus();
        window.__pending = [window.uiPrompt('新名称', 'abc')];
      });
      const promptView = await page.evaluate(() => ({
        titleHidden: document.querySelector('#__uiLayer .ui-title').hidden,
        focused: document.activeElement.className,
        selected: [document.activeElement.selectionStart, document.activeElement.selectionEnd],
        cancel: !document.querySelector('#__uiLayer .ui-cancel').hidden,
        role: document.querySelector('#__uiLayer .ui-box').getAttribute('role'),
      }));
      assert.deepEqual(promptView, { titleHidden: true, focused: 'ui-input', selected: [0, 3], cancel: true, role: 'dialog' });
      // Tab and Shift+Tab stay inside the dialog.
      const focusAfter = async (key) => {
        await page.keyboard.press(key);
        return page.evaluate(() => document.activeElement.className);
      };
      const order = [];
      for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab']) order.push(await focusAfter(key));
      assert.deepEqual(order, ['ui-cancel', 'ui-ok', 'ui-input', 'ui-ok']);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'field');

      await page.evaluate(() => {
        window.uiAlert('只有确定', '提示');
      });
      const alertView = await page.evaluate(() => ({
        title: document.querySelector('#__uiLayer .ui-title').textContent,
        focused: document.activeElement.className,
        cancel: !document.querySelector('#__uiLayer .ui-cancel').hidden,
        ok: document.querySelector('#__uiLayer .ui-ok').textContent,
        role: document.querySelector('#__uiLayer .ui-box').getAttribute('role'),
        z: getComputedStyle(document.getElementById('__uiLayer')).zIndex,
      }));
      assert.deepEqual(alertView, { title: '提示', focused: 'ui-ok', cancel: false, ok: '确定', role: 'alertdialog', z: '2147483647' });
      await page.keyboard.press('Enter');
    });
  });

  test('a dialog asked for before the body exists waits for it; later ones queue', async () => {
    const early = 'window.__early=[];window.uiConfirm("早","",null).then((v)=>window.__early.push(["first",v]));' +
      'window.uiAlert("再来").then(()=>window.__early.push(["second"]));';
    await withPage({ initScripts: [early] }, async (page) => {
      await page.locator('#__uiLayer .ui-box').waitFor({ state: 'visible' });
      assert.equal(await page.locator('#__uiLayer .ui-text').textContent(), '早');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.__early.length === 1);
      assert.equal(await page.locator('#__uiLayer .ui-text').textContent(), '再来');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.__early.length === 2);
      assert.deepEqual(await page.evaluate(() => window.__early), [['first', true], ['second']]);
    });
  });
});
