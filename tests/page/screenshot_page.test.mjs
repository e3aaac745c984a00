// The screenshot page's controls and flows in headless Chromium against a model of the engine:
// start-up, settings texts and their quoting, the shot with its busy state, cancellation, save,
// copy, the output folder, tray and hotkey events, drops and the folder picker.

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

async function withPage(body, options) {
  const { context, page, errors } = await openPage(browser, options);
  try {
    await body(page);
    assert.deepEqual(errors.map(String), [], 'no script errors');
  } finally {
    await context.close();
  }
}

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const sent = (page) => page.evaluate(() => window.__fake.sent.slice());
const lastCommand = (page, word) =>
  page.evaluate((w) => window.__fake.commands.filter((c) => c.tokens[1] === w).pop(), word);
const statusIs = (page, value) =>
  page.waitForFunction((v) => document.getElementById('status').textContent === v, value);
const statusStyle = (page) => page.evaluate(() => document.getElementById('status').className);

function optionOf(tokens, name) {
  const at = tokens.indexOf(name, 2);
  return at < 0 ? undefined : tokens[at + 1];
}

async function capture(page, width = 1280, height = 720) {
  await page.evaluate(([w, h]) => {
    window.__fake.nextCapture = { ok: true, width: w, height: h };
  }, [width, height]);
  await page.click('#bShot');
  await previewShown(page);
}

async function previewShown(page) {
  await statusIs(page, '截图完成，可标注后保存');
  await page.waitForFunction(() => {
    const img = document.getElementById('shotImg');
    return img.complete && img.naturalWidth > 0 && !document.getElementById('overlay').hidden &&
      document.getElementById('overlay').width === img.naturalWidth;
  });
}

async function drawRectangle(page) {
  const box = await page.locator('#overlay').boundingBox();
  await page.mouse.move(box.x + 20, box.y + 20);
  await page.mouse.down();
  await page.mouse.move(box.x + 120, box.y + 90, { steps: 4 });
  await page.mouse.up();
}

test('start-up sends init and shows the stored settings under the page metadata', async () => {
  await withPage(async (page) => {
    assert.deepEqual(await sent(page), ['--ui init']);
    const seen = await page.evaluate(() => ({
      title: document.title,
      cli: document.querySelector('meta[name="tool-cli"]').content,
      desc: document.querySelector('meta[name="tool-desc"]').content,
      mode: [...document.querySelectorAll('#modeSeg button.on')].map((b) => b.textContent),
      delay: document.getElementById('delay').value,
      cursor: document.getElementById('cursor').checked,
      format: document.getElementById('format').value,
      quality: document.getElementById('quality').value,
      qualityDisabled: document.getElementById('quality').disabled,
      template: document.getElementById('template').value,
      effDir: document.getElementById('effDir').textContent,
      hot: document.getElementById('hotText').textContent,
      windowButtons: [...document.querySelectorAll('.tb .wb[data-act]')].map((b) => [b.dataset.act, b.getAttribute('aria-label')]),
      imageHidden: document.getElementById('shotImg').hidden,
      hintShown: !document.getElementById('shotEmpty').hidden,
      info: document.getElementById('infoText').textContent,
    }));
    assert.deepEqual(seen, {
      title: 'Glimtak · 截图',
      cli: 'Glimtak.exe',
      desc: '截图与标注，窗口吸附、放大镜与剪贴板。',
      mode: ['区域'],
      delay: '3',
      cursor: false,
      format: '0',
      quality: '90',
      qualityDisabled: true,
      template: 'Snap_%Y%m%d_%H%M%S',
      effDir: '实际输出：C:\\Glimtak\\Snapshots',
      hot: 'Ctrl+Alt+S',
      windowButtons: [['min', '最小化'], ['max', '最大化'], ['close', '关闭']],
      imageHidden: true,
      hintShown: true,
      info: '',
    });
    assert.equal(await statusStyle(page), '');
    assert.deepEqual([await page.isVisible('#shotImg'), await page.isVisible('#overlay'), await page.isVisible('#textPop')],
      [false, false, false], 'nothing but the hint shows in the shot area');
  });
});

test('folder and template texts reach the engine unchanged, whatever quotes and backslashes they hold', async () => {
  const values = [
    'C:\\My Shots\\',
    'C:\\Users\\me\\图片 收藏\\截图',
    'say "hi" now',
    'ends with quote"',
    'a\\"b',
    'C:\\double\\\\',
    '\\\\server\\share\\',
    '  spaced  ',
    '',
  ];
  await withPage(async (page) => {
    for (const value of values) {
      for (const id of ['saveDir', 'template']) {
        // Set without typing, so no second change event comes when the focus moves on.
        const before = (await sent(page)).length;
        await page.$eval(`#${id}`, (input, v) => {
          input.value = v;
          input.dispatchEvent(new Event('change'));
        }, value);
        await page.waitForFunction((n) => window.__fake.sent.length > n, before);
        const command = await lastCommand(page, 'settings');
        assert.equal(optionOf(command.tokens, id === 'saveDir' ? '--saveDir' : '--template'),
          value, `${id} ${JSON.stringify(value)} in ${command.args}`);
        // The other value and the options after it still arrive in their own tokens.
        assert.equal(optionOf(command.tokens, '--format'), '0', command.args);
      }
      // The re-rendered fields show what the engine stored (an empty template falls back).
      assert.equal(await page.inputValue('#saveDir'), value);
      assert.equal(await page.inputValue('#template'), value || 'Snap_%Y%m%d_%H%M%S');
    }
  });
});

test('each settings control sends its text; quality is offered only for JPEG', async () => {
  await withPage(async (page) => {
    await page.click('#modeSeg button[data-v="0"]');
    await page.waitForFunction(() => window.__fake.sent.length === 2);
    assert.equal((await sent(page))[1], '--ui settings --mode 0');
    assert.deepEqual(await page.$$eval('#modeSeg button.on', (bs) => bs.map((b) => b.dataset.v)), ['0']);

    await page.selectOption('#format', '1');
    await page.waitForFunction(() => window.__fake.sent.length === 3);
    assert.equal((await sent(page))[2],
      '--ui settings --mode 0 --delay 3 --cursor 0 --format 1 --quality 90 --template "Snap_%Y%m%d_%H%M%S" --saveDir ""');
    await page.waitForFunction(() => !document.getElementById('quality').disabled);

    await page.check('#cursor');
    await page.selectOption('#delay', '10');
    await page.fill('#quality', '55');
    await page.dispatchEvent('#quality', 'change');
    await page.waitForFunction(() => window.__fake.settings.quality === 55);
    assert.deepEqual(await page.evaluate(() => window.__fake.settings), {
      mode: 0, delay: 10, cursor: true, format: 1, quality: 55, saveDir: '', template: 'Snap_%Y%m%d_%H%M%S',
      toolStyles: '',
    });

    await page.selectOption('#format', '2');
    await page.waitForFunction(() => document.getElementById('quality').disabled);
  });
});

test('the shot sends the settings, then one capture, shows it busy and loads a fresh preview', async () => {
  await withPage(async (page) => {
    await page.evaluate(() => window.__fake.hold());
    await page.click('#bShot');
    await page.evaluate(() => document.getElementById('bShot').click());
    await page.evaluate(() => window.__fake.emit({ type: 'glimtak', event: 'capture' }));
    const during = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      busy: document.getElementById('shotwrap').classList.contains('busy'),
      working: document.getElementById('bShot').classList.contains('working'),
      disabled: ['bShot', 'bSave', 'bCopy'].map((id) => document.getElementById(id).disabled),
    }));
    assert.deepEqual(during, { status: '准备截图…', busy: true, working: true, disabled: [true, true, true] });
    await page.evaluate(() => window.__fake.release());
    await previewShown(page);
    const calls = (await sent(page)).slice(1);
    assert.equal(calls.length, 2, calls.join('\n'));
    assert.match(calls[0], /^--ui settings --mode 2 --delay 3 /);
    assert.equal(calls[1], '--ui capture --mode 2');

    const first = await page.evaluate(() => ({
      src: document.getElementById('shotImg').src,
      canvas: [document.getElementById('overlay').width, document.getElementById('overlay').height],
      busy: document.getElementById('shotwrap').className,
      info: document.getElementById('infoText').textContent,
      mapped: window.__fake.posted.filter((m) => m.type === 'mapFolder').map((m) => m.path),
    }));
    assert.match(first.src, /^https:\/\/media\.test\/1\/preview\.png\?t=\d+$/);
    assert.deepEqual(first.canvas, [1280, 720]);
    assert.doesNotMatch(first.busy, /busy/);
    assert.equal(first.info, '图像 1280 × 720 · 标注 0 个');
    // The preview folder, then the session folder that holds the recent captures' thumbnails.
    assert.deepEqual(first.mapped, ['C:\\users\\me\\Temp\\OrvaneGlimtak', 'C:\\users\\me\\AppData\\Local\\Glimtak\\session']);
    // The canvas lies exactly over the displayed image.
    const img = await page.locator('#shotImg').boundingBox();
    const canvas = await page.locator('#overlay').boundingBox();
    for (const key of ['x', 'y', 'width', 'height']) assert.ok(Math.abs(img[key] - canvas[key]) < 1, key);

    // A larger capture: the preview is the whole picture, fetched again.
    await capture(page, 3840, 2160);
    const second = await page.evaluate(() => document.getElementById('shotImg').src);
    // The same folder, already mapped: only the query changes, so the file is fetched again.
    assert.match(second, /^https:\/\/media\.test\/1\/preview\.png\?t=\d+$/);
    assert.notEqual(second, first.src);
    assert.equal(await page.evaluate(() => window.__fake.posted.filter((m) => m.type === 'mapFolder').length), 2,
      'each folder mapped once');
    assert.equal(await text(page, 'infoText'), '图像 3840 × 2160 · 标注 0 个');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('overlay').width, document.getElementById('overlay').height]), [3840, 2160]);
  });
});

test('a cancelled or failed capture keeps the drawn annotations; a new picture replaces them', async () => {
  await withPage(async (page) => {
    await capture(page);
    await drawRectangle(page);
    assert.equal(await text(page, 'infoText'), '图像 1280 × 720 · 标注 1 个');

    const outcomes = [
      { message: '已取消', style: '' },
      { message: '抓取屏幕失败', style: 'err' },
    ];
    for (const { message, style } of outcomes) {
      await page.evaluate((m) => {
        window.__fake.nextCapture = { ok: false, message: m };
      }, message);
      await page.click('#bShot');
      await statusIs(page, message);
      assert.equal(await statusStyle(page), style, message);
      assert.equal(await text(page, 'infoText'), '图像 1280 × 720 · 标注 1 个', message);
      assert.equal(await page.evaluate(() => document.getElementById('shotImg').hidden), false);
    }
    await page.click('#bSave');
    await statusIs(page, '已保存');
    assert.equal(decodeShapes(optionOf((await lastCommand(page, 'save')).tokens, '--shapes')).length, 1);

    await capture(page);
    assert.equal(await text(page, 'infoText'), '图像 1280 × 720 · 标注 0 个');
  });
});

test('save and copy need a picture, then report the path or the engine message', async () => {
  await withPage(async (page) => {
    for (const action of [() => page.click('#bSave'), () => page.click('#bCopy'), () => page.keyboard.press('Control+S')]) {
      await page.evaluate(() => {
        document.getElementById('status').textContent = '';
      });
      await action();
      await statusIs(page, '请先截图');
      assert.equal(await statusStyle(page), 'err');
    }
    assert.deepEqual(await sent(page), ['--ui init'], 'nothing was sent without a picture');

    await capture(page);
    await page.fill('#saveDir', 'D:\\截图 输出\\');
    await page.dispatchEvent('#saveDir', 'change');
    await page.waitForFunction(() => window.__fake.settings.saveDir === 'D:\\截图 输出\\');
    await page.selectOption('#format', '1');
    await page.waitForFunction(() => window.__fake.settings.format === 1);

    // A second click while the save is in flight saves nothing more.
    await page.evaluate(() => window.__fake.hold());
    await page.click('#bSave');
    assert.equal(await page.evaluate(() => document.getElementById('bSave').classList.contains('working')), true);
    await page.evaluate(() => document.getElementById('bSave').click());
    await page.keyboard.press('Control+S');
    await page.evaluate(() => window.__fake.release());
    await statusIs(page, '已保存');
    const saves = (await sent(page)).filter((s) => s.startsWith('--ui save'));
    assert.equal(saves.length, 1, saves.join('\n'));
    const tokens = (await lastCommand(page, 'save')).tokens;
    assert.deepEqual(tokens.slice(0, 2), ['--ui', 'save']);
    assert.equal(optionOf(tokens, '--format'), '1');
    assert.equal(optionOf(tokens, '--quality'), '90');
    assert.equal(optionOf(tokens, '--dir'), 'D:\\截图 输出\\');
    assert.equal(optionOf(tokens, '--template'), 'Snap_%Y%m%d_%H%M%S');
    assert.equal(optionOf(tokens, '--shapes'), '');
    assert.equal(await text(page, 'lastPath'), '已保存：D:\\截图 输出\\Snap_%Y%m%d_%H%M%S.jpg');

    // One click on the saved path opens the output folder.
    await page.click('#lastPath');
    await page.waitForFunction(() => window.__fake.sent.includes('--ui opendir'));

    await page.evaluate(() => {
      window.__fake.failSave = '无法创建目录：D:\\截图 输出';
    });
    await page.keyboard.press('Control+S');
    await statusIs(page, '无法创建目录：D:\\截图 输出');
    assert.equal(await statusStyle(page), 'err');

    await page.keyboard.press('Control+Shift+C');
    await statusIs(page, '已复制到剪贴板');
    assert.equal(await statusStyle(page), '');
    assert.deepEqual((await lastCommand(page, 'copy')).tokens, ['--ui', 'copy', '--shapes', '']);
  });
});

test('the tray or hotkey event starts a capture; drops and the folder picker set the save folder', async () => {
  await withPage(async (page) => {
    await page.evaluate(() => window.__fake.emit({ type: 'glimtak', event: 'capture' }));
    await statusIs(page, '截图完成，可标注后保存');
    assert.equal((await sent(page)).filter((s) => s.startsWith('--ui capture')).length, 1);
    // Other events do nothing.
    await page.evaluate(() => window.__fake.emit({ type: 'glimtak', event: 'other' }));
    await page.evaluate(() => window.__fake.emit({ type: 'native', event: 'capture' }));

    await page.evaluate(() => window.__fake.emit({ type: 'drop', paths: ['E:\\拖入 的"夹"\\', 'F:\\second'] }));
    await page.waitForFunction(() => window.__fake.settings.saveDir === 'E:\\拖入 的"夹"\\');
    assert.equal(await page.inputValue('#saveDir'), 'E:\\拖入 的"夹"\\');
    await page.evaluate(() => window.__fake.emit({ type: 'drop', paths: [] }));

    const before = (await sent(page)).length;
    await page.click('#bBrowse'); // cancelled picker
    await page.waitForFunction(() => window.__fake.posted.some((m) => m.type === 'pick'));
    await page.evaluate(() => {
      window.__fake.pickPath = 'G:\\新 文件夹';
    });
    await page.click('#bBrowse');
    await statusIs(page, '保存目录已更新');
    const picks = await page.evaluate(() => window.__fake.posted.filter((m) => m.type === 'pick'));
    assert.deepEqual(picks.map((m) => [m.mode, m.title]), [['folder', '选择截图保存目录'], ['folder', '选择截图保存目录']]);
    assert.equal((await sent(page)).length, before + 1, 'the cancelled picker sent nothing');
    assert.equal(await page.evaluate(() => window.__fake.settings.saveDir), 'G:\\新 文件夹');
    assert.equal(await text(page, 'effDir'), '实际输出：G:\\新 文件夹');
    assert.equal((await sent(page)).filter((s) => s.startsWith('--ui capture')).length, 1);
  });
});

test('a reply without a picture hides the preview; a failed reply shows its message', async () => {
  await withPage(async (page) => {
    await capture(page);
    await page.evaluate(() => {
      window.__fake.image = { has: false, width: 0, height: 0 };
    });
    await page.selectOption('#delay', '0');
    await page.waitForFunction(() => document.getElementById('shotImg').hidden);
    assert.deepEqual(await page.evaluate(() => ({
      hint: document.getElementById('shotEmpty').hidden,
      canvas: document.getElementById('overlay').hidden,
      info: document.getElementById('infoText').textContent,
    })), { hint: false, canvas: true, info: '' });
    assert.deepEqual([await page.isVisible('#shotImg'), await page.isVisible('#shotEmpty')], [false, true]);

    await page.evaluate(() => {
      window.__fake.nextCapture = { ok: false, message: '' };
    });
    await page.click('#bShot');
    await statusIs(page, '操作失败');
    assert.equal(await statusStyle(page), 'err');
  });
});
