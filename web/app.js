// The bridge between a tool page and its host, and the chrome every tool page shares.
//
// The host runs this script in every document before the page's own scripts (right after it has
// set window.__toolExeName and window.__toolLaunchArgs), and the page loads it once more from its
// own <script src="app.js">; that second run ends at the first check below.
//
// The first half is the bridge: window.toolHost (promise-based requests over the web-message
// channel), routing of the host's messages, the file-drop bridge, the light/dark theme, the title
// bar bindings and the in-page alert/confirm/prompt dialogs. The second half is the shared UI:
// the brand mark, the settings and about dialogs and the pointer effects.
(function () {
  'use strict';

  const webview = window.chrome && window.chrome.webview;
  if (!webview || window.toolHost) return;

  // ---------------------------------------------------------------------------------------------
  // Small helpers

  // Storage keys are per tool: "<prefix>" + the lower-case executable name.
  function storageKey(prefix) {
    const exeName = typeof window.__toolExeName === 'string' ? window.__toolExeName : '';
    return prefix + (exeName || 'default').toLowerCase();
  }

  // Posts that must never stop the script (theme, border, drops): a broken channel is ignored.
  function postQuietly(message) {
    try {
      webview.postMessage(message);
    } catch (error) {
      // the host is gone or not listening; the page keeps working on its own
    }
  }

  function whenBodyExists(callback) {
    if (document.body) callback();
    else document.addEventListener('DOMContentLoaded', callback, { once: true });
  }

  // Scripts injected at document creation run before the parser has made the <html> element, so
  // work on it waits until it exists (before anything is painted).
  function withRootElement(callback) {
    if (document.documentElement) {
      callback(document.documentElement);
      return;
    }
    const observer = new MutationObserver(() => {
      if (!document.documentElement) return;
      observer.disconnect();
      callback(document.documentElement);
    });
    observer.observe(document, { childList: true });
  }

  function svgIcon(viewBox, inner) {
    return '<svg viewBox="' + viewBox + '" aria-hidden="true" focusable="false">' + inner + '</svg>';
  }

  // ---------------------------------------------------------------------------------------------
  // Requests and replies

  // One counter for every request; the prefix says what kind of request an id belongs to.
  let seq = 0;
  const pending = new Map();
  const REPLY_TYPES = new Set(['result', 'pick', 'clipboard', 'action']);

  function nextId(prefix) {
    seq += 1;
    return prefix + seq;
  }

  function timeoutReply() {
    return { code: -3, out: '执行超时', timeout: true };
  }

  // Posts message (with its id already set) and resolves with the reply carrying the same id, or
  // with the time-out object when timeoutMs > 0 passes first. A failing post rejects.
  function request(message, timeoutMs) {
    return new Promise((resolve, reject) => {
      const id = message.id;
      let timer = 0;
      const complete = (reply) => {
        if (timer) clearTimeout(timer);
        pending.delete(id);
        resolve(reply);
      };
      pending.set(id, complete);
      if (timeoutMs > 0) timer = setTimeout(() => complete(timeoutReply()), timeoutMs);
      try {
        webview.postMessage(JSON.stringify(message));
      } catch (error) {
        if (timer) clearTimeout(timer);
        pending.delete(id);
        reject(error);
      }
    });
  }

  // Every request other than run and pick: a shallow copy of data with type and id set on top.
  function send(type, data, timeoutMs) {
    const message = Object.assign({}, data);
    message.type = type;
    message.id = nextId('x');
    return request(message, timeoutMs || 0);
  }

  function textOrEmpty(value) {
    return value === null || value === undefined ? '' : String(value);
  }

  // Run requests answered as cancelled or timed out whose caller asked to hear what the command
  // really gave (opts.onLate): id -> callback. A command cannot be stopped in mid-run, so it ends
  // anyway (a save still writes its file); its own result, arriving after a time-out on this
  // side, or the host's late outcome reaches the callback once.
  const lateListeners = new Map();

  function answeredAsAborted(reply) {
    return !!reply && (reply.code === -2 || reply.code === -3);
  }

  function run(args, opts) {
    const options = opts || {};
    const timeoutMs = options.timeoutMs || 0;
    const id = nextId('h');
    const answered = request(
      { type: 'run', id: id, args: textOrEmpty(args), lane: options.lane || 'control', timeoutMs: timeoutMs },
      timeoutMs,
    );
    if (typeof options.onLate !== 'function') return answered;
    return answered.then((reply) => {
      if (answeredAsAborted(reply)) lateListeners.set(id, options.onLate);
      return reply;
    });
  }

  // The real outcome of a run answered as cancelled or timed out, once it comes.
  function deliverLateOutcome(data) {
    if (!hasId(data) || pending.has(data.id) || !lateListeners.has(data.id)) return;
    const late = (data.type === 'event' && data.event === 'lateResult') ||
      (data.type === 'result' && !answeredAsAborted(data));
    if (!late) return;
    const callback = lateListeners.get(data.id);
    lateListeners.delete(data.id);
    // A failing callback must not stop the message handler.
    Promise.resolve(data).then(callback);
  }

  function pick(opts) {
    const options = opts || {};
    return request(
      {
        type: 'pick',
        id: nextId('p'),
        mode: options.mode || 'open',
        filter: options.filter || '',
        title: options.title || '',
        defaultName: options.defaultName || '',
      },
      options.timeoutMs || 0,
    );
  }

  function pickAs(mode, opts) {
    const options = opts || {};
    options.mode = mode;
    return pick(options);
  }

  const WINPREF_TIMEOUT_MS = 2000;

  const toolHost = {
    run: run,
    call: run,
    pick: pick,
    open: () => pick({ mode: 'open' }),
    save: (o) => pickAs('save', o),
    pickFolder: (o) => pickAs('folder', o),
    pickMulti: (o) => pickAs('multi', o),
    openPath: (path) => send('openPath', { path: textOrEmpty(path) }),
    openUrl: (url) => send('openUrl', { url: textOrEmpty(url) }),
    mapFolder: (path) => send('mapFolder', { path: textOrEmpty(path) }),
    clipboardRead: () => send('clipboard', { op: 'read' }),
    clipboardWrite: (text) => send('clipboard', { op: 'write', text: textOrEmpty(text) }),
    getWinPrefs: () => send('winpref', { op: 'get' }, WINPREF_TIMEOUT_MS),
    setWinPrefs: (size, pos) => send('winpref', { op: 'set', saveSize: !!size, savePos: !!pos }, WINPREF_TIMEOUT_MS),
    relaunchAdmin: (args) => send('relaunchAdmin', args ? { args: String(args) } : {}),
    cancel: (id) => {
      webview.postMessage(JSON.stringify({ type: 'cancel', id: id, policy: 'always' }));
    },
    onDrop: (cb) => window.addEventListener('toolhost:drop', (event) => cb(event.detail)),
    onLaunch: (cb) => document.addEventListener('toolhost:launch', (event) => cb(event.detail)),
    onEvent: (cb) => window.addEventListener('toolhost:event', (event) => cb(event.detail)),
    drag: () => webview.postMessage('drag'),
    minimize: () => webview.postMessage('min'),
    maximize: () => webview.postMessage('max'),
    close: () => webview.postMessage('close'),
  };

  function hasId(message) {
    return message.id !== undefined && message.id !== null;
  }

  // First match wins. Replies whose id is no longer pending (late after a client time-out) and
  // plain strings such as "__hostShown" are dropped.
  function onHostMessage(event) {
    const data = event.data;
    if (!data || typeof data !== 'object') return;
    deliverLateOutcome(data);
    const type = data.type;
    if (REPLY_TYPES.has(type) && hasId(data) && pending.has(data.id)) {
      pending.get(data.id)(data);
    } else if (type === 'drop') {
      const paths = Array.isArray(data.paths) ? data.paths : [];
      window.dispatchEvent(new CustomEvent('toolhost:drop', { detail: paths }));
    } else if (type === 'launch') {
      window.__toolLaunchArgs = textOrEmpty(data.args);
      const args = window.__toolLaunchArgs;
      document.dispatchEvent(new CustomEvent('toolhost:launch', { detail: args }));
      window.dispatchEvent(new CustomEvent('toolhost:launch', { detail: args }));
    } else if (type === 'event' || type === 'native' || (typeof type === 'string' && type && !hasId(data))) {
      window.dispatchEvent(new CustomEvent('toolhost:event', { detail: data }));
    }
  }

  // ---------------------------------------------------------------------------------------------
  // File drops: the host turns the page's File objects into absolute paths ("drop" message).

  function dragHasFiles(event) {
    const types = event.dataTransfer && event.dataTransfer.types;
    return !!types && Array.prototype.indexOf.call(types, 'Files') >= 0;
  }

  function installDropBridge() {
    window.addEventListener(
      'dragover',
      (event) => {
        if (!dragHasFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      },
      true,
    );
    window.addEventListener(
      'drop',
      (event) => {
        if (!dragHasFiles(event)) return;
        event.preventDefault();
        event.stopPropagation();
        const files = Array.from(event.dataTransfer.files || []);
        if (files.length === 0 || typeof webview.postMessageWithAdditionalObjects !== 'function') return;
        try {
          webview.postMessageWithAdditionalObjects({ type: 'dropFiles' }, files);
        } catch (error) {
          // nothing to do: the drop is simply lost
        }
      },
      true,
    );
  }

  // ---------------------------------------------------------------------------------------------
  // Theme: saved per tool, applied as data-theme on <html> and told to the host, which paints its
  // border band and the web view's background to match.

  const THEME_LABELS = { dark: '切换浅色模式', light: '切换深色模式' };
  const SUN_ICON = svgIcon(
    '0 0 12 12',
    '<circle cx="6" cy="6" r="2.3" fill="none" stroke="currentColor" stroke-width="1.1"/>' +
      '<path d="M6 .8v1.4M6 9.8v1.4M.8 6h1.4M9.8 6h1.4M2.3 2.3l1 1M8.7 8.7l1 1M2.3 9.7l1-1M8.7 3.3l1-1"' +
      ' stroke="currentColor" stroke-width="1.1" stroke-linecap="round"/>',
  );
  const MOON_ICON = svgIcon(
    '0 0 12 12',
    '<path d="M9.9 7.6A4.4 4.4 0 0 1 4.4 2.1a4.4 4.4 0 1 0 5.5 5.5z" fill="none" stroke="currentColor"' +
      ' stroke-width="1.1" stroke-linejoin="round"/>',
  );

  // "light" or "dark"; null when storage cannot be read at all.
  function savedTheme() {
    try {
      return window.localStorage.getItem(storageKey('toolTheme:')) === 'light' ? 'light' : 'dark';
    } catch (error) {
      return null;
    }
  }

  function currentTheme() {
    const html = document.documentElement;
    return html && html.getAttribute('data-theme') === 'light' ? 'light' : 'dark';
  }

  function themeIsSet() {
    return !!document.documentElement && document.documentElement.hasAttribute('data-theme');
  }

  function refreshThemeToggles() {
    const mode = currentTheme();
    document.querySelectorAll('.theme-toggle').forEach((button) => {
      button.innerHTML = mode === 'dark' ? SUN_ICON : MOON_ICON;
      button.title = THEME_LABELS[mode];
      button.setAttribute('aria-label', THEME_LABELS[mode]);
    });
  }

  function applyTheme(mode) {
    postQuietly('__theme:' + mode);
    withRootElement((html) => {
      html.setAttribute('data-theme', mode);
      refreshThemeToggles();
    });
  }

  function toggleTheme() {
    const next = currentTheme() === 'dark' ? 'light' : 'dark';
    try {
      window.localStorage.setItem(storageKey('toolTheme:'), next);
    } catch (error) {
      // not remembered, but still switched
    }
    applyTheme(next);
  }

  function ensureThemeToggle() {
    if (document.documentElement && !themeIsSet()) {
      const saved = savedTheme();
      if (saved) applyTheme(saved);
    }
    const bar = document.querySelector('.tb');
    if (bar && !bar.querySelector('.theme-toggle')) {
      const minimize = bar.querySelector('.wb[data-act="min"]');
      if (minimize) {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'theme-toggle';
        button.setAttribute('data-act', 'theme');
        button.addEventListener('click', (event) => {
          event.preventDefault();
          toggleTheme();
        });
        minimize.parentNode.insertBefore(button, minimize);
        refreshThemeToggles();
      }
    }
    // A host that missed the first message (it was not listening yet) gets the mode again.
    if (themeIsSet()) postQuietly('__theme:' + currentTheme());
  }

  // ---------------------------------------------------------------------------------------------
  // Title bar: drag, window buttons and the double-click that maximises.

  const DRAG_EXCLUDED = 'button, a, input, select, textarea, [data-act]';
  const DOUBLE_PRESS_EXCLUDED = 'button, a, input, select, textarea, label, [data-act], [role="button"]';
  const DOUBLE_PRESS_MS = 500;
  const DOUBLE_PRESS_PIXELS = 5;
  const WINDOW_ACTIONS = { min: 'min', max: 'max', close: 'close' };
  const boundTitleBars = new WeakSet();
  const boundWindowButtons = new WeakSet();

  function insideAny(target, selector) {
    return !!(target && target.closest && target.closest(selector));
  }

  function bindTitleBarDrag() {
    document.querySelectorAll('.tb').forEach((bar) => {
      if (boundTitleBars.has(bar)) return;
      boundTitleBars.add(bar);
      bar.addEventListener('mousedown', (event) => {
        if (event.button !== 0 || insideAny(event.target, DRAG_EXCLUDED)) return;
        event.preventDefault();
        event.stopPropagation();
        webview.postMessage('drag');
      });
    });
  }

  function bindWindowButtons() {
    document.querySelectorAll('.wb[data-act]').forEach((button) => {
      if (boundWindowButtons.has(button)) return;
      boundWindowButtons.add(button);
      button.addEventListener('click', (event) => {
        const action = WINDOW_ACTIONS[button.getAttribute('data-act')];
        if (!action) return;
        event.preventDefault();
        event.stopPropagation();
        webview.postMessage(action);
      });
    });
  }

  // The host gets no native double-click on a frameless caption, so the page detects one: two
  // primary presses on the bare title bar close in time and place.
  function installTitleBarDoubleClick() {
    let previous = null;
    document.addEventListener(
      'mousedown',
      (event) => {
        const target = event.target;
        const onBareTitleBar =
          event.button === 0 && insideAny(target, '.tb') && !insideAny(target, DOUBLE_PRESS_EXCLUDED);
        if (!onBareTitleBar) {
          previous = null;
          return;
        }
        const now = performance.now();
        if (
          previous &&
          now - previous.time <= DOUBLE_PRESS_MS &&
          Math.abs(event.clientX - previous.x) <= DOUBLE_PRESS_PIXELS &&
          Math.abs(event.clientY - previous.y) <= DOUBLE_PRESS_PIXELS
        ) {
          previous = null;
          event.preventDefault();
          event.stopPropagation();
          webview.postMessage('max');
          return;
        }
        previous = { time: now, x: event.clientX, y: event.clientY };
      },
      true,
    );
  }

  function bindToolWindow(opts) {
    const options = opts || {};
    ensureThemeToggle();
    if (!pageHasOwnDialogs()) addSharedChrome();
    bindTitleBarDrag();
    if (options.buttons === true) bindWindowButtons();
  }

  function pageHasOwnDialogs() {
    return !!(document.getElementById('settingsMask') && document.getElementById('aboutMask'));
  }

  // ---------------------------------------------------------------------------------------------
  // In-page alert, confirm and prompt: dark dialogs instead of the browser's own. One at a time;
  // later calls wait for the earlier ones.

  const UI_LAYER_CSS = `
#__uiLayer{position:fixed;inset:0;z-index:2147483647;display:none;align-items:center;
  justify-content:center;background:rgba(0,0,0,.48);padding:16px;box-sizing:border-box;
  font:13px/1.5 var(--font,"Segoe UI","Microsoft YaHei UI",sans-serif)}
#__uiLayer.open{display:flex}
#__uiLayer .ui-box{width:100%;max-width:440px;box-sizing:border-box;background:var(--panel,#1E2025);
  color:var(--text,#F5F7FB);border:1px solid var(--line,#2C3038);border-radius:var(--r-lg,14px);
  box-shadow:0 18px 48px rgba(0,0,0,.45);padding:18px 18px 14px;outline:none}
#__uiLayer .ui-title{font-weight:600;font-size:14px;margin:0 0 8px}
#__uiLayer .ui-title[hidden]{display:none}
#__uiLayer .ui-text{white-space:pre-wrap;word-break:break-word;max-height:50vh;overflow:auto;
  color:var(--text-2,#C7CFDB)}
#__uiLayer .ui-input{display:block;width:100%;box-sizing:border-box;margin-top:10px;padding:7px 9px;
  background:var(--card,#22252B);color:var(--text,#F5F7FB);border:1px solid var(--line-2,#383D47);
  border-radius:var(--r-sm,7px);font:inherit;outline:none}
#__uiLayer .ui-input:focus{border-color:var(--accent,#4C8DFF)}
#__uiLayer .ui-input[hidden]{display:none}
#__uiLayer .ui-buttons{display:flex;justify-content:flex-end;gap:8px;margin-top:16px}
#__uiLayer button{min-width:72px;padding:6px 14px;border-radius:var(--r-sm,7px);font:inherit;cursor:pointer;
  border:1px solid var(--line-2,#383D47);background:var(--card,#22252B);color:var(--text,#F5F7FB)}
#__uiLayer button:hover{background:var(--card-hover,#272B32)}
#__uiLayer button:focus-visible{outline:2px solid var(--accent,#4C8DFF);outline-offset:1px}
#__uiLayer button.ui-ok{background:var(--accent,#4C8DFF);border-color:transparent;color:#fff}
#__uiLayer button[hidden]{display:none}
`;

  let dialogQueue = Promise.resolve();

  function buildUiLayer() {
    if (window.__uiLayer) return window.__uiLayer;
    const style = document.createElement('style');
    style.id = '__uiLayerStyle';
    style.textContent = UI_LAYER_CSS;
    (document.head || document.body).appendChild(style);

    const layer = document.createElement('div');
    layer.id = '__uiLayer';
    layer.innerHTML =
      '<div class="ui-box" role="dialog" aria-modal="true" aria-labelledby="__uiTitle" aria-describedby="__uiText" tabindex="-1">' +
      '<div class="ui-title" id="__uiTitle"></div>' +
      '<div class="ui-text" id="__uiText"></div>' +
      '<input class="ui-input" type="text" aria-labelledby="__uiText">' +
      '<div class="ui-buttons"><button type="button" class="ui-cancel">取消</button>' +
      '<button type="button" class="ui-ok">确定</button></div></div>';
    document.body.appendChild(layer);
    window.__uiLayer = layer;
    return layer;
  }

  // kind: "alert", "confirm" or "prompt". Resolves with the result of the table below:
  //   OK: true / true / input text; cancel, Escape, backdrop: true / false / null;
  //   Enter: as OK (for prompt only while the input has focus).
  function showDialog(kind, text, title, value, okText) {
    return new Promise((resolve) => {
      const layer = buildUiLayer();
      const box = layer.querySelector('.ui-box');
      const titleLine = layer.querySelector('.ui-title');
      const input = layer.querySelector('.ui-input');
      const okButton = layer.querySelector('.ui-ok');
      const cancelButton = layer.querySelector('.ui-cancel');
      const dismissed = kind === 'alert' ? true : kind === 'confirm' ? false : null;
      const returnFocus = document.activeElement;

      titleLine.textContent = textOrEmpty(title);
      titleLine.hidden = !titleLine.textContent;
      layer.querySelector('.ui-text').textContent = textOrEmpty(text);
      box.setAttribute('role', kind === 'prompt' ? 'dialog' : 'alertdialog');
      box.setAttribute('aria-labelledby', titleLine.hidden ? '__uiText' : '__uiTitle');
      input.hidden = kind !== 'prompt';
      input.value = kind === 'prompt' ? textOrEmpty(value) : '';
      cancelButton.hidden = kind === 'alert';
      okButton.textContent = okText ? String(okText) : '确定';

      function visibleControls() {
        return [input, cancelButton, okButton].filter((element) => !element.hidden);
      }

      function onKey(event) {
        if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          finish(dismissed);
        } else if (event.key === 'Enter') {
          if (kind === 'prompt' && document.activeElement !== input) return;
          event.preventDefault();
          event.stopPropagation();
          finish(kind === 'prompt' ? input.value : true);
        } else if (event.key === 'Tab') {
          // Keep keyboard focus inside the dialog while it is open.
          const controls = visibleControls();
          const index = controls.indexOf(document.activeElement);
          const step = event.shiftKey ? -1 : 1;
          event.preventDefault();
          controls[(index + step + controls.length) % controls.length].focus();
        }
      }
      function onBackdrop(event) {
        if (event.target === layer) finish(dismissed);
      }
      function onOk() {
        finish(kind === 'prompt' ? input.value : true);
      }
      function onCancel() {
        finish(dismissed);
      }
      function finish(result) {
        document.removeEventListener('keydown', onKey, true);
        layer.removeEventListener('mousedown', onBackdrop);
        okButton.removeEventListener('click', onOk);
        cancelButton.removeEventListener('click', onCancel);
        layer.classList.remove('open');
        if (returnFocus && returnFocus.isConnected && typeof returnFocus.focus === 'function') {
          returnFocus.focus({ preventScroll: true });
        }
        resolve(result);
      }

      document.addEventListener('keydown', onKey, true);
      layer.addEventListener('mousedown', onBackdrop);
      okButton.addEventListener('click', onOk);
      cancelButton.addEventListener('click', onCancel);
      layer.classList.add('open');
      if (kind === 'prompt') {
        input.focus();
        input.select();
      } else {
        okButton.focus();
      }
    });
  }

  function queueDialog(kind, text, title, value, okText) {
    const shown = dialogQueue.then(
      () => new Promise((resolve) => whenBodyExists(resolve)),
    ).then(() => showDialog(kind, text, title, value, okText));
    dialogQueue = shown.catch(() => {});
    return shown;
  }

  function uiAlert(text, title) {
    return queueDialog('alert', text, title).then(() => undefined);
  }
  function uiConfirm(text, title, okText) {
    return queueDialog('confirm', text, title, '', okText).then((result) => result === true);
  }
  function uiPrompt(text, value, title) {
    return queueDialog('prompt', text, title, value);
  }

  // =============================================================================================
  // Shared UI: the brand mark, the settings and about dialogs and the pointer effects. A page that
  // brings its own dialogs (#settingsMask and #aboutMask) gets none of it.

  const MAKER = 'Vandrel';
  const MAKER_SITE = 'https://vandrel.dev/glimtak';
  const MAKER_SITE_TEXT = 'vandrel.dev/glimtak';
  const RIGHTS_NOTICE = '© ' + MAKER + '，保留所有权利。';
  const DEFAULT_DESCRIPTION = MAKER + '出品的 Windows 单文件小工具。';

  const TEXT_SIZES = ['small', 'normal', 'large', 'larger', 'largest'];
  const TEXT_SIZE_LABELS = { small: '小', normal: '标准', large: '大', larger: '更大', largest: '最大' };
  const COLOR_PATTERN = /^#[0-9a-f]{6}$/i;
  const DIALOG_CLOSE_MS = 180;
  const FOCUS_DELAY_MS = 40;
  const POINTER_THROTTLE_MS = 32;

  const GEAR_ICON = svgIcon(
    '0 0 16 16',
    '<circle cx="8" cy="8" r="2.2" fill="none" stroke="currentColor" stroke-width="1.3"/>' +
      '<path d="M8 1.2v2M8 12.8v2M1.2 8h2M12.8 8h2M3.2 3.2l1.4 1.4M11.4 11.4l1.4 1.4M3.2 12.8l1.4-1.4M11.4 4.6l1.4-1.4"' +
      ' stroke="currentColor" stroke-width="1.3" stroke-linecap="round"/>',
  );
  const INFO_ICON = svgIcon(
    '0 0 16 16',
    '<circle cx="8" cy="8" r="6.3" fill="none" stroke="currentColor" stroke-width="1.3"/>' +
      '<path d="M8 7.2v4" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>' +
      '<circle cx="8" cy="4.9" r=".9" fill="currentColor"/>',
  );
  const CLOSE_ICON = svgIcon(
    '0 0 12 12',
    '<path d="M2.5 2.5l7 7M9.5 2.5l-7 7" stroke="currentColor" stroke-width="1.3" stroke-linecap="round"/>',
  );

  const ui = {
    settings: null,
    booted: false,
    custom: false,
    dialogs: null, // { settings, about }: { mask, box, toggle, closeButton, closeTimer, returnFocus }
    winPrefsOutstanding: false,
    about: null,
    glow: { frame: 0, last: 0, x: 0, y: 0 },
    lightLast: 0,
  };

  // --- Settings record --------------------------------------------------------------------------

  function defaultUiSettings() {
    return { textSize: 'normal', textColorDark: '', textColorLight: '', motion: true, saveSize: true, savePos: true };
  }

  // Field by field: a malformed value keeps its default. The window switches are never read from
  // here; the host's registry is their only persistent copy.
  function loadUiSettings() {
    const settings = defaultUiSettings();
    let stored = null;
    try {
      stored = JSON.parse(window.localStorage.getItem(storageKey('toolUi:')));
    } catch (error) {
      stored = null;
    }
    if (!stored || typeof stored !== 'object') return settings;
    if (TEXT_SIZES.indexOf(stored.textSize) >= 0) settings.textSize = stored.textSize;
    for (const field of ['textColorDark', 'textColorLight']) {
      if (typeof stored[field] === 'string' && COLOR_PATTERN.test(stored[field])) settings[field] = stored[field];
    }
    if (typeof stored.motion === 'boolean') settings.motion = stored.motion;
    return settings;
  }

  function saveUiSettings() {
    try {
      window.localStorage.setItem(storageKey('toolUi:'), JSON.stringify(ui.settings));
    } catch (error) {
      // kept for this document only
    }
  }

  function setRootAttributes(html) {
    html.setAttribute('data-tool-text', ui.settings.textSize);
    html.setAttribute('data-tool-motion', ui.settings.motion ? 'on' : 'off');
  }

  // --- Boot -------------------------------------------------------------------------------------

  function bootSharedUi() {
    ui.settings = loadUiSettings();
    withRootElement(setRootAttributes);
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bootDocument, { once: true });
    else bootDocument();
    window.addEventListener('load', () => {
      if (!ui.booted) {
        bootDocument();
      } else if (!ui.custom && ui.dialogs) {
        // The page may have re-rendered its title bar meanwhile.
        addSharedChrome();
        applySettings();
      }
    });
  }

  function bootDocument() {
    if (ui.booted) return;
    ui.booted = true;
    if (pageHasOwnDialogs()) {
      ui.custom = true;
      document.documentElement.setAttribute('data-tool-ui', 'custom');
      return;
    }
    whenBodyExists(() => {
      addSharedChrome();
      applySettings();
      installEffects();
      requestWinPrefs();
      new MutationObserver(() => {
        applySettings();
        syncBorder();
      }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
      syncBorder();
    });
  }

  // Brand, buttons and dialogs; each is added once and again only where the page replaced it.
  function addSharedChrome() {
    if (!document.body) return;
    ensureDialogs();
    addBrandMark();
    addTitleBarButtons();
  }

  function addBrandMark() {
    const title = document.querySelector('.tb .title') || document.getElementById('tbTitle');
    if (!title || (title.parentElement && title.parentElement.classList.contains('title-wrap'))) return;
    const wrap = document.createElement('span');
    wrap.className = 'title-wrap';
    title.parentNode.insertBefore(wrap, title);
    wrap.appendChild(title);
    const brand = document.createElement('span');
    brand.className = 'title-brand';
    brand.textContent = '【' + MAKER + '出品】';
    wrap.appendChild(brand);
  }

  function titleBarButton(className, label, icon, controls, onClick) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = className;
    button.title = label;
    button.setAttribute('aria-label', label);
    button.setAttribute('aria-controls', controls);
    button.setAttribute('aria-haspopup', 'dialog');
    button.setAttribute('aria-expanded', 'false');
    button.innerHTML = icon;
    button.addEventListener('click', onClick);
    return button;
  }

  function addTitleBarButtons() {
    const bar = document.querySelector('.tb');
    if (!bar) return;
    let about = bar.querySelector('.toolui-about-toggle');
    if (!about) {
      about = titleBarButton('toolui-about-toggle', '关于', INFO_ICON, 'tooluiAboutMask', (event) => {
        burstFromClick(event, about, 14);
        openDialog('about');
      });
      const before = bar.querySelector('.theme-toggle') || bar.querySelector('.wb[data-act="min"]');
      if (before) before.parentNode.insertBefore(about, before);
      else bar.appendChild(about);
    }
    ui.dialogs.about.toggle = about;
    let settings = bar.querySelector('.toolui-settings-toggle');
    if (!settings) {
      settings = titleBarButton('toolui-settings-toggle', '界面设置', GEAR_ICON, 'tooluiSettingsMask', (event) => {
        burstFromClick(event, settings, 8);
        openDialog('settings');
      });
      about.parentNode.insertBefore(settings, about);
    }
    ui.dialogs.settings.toggle = settings;
    for (const name of ['settings', 'about']) {
      const dialog = ui.dialogs[name];
      dialog.toggle.setAttribute('aria-expanded', isShown(dialog) ? 'true' : 'false');
    }
  }

  // --- Dialogs ----------------------------------------------------------------------------------

  function settingsDialogHtml() {
    const sizes = TEXT_SIZES.map(
      (size) => '<button type="button" class="toolui-seg-btn" data-size="' + size + '" aria-pressed="false">' +
        TEXT_SIZE_LABELS[size] + '</button>',
    ).join('');
    const row = (label, note, control, noteId) =>
      '<div class="toolui-row"><div class="toolui-row-text"><div class="toolui-label">' + label + '</div>' +
      '<div class="toolui-note"' + (noteId ? ' id="' + noteId + '"' : '') + '>' + note + '</div></div>' +
      '<div class="toolui-control">' + control + '</div></div>';
    const toggle = (key, label) =>
      '<button type="button" class="toolui-switch" role="switch" aria-checked="false" data-key="' + key +
      '" aria-label="' + label + '"><span class="toolui-knob"></span></button>';
    return (
      '<div class="toolui-box toolui-settings-box" role="dialog" aria-modal="true" aria-labelledby="tooluiSettingsTitle">' +
      '<div class="toolui-head"><span class="toolui-head-title" id="tooluiSettingsTitle">界面设置</span>' +
      '<button type="button" class="toolui-close" aria-label="关闭设置" title="关闭">' + CLOSE_ICON + '</button></div>' +
      '<div class="toolui-rows">' +
      row('文字大小', '内容区、控件、状态栏', '<div class="toolui-seg" role="group" aria-label="文字大小">' + sizes + '</div>') +
      row(
        '文字颜色',
        '深色模式单独保存',
        '<input type="color" class="toolui-color" aria-label="文字颜色" value="#f5f7fb">' +
          '<button type="button" class="toolui-btn toolui-color-reset">恢复主题色</button>',
        'tooluiColorNote',
      ) +
      row('界面动效', '聚光、涟漪、按钮与弹窗动画', toggle('motion', '界面动效')) +
      row('保存窗口大小', '关闭后每次启动使用默认尺寸', toggle('saveSize', '保存窗口大小')) +
      row('保存窗口位置', '关闭后每次启动居中显示', toggle('savePos', '保存窗口位置')) +
      '</div><div class="toolui-foot">设置保存在本机，仅影响当前工具；窗口开关在关闭时生效。</div></div>'
    );
  }

  function aboutDialogHtml() {
    return (
      '<div class="toolui-box toolui-about-box" role="dialog" aria-modal="true" aria-labelledby="tooluiAboutTitle"' +
      ' aria-describedby="tooluiAboutDesc">' +
      '<div class="toolui-head"><span class="toolui-head-title" id="tooluiAboutTitle">关于</span>' +
      '<button type="button" class="toolui-close" aria-label="关闭关于" title="关闭">' + CLOSE_ICON + '</button></div>' +
      '<div class="toolui-about-header"><img class="toolui-about-icon" alt="">' +
      '<div class="toolui-about-names"><div class="toolui-about-name"></div><div class="toolui-about-id"></div></div>' +
      '<span class="toolui-version" title="版本"></span></div>' +
      '<p class="toolui-about-desc" id="tooluiAboutDesc"></p>' +
      '<div class="toolui-about-rows">' +
      '<div class="toolui-about-row"><span class="toolui-about-key">作者：</span><span class="toolui-about-value">' + MAKER + '</span></div>' +
      '<div class="toolui-about-row"><span class="toolui-about-key">官网：</span>' +
      '<a class="toolui-site" href="' + MAKER_SITE + '">' + MAKER_SITE_TEXT + '<span class="toolui-arrow" aria-hidden="true">↗</span></a></div>' +
      '</div><div class="toolui-foot">' + RIGHTS_NOTICE + '</div></div>'
    );
  }

  function makeMask(id, html) {
    const mask = document.createElement('div');
    mask.id = id;
    mask.className = 'toolui-mask';
    mask.hidden = true;
    mask.innerHTML = html;
    document.body.appendChild(mask);
    return {
      mask: mask,
      box: mask.querySelector('.toolui-box'),
      closeButton: mask.querySelector('.toolui-close'),
      toggle: null,
      closeTimer: 0,
      returnFocus: null,
    };
  }

  function makeLayer(id) {
    const layer = document.createElement('div');
    layer.id = id;
    layer.setAttribute('aria-hidden', 'true');
    document.body.appendChild(layer);
    return layer;
  }

  function ensureDialogs() {
    if (ui.dialogs) return;
    ui.dialogs = {
      settings: makeMask('tooluiSettingsMask', settingsDialogHtml()),
      about: makeMask('tooluiAboutMask', aboutDialogHtml()),
    };
    ui.layers = { glow: makeLayer('tooluiGlow'), burst: makeLayer('tooluiBurst'), ripple: makeLayer('tooluiRippleLayer') };
    wireSettingsControls(ui.dialogs.settings.mask);
    for (const name of ['settings', 'about']) {
      const dialog = ui.dialogs[name];
      dialog.closeButton.addEventListener('click', () => closeDialog(name, false));
      dialog.mask.addEventListener('mousedown', (event) => {
        if (event.target === dialog.mask) closeDialog(name, false);
      });
      dialog.mask.addEventListener('keydown', (event) => trapTab(event, dialog));
    }
    const about = ui.dialogs.about.mask;
    about.querySelector('.toolui-site').addEventListener('click', (event) => {
      event.preventDefault();
      // Never inside the tool's window: the host hands the address to the default browser.
      const url = event.currentTarget.href;
      try {
        toolHost.openUrl(url).catch(() => {});
      } catch (error) {
        // the channel is gone; nothing else to do
      }
    });
    const icon = about.querySelector('.toolui-about-icon');
    icon.addEventListener('click', (event) => burstFromClick(event, icon, 12));
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      const top = isShown(ui.dialogs.about) ? 'about' : isShown(ui.dialogs.settings) ? 'settings' : '';
      if (!top) return;
      event.preventDefault();
      closeDialog(top, false);
    });
  }

  function isShown(dialog) {
    return dialog.mask.classList.contains('show');
  }

  // Tab and Shift+Tab go round the dialog's own visible buttons, links and inputs.
  function trapTab(event, dialog) {
    if (event.key !== 'Tab' || !isShown(dialog)) return;
    const focusable = Array.from(dialog.box.querySelectorAll('button, a[href], input')).filter(
      (element) => !element.disabled && element.getClientRects().length > 0,
    );
    if (focusable.length === 0) return;
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    const inside = focusable.indexOf(document.activeElement) >= 0;
    if (event.shiftKey && (document.activeElement === first || !inside)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (document.activeElement === last || !inside)) {
      event.preventDefault();
      first.focus();
    }
  }

  function openDialog(name) {
    ensureDialogs();
    const other = name === 'settings' ? 'about' : 'settings';
    const otherDialog = ui.dialogs[other];
    const dialog = ui.dialogs[name];
    const previousFocus = isShown(otherDialog) ? otherDialog.returnFocus : document.activeElement;
    closeDialog(other, true);
    clearTimeout(dialog.closeTimer);
    dialog.closeTimer = 0;
    resetGlow();
    if (name === 'settings') {
      requestWinPrefs();
      applySettings();
    } else {
      fillAbout();
    }
    if (!isShown(dialog)) dialog.returnFocus = previousFocus;
    dialog.mask.hidden = false;
    void dialog.mask.offsetWidth; // a layout first, so that adding "show" animates
    dialog.mask.classList.add('show');
    if (dialog.toggle) dialog.toggle.setAttribute('aria-expanded', 'true');
    syncBorder();
    setTimeout(() => {
      if (isShown(dialog)) dialog.closeButton.focus({ preventScroll: true });
    }, FOCUS_DELAY_MS);
  }

  function closeDialog(name, immediately) {
    if (!ui.dialogs) return;
    const dialog = ui.dialogs[name];
    if (dialog.mask.hidden) return;
    if (dialog.toggle) dialog.toggle.setAttribute('aria-expanded', 'false');
    dialog.mask.classList.remove('show');
    clearTimeout(dialog.closeTimer);
    dialog.closeTimer = 0;
    const finish = (giveFocusBack) => {
      dialog.closeTimer = 0;
      dialog.mask.hidden = true;
      resetDialogLight(dialog);
      syncBorder();
      const target = dialog.returnFocus;
      dialog.returnFocus = null;
      if (giveFocusBack && target && target.isConnected && typeof target.focus === 'function') {
        target.focus({ preventScroll: true });
      }
    };
    if (immediately) finish(false);
    else dialog.closeTimer = setTimeout(() => finish(true), DIALOG_CLOSE_MS);
  }

  // The about dialog's facts come from the page itself, read once.
  function aboutFacts() {
    if (ui.about) return ui.about;
    const metaContent = (name) => {
      const meta = document.querySelector('meta[name="' + name + '"]');
      return meta ? (meta.getAttribute('content') || '').trim() : '';
    };
    const id = metaContent('tool-cli').replace(/\.exe$/i, '');
    const name = (document.title || '').trim() || id || '工具箱';
    const description = metaContent('tool-desc') || DEFAULT_DESCRIPTION;
    let version = 'v1.0';
    const spans = Array.from(document.querySelectorAll('footer span')).reverse();
    for (const span of spans) {
      const text = span.textContent.trim();
      if (/^v\d+(\.\d+){0,2}$/i.test(text)) {
        version = text;
        break;
      }
    }
    ui.about = { id: id, name: name, description: description, version: version };
    return ui.about;
  }

  function fillAbout() {
    const facts = aboutFacts();
    const box = ui.dialogs.about.box;
    box.querySelector('.toolui-about-name').textContent = facts.name;
    box.querySelector('.toolui-about-id').textContent = facts.id;
    box.querySelector('.toolui-about-id').hidden = !facts.id;
    box.querySelector('.toolui-version').textContent = facts.version;
    box.querySelector('.toolui-about-desc').textContent = facts.description;
    const logo = document.querySelector('.tb .logo') || document.querySelector('.tb img');
    const source = logo ? logo.getAttribute('src') || '' : '';
    const icon = box.querySelector('.toolui-about-icon');
    if (source) icon.setAttribute('src', source);
    else icon.removeAttribute('src');
    icon.hidden = !source;
  }

  // --- Applying the settings --------------------------------------------------------------------

  function themeTextColor(light) {
    const value = getComputedStyle(document.documentElement).getPropertyValue('--text').trim();
    if (COLOR_PATTERN.test(value)) return value.toLowerCase();
    return light ? '#1c2430' : '#f5f7fb';
  }

  function applySettings() {
    const settings = ui.settings;
    setRootAttributes(document.documentElement);
    const light = currentTheme() === 'light';
    const custom = light ? settings.textColorLight : settings.textColorDark;
    const targets = Array.from(document.querySelectorAll('main, footer'));
    if (ui.dialogs) targets.push(ui.dialogs.settings.box, ui.dialogs.about.box);
    for (const element of targets) {
      for (const property of ['--text', '--text-2', '--text-3']) {
        if (custom) element.style.setProperty(property, custom);
        else element.style.removeProperty(property);
      }
    }
    if (ui.dialogs) {
      const mask = ui.dialogs.settings.mask;
      mask.querySelectorAll('.toolui-seg-btn').forEach((button) => {
        const current = button.getAttribute('data-size') === settings.textSize;
        button.classList.toggle('active', current);
        button.setAttribute('aria-pressed', current ? 'true' : 'false');
      });
      mask.querySelector('.toolui-color').value = custom ? custom.toLowerCase() : themeTextColor(light);
      mask.querySelector('#tooluiColorNote').textContent = light ? '浅色模式单独保存' : '深色模式单独保存';
      mask.querySelectorAll('.toolui-switch').forEach((button) => {
        button.setAttribute('aria-checked', settings[button.getAttribute('data-key')] ? 'true' : 'false');
      });
    }
    if (!settings.motion) resetGlow();
  }

  function wireSettingsControls(mask) {
    mask.querySelectorAll('.toolui-seg-btn').forEach((button) => {
      button.addEventListener('click', () => {
        ui.settings.textSize = button.getAttribute('data-size');
        applySettings();
        saveUiSettings();
      });
    });
    mask.querySelector('.toolui-color').addEventListener('input', (event) => {
      const value = event.target.value;
      if (!COLOR_PATTERN.test(value)) return;
      ui.settings[currentTheme() === 'light' ? 'textColorLight' : 'textColorDark'] = value;
      applySettings();
      saveUiSettings();
    });
    mask.querySelector('.toolui-color-reset').addEventListener('click', () => {
      ui.settings[currentTheme() === 'light' ? 'textColorLight' : 'textColorDark'] = '';
      applySettings();
      saveUiSettings();
    });
    mask.querySelectorAll('.toolui-switch').forEach((button) => {
      button.addEventListener('click', () => {
        const key = button.getAttribute('data-key');
        ui.settings[key] = !ui.settings[key];
        applySettings();
        if (key === 'motion') {
          saveUiSettings();
          return;
        }
        let reply;
        try {
          reply = toolHost.setWinPrefs(ui.settings.saveSize, ui.settings.savePos);
        } catch (error) {
          return;
        }
        reply.then(takeWinPrefs, () => {});
      });
    });
  }

  // --- Window preferences (the host's registry holds them) -------------------------------------

  function takeWinPrefs(reply) {
    if (!reply || reply.ok === false) return;
    if (typeof reply.saveSize === 'boolean') ui.settings.saveSize = reply.saveSize;
    if (typeof reply.savePos === 'boolean') ui.settings.savePos = reply.savePos;
    applySettings();
  }

  function requestWinPrefs() {
    if (ui.winPrefsOutstanding) return;
    let reply;
    try {
      reply = toolHost.getWinPrefs();
    } catch (error) {
      return;
    }
    ui.winPrefsOutstanding = true;
    reply
      .then(takeWinPrefs, () => {})
      .then(() => {
        ui.winPrefsOutstanding = false;
      });
  }

  // --- Border sync: the host's frame band takes the colour of the dimmed page ---------------------

  function parseCssColor(text) {
    const match = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:\s*[,/]\s*([\d.]+)(%?))?\s*\)$/.exec(text || '');
    if (!match) return null;
    let alpha = match[4] === undefined ? 1 : Number(match[4]);
    if (match[5] === '%') alpha /= 100;
    return [Number(match[1]), Number(match[2]), Number(match[3]), alpha];
  }

  function syncBorder() {
    if (!ui.dialogs) return;
    const shown = isShown(ui.dialogs.about) ? ui.dialogs.about : isShown(ui.dialogs.settings) ? ui.dialogs.settings : null;
    if (!shown) {
      postQuietly('__border:reset');
      return;
    }
    const body = parseCssColor(getComputedStyle(document.body).backgroundColor);
    const mask = parseCssColor(getComputedStyle(shown.mask).backgroundColor);
    if (!body || !mask) return;
    let hex = '';
    for (let channel = 0; channel < 3; channel++) {
      const value = Math.round(mask[channel] * mask[3] + body[channel] * (1 - mask[3]));
      hex += Math.min(255, Math.max(0, value)).toString(16).padStart(2, '0');
    }
    postQuietly('__border:' + hex);
  }

  // --- Effects ----------------------------------------------------------------------------------

  function motionActive() {
    return ui.settings.motion && !window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  }

  function finePointer() {
    return window.matchMedia('(pointer: fine)').matches;
  }

  function anyDialogShown() {
    return !!ui.dialogs && (isShown(ui.dialogs.settings) || isShown(ui.dialogs.about));
  }

  function resetGlow() {
    const glow = ui.glow;
    if (glow.frame) cancelAnimationFrame(glow.frame);
    glow.frame = 0;
    if (ui.layers) ui.layers.glow.classList.remove('on');
  }

  function moveGlow(event) {
    if (!motionActive() || !finePointer() || anyDialogShown()) return;
    const glow = ui.glow;
    glow.x = event.clientX;
    glow.y = event.clientY;
    if (glow.frame || performance.now() - glow.last < POINTER_THROTTLE_MS) return;
    glow.frame = requestAnimationFrame(() => {
      glow.frame = 0;
      glow.last = performance.now();
      const layer = ui.layers.glow;
      layer.style.transform = 'translate(' + (glow.x - 260) + 'px, ' + (glow.y - 260) + 'px)';
      layer.classList.add('on');
    });
  }

  function addRipple(event) {
    if (event.button !== 0 || !motionActive() || !finePointer()) return;
    const button = event.target && event.target.closest ? event.target.closest('button') : null;
    if (!button || button.disabled) return;
    const rect = button.getBoundingClientRect();
    const size = Math.min(88, Math.max(24, 1.12 * Math.max(rect.width, rect.height)));
    const ring = document.createElement('span');
    ring.className = 'toolui-ripple';
    ring.style.width = ring.style.height = size + 'px';
    ring.style.left = event.clientX - size / 2 + 'px';
    ring.style.top = event.clientY - size / 2 + 'px';
    ui.layers.ripple.appendChild(ring);
    setTimeout(() => ring.remove(), 520);
  }

  // A keyboard click (detail 0) bursts from the element's centre.
  function burstFromClick(event, element, sparks) {
    let x = event.clientX;
    let y = event.clientY;
    if (!event.detail) {
      const rect = element.getBoundingClientRect();
      x = rect.left + rect.width / 2;
      y = rect.top + rect.height / 2;
    }
    burst(x, y, sparks);
  }

  function burst(x, y, count) {
    if (!ui.layers || !motionActive()) return;
    const layer = ui.layers.burst;
    const ring = document.createElement('span');
    ring.className = 'toolui-burst-ring';
    ring.style.left = x + 'px';
    ring.style.top = y + 'px';
    layer.appendChild(ring);
    setTimeout(() => ring.remove(), 650);
    for (let i = 0; i < count; i++) {
      const angle = (2 * Math.PI * i) / count + (Math.random() * 2 - 1) * 0.225;
      const distance = 18 + Math.random() * 36;
      const spark = document.createElement('span');
      spark.className = 'toolui-spark';
      spark.style.left = x + 'px';
      spark.style.top = y + 'px';
      spark.style.setProperty('--dx', (Math.cos(angle) * distance).toFixed(1) + 'px');
      spark.style.setProperty('--dy', (Math.sin(angle) * distance - 6).toFixed(1) + 'px');
      spark.style.setProperty('--rot', ((Math.random() * 2 - 1) * 120).toFixed(0) + 'deg');
      spark.style.animationDelay = (Math.random() * 0.04).toFixed(3) + 's';
      spark.style.background = i % 3 === 0 ? 'var(--accent)' : 'var(--accent-2)';
      layer.appendChild(spark);
      setTimeout(() => spark.remove(), 780);
    }
  }

  function lightDialog(event, dialog, tilt) {
    if (!motionActive()) return;
    const rect = dialog.box.getBoundingClientRect();
    if (!rect.width || !rect.height) return;
    const px = Math.min(1, Math.max(0, (event.clientX - rect.left) / rect.width));
    const py = Math.min(1, Math.max(0, (event.clientY - rect.top) / rect.height));
    const style = dialog.box.style;
    style.setProperty('--toolui-mx', (px * 100).toFixed(1) + '%');
    style.setProperty('--toolui-my', (py * 100).toFixed(1) + '%');
    if (tilt) {
      style.setProperty('--toolui-rx', ((0.5 - py) * 2.2).toFixed(3) + 'deg');
      style.setProperty('--toolui-ry', ((px - 0.5) * 2.6).toFixed(3) + 'deg');
    }
  }

  function resetDialogLight(dialog) {
    for (const property of ['--toolui-mx', '--toolui-my', '--toolui-rx', '--toolui-ry']) {
      dialog.box.style.removeProperty(property);
    }
  }

  function installEffects() {
    document.addEventListener('pointermove', moveGlow, { passive: true });
    document.documentElement.addEventListener('pointerleave', resetGlow);
    window.addEventListener('blur', resetGlow);
    document.addEventListener('pointerdown', addRipple, { capture: true, passive: true });
    ui.dialogs.settings.box.addEventListener('pointermove', (event) => {
      const now = performance.now();
      if (now - ui.lightLast < POINTER_THROTTLE_MS) return;
      ui.lightLast = now;
      lightDialog(event, ui.dialogs.settings, false);
    });
    ui.dialogs.about.box.addEventListener('pointermove', (event) => lightDialog(event, ui.dialogs.about, true));
  }

  // ---------------------------------------------------------------------------------------------
  // Start (after every declaration above, so that nothing is used before it exists)

  const startTheme = savedTheme();
  if (startTheme) applyTheme(startTheme);
  webview.addEventListener('message', onHostMessage);
  installDropBridge();
  window.toolHost = toolHost;
  window.__bindToolWindow = bindToolWindow;
  installTitleBarDoubleClick();
  window.uiAlert = uiAlert;
  window.uiConfirm = uiConfirm;
  window.uiPrompt = uiPrompt;
  if (typeof window.__toolLaunchArgs !== 'string') window.__toolLaunchArgs = '';

  ensureThemeToggle();
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ensureThemeToggle);
  window.addEventListener('load', ensureThemeToggle);

  bootSharedUi();

  document.dispatchEvent(new Event('toolhost:ready'));
})();
