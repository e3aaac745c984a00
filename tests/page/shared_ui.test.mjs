// The shared UI (web/app.js, second half, and web/app.css) in headless Chromium with a fake host
// channel: the settings record, the brand and title-bar buttons, the settings and about dialogs,
// the window switches, the border sync and the effects.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  clearPosts,
  closePage,
  controlWords,
  launchBrowser,
  openPage,
  pageErrors,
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

// The host's registry for the window switches: "get" reports it, "set" stores and reports it.
function winprefHost(request) {
  const registry = window.__registry || (window.__registry = { saveSize: true, savePos: false });
  if (request.type !== 'winpref') return null;
  if (window.__refuseWinpref) return { type: 'action', id: request.id, ok: false };
  if (request.op === 'set') {
    registry.saveSize = request.saveSize;
    registry.savePos = request.savePos;
  }
  return { type: 'action', id: request.id, ok: true, saveSize: registry.saveSize, savePos: registry.savePos };
}

async function withPage(options, body) {
  const page = await openPage(browser, { respond: winprefHost, ...options });
  try {
    await page.evaluate(() => window.__bindToolWindow({ buttons: true }));
    await body(page);
    assert.deepEqual(pageErrors(page), []);
  } finally {
    await closePage(page);
  }
}

const settingsState = (page) =>
  page.evaluate(() => {
    const html = document.documentElement;
    const mask = document.getElementById('tooluiSettingsMask');
    const main = document.querySelector('main');
    return {
      text: html.getAttribute('data-tool-text'),
      motion: html.getAttribute('data-tool-motion'),
      mainText: main.style.getPropertyValue('--text'),
      pressed: Array.from(mask.querySelectorAll('.toolui-seg-btn[aria-pressed="true"]'), (b) => b.dataset.size),
      color: mask.querySelector('.toolui-color').value,
      note: document.getElementById('tooluiColorNote').textContent,
      switches: Object.fromEntries(
        Array.from(mask.querySelectorAll('.toolui-switch'), (s) => [s.dataset.key, s.getAttribute('aria-checked')]),
      ),
    };
  });

const storedRecord = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('toolUi:glimtak.exe')));

async function openSettings(page) {
  await page.click('.toolui-settings-toggle');
  await page.locator('#tooluiSettingsMask.show').waitFor();
}

describe('settings record', { concurrency: true }, () => {
  test('stored settings load field by field; the window switches always come from the host', async () => {
    const defaults = { text: 'normal', motion: 'on', mainText: '', pressed: ['normal'], color: '#f5f7fb' };
    const cases = [
      { stored: null, seen: defaults },
      { stored: 'not json', seen: defaults },
      { stored: '[1,2]', seen: defaults },
      { stored: { textSize: 'large', motion: false }, seen: { ...defaults, text: 'large', motion: 'off', pressed: ['large'] } },
      { stored: { textSize: 'huge', motion: 'false' }, seen: defaults },
      { stored: { textSize: 'LARGE', motion: 0 }, seen: defaults },
      { stored: { textColorDark: '#ABCDEF' }, seen: { ...defaults, mainText: '#ABCDEF', color: '#abcdef' } },
      { stored: { textColorDark: '#abc' }, seen: defaults },
      { stored: { textColorDark: 'red' }, seen: defaults },
      { stored: { textColorDark: '#12345g' }, seen: defaults },
      { stored: { textColorDark: ' #123456' }, seen: defaults },
      { stored: { textColorLight: '#123456' }, seen: defaults },
      { stored: { saveSize: false, savePos: true }, seen: defaults },
    ];
    await withPage({}, async (page) => {
      for (const { stored, seen } of cases) {
        await page.evaluate((stored) => {
          localStorage.clear();
          if (stored !== null) localStorage.setItem('toolUi:glimtak.exe', typeof stored === 'string' ? stored : JSON.stringify(stored));
        }, stored);
        await page.reload();
        // The host's registry says size on, position off.
        await page.waitForFunction(() => document.querySelector('.toolui-switch[data-key="savePos"]').getAttribute('aria-checked') === 'false');
        const state = await settingsState(page);
        const expected = { ...seen, note: '深色模式单独保存', switches: { motion: seen.motion === 'on' ? 'true' : 'false', saveSize: 'true', savePos: 'false' } };
        assert.deepEqual(state, expected, JSON.stringify(stored));
      }
    });
  });

  test('the record is kept per executable name and written whole', async () => {
    await withPage({ exeName: 'Other.EXE', storage: { 'toolUi:glimtak.exe': '{"textSize":"largest"}' } }, async (page) => {
      assert.equal((await settingsState(page)).text, 'normal');
      await openSettings(page);
      await page.click('.toolui-seg-btn[data-size="small"]');
      const record = await page.evaluate(() => JSON.parse(localStorage.getItem('toolUi:other.exe')));
      assert.deepEqual(record, { textSize: 'small', textColorDark: '', textColorLight: '', motion: true, saveSize: true, savePos: false });
    });
  });

  test('when storage throws the defaults apply and the controls still work', async () => {
    await withPage({ storageThrows: true }, async (page) => {
      await openSettings(page);
      await page.click('.toolui-seg-btn[data-size="larger"]');
      assert.equal((await settingsState(page)).text, 'larger');
    });
  });
});

describe('title bar chrome', { concurrency: true }, () => {
  test('brand mark and the two buttons sit in the title bar, labelled, before the theme toggle', async () => {
    await withPage({}, async (page) => {
      const bar = await page.evaluate(() => ({
        order: Array.from(document.querySelectorAll('.tb > *'), (e) => e.className || e.tagName),
        brand: document.querySelector('.title-wrap .title + .title-brand').textContent,
        buttons: Array.from(document.querySelectorAll('.toolui-settings-toggle, .toolui-about-toggle'), (b) => [
          b.getAttribute('aria-label'),
          b.title,
          b.getAttribute('aria-controls'),
          b.getAttribute('aria-expanded'),
        ]),
        layers: ['tooluiSettingsMask', 'tooluiAboutMask', 'tooluiGlow', 'tooluiBurst', 'tooluiRippleLayer'].map(
          (id) => document.getElementById(id).parentElement === document.body,
        ),
      }));
      assert.deepEqual(bar.order, ['logo', 'title-wrap', 'spacer', 'toolui-settings-toggle', 'toolui-about-toggle', 'theme-toggle', 'wb', 'wb', 'wb']);
      assert.equal(bar.brand, '【Vandrel出品】');
      assert.deepEqual(bar.buttons, [
        ['界面设置', '界面设置', 'tooluiSettingsMask', 'false'],
        ['关于', '关于', 'tooluiAboutMask', 'false'],
      ]);
      assert.deepEqual(bar.layers, [true, true, true, true, true]);
    });
  });

  test('a re-rendered title bar gets its brand and buttons again, once', async () => {
    await withPage({}, async (page) => {
      const count = await page.evaluate(() => {
        const bar = document.querySelector('.tb');
        bar.innerHTML = '<span class="title">新标题</span><span class="spacer"></span><button class="wb" data-act="min">_</button>';
        window.__bindToolWindow({ buttons: true });
        window.__bindToolWindow({ buttons: true });
        return ['.title-brand', '.toolui-settings-toggle', '.toolui-about-toggle', '.theme-toggle', '#tooluiSettingsMask'].map(
          (selector) => document.querySelectorAll(selector).length,
        );
      });
      assert.deepEqual(count, [1, 1, 1, 1, 1]);
    });
  });

  test('a page with its own dialogs gets none of the shared UI, and the style sheet still applies', async () => {
    const html = toolPage({ body: '<div id="settingsMask"></div><div id="aboutMask"></div>' });
    await withPage({ html }, async (page) => {
      const seen = await page.evaluate(() => ({
        added: ['.title-brand', '.toolui-settings-toggle', '#tooluiSettingsMask', '#tooluiGlow'].map((s) => !!document.querySelector(s)),
        mark: document.documentElement.getAttribute('data-tool-ui'),
        tbHeight: getComputedStyle(document.querySelector('.tb')).height,
      }));
      assert.deepEqual(seen, { added: [false, false, false, false], mark: 'custom', tbHeight: '46px' });
      assert.deepEqual((await requests(page)).filter((r) => r.type === 'winpref'), []);
    });
  });
});

describe('settings dialog', { concurrency: true }, () => {
  test('text size zooms the content and the status line but never the title bar', async () => {
    const cases = [
      ['small', '0.92'],
      ['normal', '1'],
      ['large', '1.08'],
      ['larger', '1.16'],
      ['largest', '1.24'],
    ];
    await withPage({}, async (page) => {
      await openSettings(page);
      for (const [size, zoom] of cases) {
        await page.click(`.toolui-seg-btn[data-size="${size}"]`);
        const seen = await page.evaluate(() => ['main', 'footer', '.tb'].map((s) => getComputedStyle(document.querySelector(s)).zoom));
        assert.deepEqual(seen, [zoom, zoom, '1'], size);
        assert.equal((await storedRecord(page)).textSize, size);
      }
      await page.evaluate(() => document.body.classList.add('fs'));
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('main')).zoom), '1');
    });
  });

  test('text colours are kept per theme and follow theme changes', async () => {
    await withPage({}, async (page) => {
      await openSettings(page);
      await page.locator('.toolui-color').fill('#ff8800');
      let state = await settingsState(page);
      assert.equal(state.mainText, '#ff8800');
      assert.equal((await storedRecord(page)).textColorDark, '#ff8800');
      const boxText = await page.evaluate(() => document.querySelector('.toolui-settings-box').style.getPropertyValue('--text-3'));
      assert.equal(boxText, '#ff8800');

      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
      await page.waitForFunction(() => document.getElementById('tooluiColorNote').textContent === '浅色模式单独保存');
      state = await settingsState(page);
      assert.deepEqual([state.mainText, state.color], ['', '#1c2430'], 'no light colour stored: the theme colour');
      await page.locator('.toolui-color').fill('#003366');

      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
      await page.waitForFunction(() => document.getElementById('tooluiColorNote').textContent === '深色模式单独保存');
      state = await settingsState(page);
      assert.deepEqual([state.mainText, state.color], ['#ff8800', '#ff8800']);

      await page.click('.toolui-color-reset');
      state = await settingsState(page);
      assert.deepEqual([state.mainText, state.color], ['', '#f5f7fb']);
      const record = await storedRecord(page);
      assert.deepEqual([record.textColorDark, record.textColorLight], ['', '#003366']);
    });
  });

  test('window switches go to the host through winpref and show what it answers', async () => {
    await withPage({}, async (page) => {
      await page.waitForFunction(() => window.__registry);
      await openSettings(page);
      await clearPosts(page);
      await page.click('.toolui-switch[data-key="saveSize"]');
      await page.click('.toolui-switch[data-key="savePos"]');
      const sets = (await requests(page)).filter((r) => r.type === 'winpref');
      assert.deepEqual(
        sets.map(({ op, saveSize, savePos }) => ({ op, saveSize, savePos })),
        [
          { op: 'set', saveSize: false, savePos: false },
          { op: 'set', saveSize: false, savePos: true },
        ],
      );
      assert.deepEqual(await page.evaluate(() => window.__registry), { saveSize: false, savePos: true });

      // A refused request leaves the switch as it was set.
      await page.evaluate(() => (window.__refuseWinpref = true));
      await page.click('.toolui-switch[data-key="savePos"]');
      await page.waitForTimeout(50);
      assert.deepEqual((await settingsState(page)).switches, { motion: 'true', saveSize: 'false', savePos: 'false' });
    });
  });

  test('the host is asked for the switches at boot and at every opening, one request at a time', async () => {
    // A host that never answers: the one request stays outstanding until its 2000 ms are up.
    await withPage({ respond: null, beforeNavigate: stillClock }, async (page) => {
      const gets = async () => (await requests(page)).filter((r) => r.type === 'winpref' && r.op === 'get').length;
      assert.equal(await gets(), 1);
      await openSettings(page);
      await page.keyboard.press('Escape');
      await page.clock.runFor(200);
      await openSettings(page);
      assert.equal(await gets(), 1);
      await page.keyboard.press('Escape');
      await page.clock.runFor(2000);
      await openSettings(page);
      assert.equal(await gets(), 2);
    });
    await withPage({}, async (page) => {
      const gets = async () => (await requests(page)).filter((r) => r.type === 'winpref' && r.op === 'get').length;
      await page.waitForFunction(() => window.__registry);
      await page.evaluate(() => {
        window.__registry.savePos = true;
      });
      await openSettings(page);
      await page.waitForFunction(() => document.querySelector('.toolui-switch[data-key="savePos"]').getAttribute('aria-checked') === 'true');
      assert.equal(await gets(), 2);
    });
  });

  test('the motion switch turns effects and animations off, and is saved', async () => {
    await withPage({}, async (page) => {
      await openSettings(page);
      await page.click('.toolui-switch[data-key="motion"]');
      assert.equal((await settingsState(page)).motion, 'off');
      assert.equal((await storedRecord(page)).motion, false);
      const transition = await page.evaluate(() => getComputedStyle(document.querySelector('.toolui-box')).transitionDuration);
      assert.ok(parseFloat(transition) < 0.0001, transition);
    });
  });
});

describe('about dialog', { concurrency: true }, () => {
  const aboutView = (page) =>
    page.evaluate(() => {
      const box = document.querySelector('.toolui-about-box');
      const icon = box.querySelector('.toolui-about-icon');
      return {
        name: box.querySelector('.toolui-about-name').textContent,
        id: box.querySelector('.toolui-about-id').textContent,
        version: box.querySelector('.toolui-version').textContent,
        description: box.querySelector('.toolui-about-desc').textContent,
        icon: icon.hidden ? null : icon.getAttribute('src').slice(0, 10),
        author: box.querySelector('.toolui-about-value').textContent,
      };
    });

  test('its facts come from the page, with defaults', async () => {
    const page = (title, head, footer, logo = true) => {
      let html = toolPage({ title, footer }).replace('<meta name="tool-cli" content="FakeTool.exe">', head);
      if (!logo) html = html.replace(/<img class="logo"[^>]*>/, '');
      return html;
    };
    const cli = '<meta name="tool-cli" content="Glimtak.EXE">';
    const desc = '<meta name="tool-desc" content="截屏、标注、保存。">';
    const defaultDesc = 'Vandrel出品的 Windows 单文件小工具。';
    const cases = [
      [page('Glimtak · 截图', cli + desc, '<span>v1.2.3</span><span>就绪</span><span>V2.0</span>'),
        { name: 'Glimtak · 截图', id: 'Glimtak', version: 'V2.0', description: '截屏、标注、保存。', icon: 'data:image' }],
      [page('   ', cli, '<span>就绪</span>'),
        { name: 'Glimtak', id: 'Glimtak', version: 'v1.0', description: defaultDesc, icon: 'data:image' }],
      [page('', '', '<span>v1.2.3.4</span><span>1.2</span>', false),
        { name: '工具箱', id: '', version: 'v1.0', description: defaultDesc, icon: null }],
    ];
    for (const [html, expected] of cases) {
      await withPage({ html }, async (page) => {
        await page.click('.toolui-about-toggle');
        await page.locator('#tooluiAboutMask.show').waitFor();
        assert.deepEqual(await aboutView(page), { ...expected, author: 'Vandrel' });
      });
    }
  });

  test('the site link opens through the host and never in the window', async () => {
    await withPage({}, async (page) => {
      await page.click('.toolui-about-toggle');
      await clearPosts(page);
      const url = page.url();
      await page.click('.toolui-site');
      const asked = (await requests(page)).filter((r) => r.type === 'openUrl');
      assert.equal(asked.length, 1);
      assert.match(asked[0].url, /^https:\/\//);
      assert.equal(await page.locator('.toolui-site').getAttribute('href'), asked[0].url);
      assert.equal(page.url(), url);
    });
  });

  test('focus moves into the dialog, stays inside it and comes back when it closes', async () => {
    await withPage({}, async (page) => {
      await page.focus('.toolui-about-toggle');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('toolui-close'));
      const order = [];
      for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        order.push(await page.evaluate(() => document.activeElement.className));
      }
      assert.deepEqual(order, ['toolui-site', 'toolui-close', 'toolui-site', 'toolui-close']);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('tooluiAboutMask').hidden);
      assert.equal(await page.evaluate(() => document.activeElement.className), 'toolui-about-toggle');
      assert.equal(await page.locator('.toolui-about-toggle').getAttribute('aria-expanded'), 'false');
    });
  });
});

describe('dialogs together', { concurrency: true }, () => {
  test('opening settings over about closes about at once; each way of closing works', async () => {
    await withPage({}, async (page) => {
      await page.click('.toolui-about-toggle');
      const switched = await page.evaluate(() => {
        document.querySelector('.toolui-settings-toggle').click();
        return {
          aboutHidden: document.getElementById('tooluiAboutMask').hidden,
          settingsShown: document.getElementById('tooluiSettingsMask').classList.contains('show'),
          expanded: [document.querySelector('.toolui-about-toggle'), document.querySelector('.toolui-settings-toggle')].map((b) =>
            b.getAttribute('aria-expanded'),
          ),
        };
      });
      assert.deepEqual(switched, { aboutHidden: true, settingsShown: true, expanded: ['false', 'true'] });

      const closers = {
        'close button': () => page.click('#tooluiSettingsMask .toolui-close'),
        'mask outside the box': () => page.mouse.click(3, 200),
        Escape: () => page.keyboard.press('Escape'),
      };
      await page.keyboard.press('Escape');
      for (const [name, close] of Object.entries(closers)) {
        await page.waitForFunction(() => document.getElementById('tooluiSettingsMask').hidden);
        await openSettings(page);
        await close();
        await page.waitForFunction(() => document.getElementById('tooluiSettingsMask').hidden, null, { timeout: 3000 });
        assert.ok(true, name);
      }
    });
  });

  test('the border band takes the colour of the dimmed page while a dialog is open', async () => {
    await withPage({}, async (page) => {
      const borderWords = async () => (await controlWords(page)).filter((w) => w.startsWith('__border:'));
      assert.deepEqual(await borderWords(page), ['__border:reset']);
      await clearPosts(page);
      await openSettings(page);
      // rgba(4,6,10,.56) over #141518 (dark) and rgba(15,23,42,.28) over #F3F5F9 (light).
      assert.deepEqual(await borderWords(page), ['__border:0b0d10']);
      await page.evaluate(() => document.querySelector('.theme-toggle').click());
      await page.waitForFunction(() => window.__fakeHost.posts.includes('__border:b3b7bf'));
      await clearPosts(page);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.__fakeHost.posts.includes('__border:reset'));
      assert.deepEqual(await borderWords(page), ['__border:reset']);
    });
  });
});

describe('effects', { concurrency: true }, () => {
  const effectCounts = (page) =>
    page.evaluate(() => ({
      sparks: document.querySelectorAll('#tooluiBurst .toolui-spark').length,
      rings: document.querySelectorAll('#tooluiBurst .toolui-burst-ring').length,
      ripples: document.querySelectorAll('#tooluiRippleLayer .toolui-ripple').length,
      glow: document.getElementById('tooluiGlow').classList.contains('on'),
    }));

  test('bursts, ripples and the glow follow the pointer while motion is on, and none with it off', async () => {
    for (const motion of [true, false]) {
      const options = {
        storage: { 'toolUi:glimtak.exe': JSON.stringify({ motion }) },
        beforeNavigate: stillClock,
      };
      await withPage(options, async (page) => {
        // Time stands still unless the test moves it, so nothing expires between two looks. The
        // page's own clock starts near zero, inside the pointer throttle: let it pass first.
        await page.clock.runFor(100);
        await page.mouse.move(300, 300);
        await page.mouse.move(320, 310);
        await page.clock.runFor(40);
        const glow = await effectCounts(page);
        await page.click('.toolui-settings-toggle');
        const afterSettings = await effectCounts(page);
        await page.keyboard.press('Escape');
        await page.clock.runFor(1000);
        await page.evaluate(() => document.querySelector('.toolui-about-toggle').click());
        const afterAbout = await effectCounts(page);
        if (motion) {
          assert.equal(glow.glow, true);
          assert.deepEqual(afterSettings, { sparks: 8, rings: 1, ripples: 1, glow: false });
          assert.deepEqual(afterAbout, { sparks: 14, rings: 1, ripples: 0, glow: false });
          const transform = await page.evaluate(() => document.getElementById('tooluiGlow').style.transform);
          assert.equal(transform, 'translate(60px, 50px)');
        } else {
          assert.deepEqual([glow, afterSettings, afterAbout], Array(3).fill({ sparks: 0, rings: 0, ripples: 0, glow: false }));
        }
      });
    }
  });

  test('a ripple is 1.12 times the larger side of its button, within 24 to 88 pixels', async () => {
    await withPage({ beforeNavigate: stillClock }, async (page) => {
      const sizes = await page.evaluate(() => {
        const main = document.querySelector('main');
        return [[10, 10], [30, 20], [40, 60], [200, 30]].map(([width, height]) => {
          const button = document.createElement('button');
          button.style.cssText = `width:${width}px;height:${height}px;padding:0;border:0;display:block`;
          main.appendChild(button);
          const rect = button.getBoundingClientRect();
          button.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, clientX: rect.left + 2, clientY: rect.top + 2 }));
          return document.querySelector('#tooluiRippleLayer .toolui-ripple:last-child').style.width;
        });
      });
      assert.deepEqual(sizes, ['24px', '33.6px', `${1.12 * 60}px`, '88px']);
    });
  });

  test('effect elements go away after their time', async () => {
    await withPage({ beforeNavigate: stillClock }, async (page) => {
      await page.click('.toolui-settings-toggle');
      assert.deepEqual(await effectCounts(page), { sparks: 8, rings: 1, ripples: 1, glow: false });
      await page.clock.runFor(520);
      assert.deepEqual(await effectCounts(page), { sparks: 8, rings: 1, ripples: 0, glow: false });
      await page.clock.runFor(130);
      assert.deepEqual(await effectCounts(page), { sparks: 8, rings: 0, ripples: 0, glow: false });
      await page.clock.runFor(130);
      assert.deepEqual(await effectCounts(page), { sparks: 0, rings: 0, ripples: 0, glow: false });
    });
  });

  test('the about box tilts towards the pointer', async () => {
    await withPage({}, async (page) => {
      await page.click('.toolui-about-toggle');
      await page.locator('#tooluiAboutMask.show').waitFor();
      await page.waitForFunction(() => document.querySelector('.toolui-about-box').getAnimations().length === 0);
      const box = await page.locator('.toolui-about-box').boundingBox();
      await page.mouse.move(box.x + box.width * 0.25, box.y + box.height * 0.75);
      const light = await page.evaluate(() => {
        const style = document.querySelector('.toolui-about-box').style;
        return ['--toolui-mx', '--toolui-my', '--toolui-rx', '--toolui-ry'].map((p) => parseFloat(style.getPropertyValue(p)));
      });
      const expected = [25, 75, -0.55, -0.65];
      light.forEach((value, i) => assert.ok(Math.abs(value - expected[i]) < 0.2, `${light} near ${expected}`));
    });
  });
});
