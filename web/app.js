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

  function run(args, opts) {
    const options = opts || {};
    const timeoutMs = options.timeoutMs || 0;
    return request(
      { type: 'run', id: nextId('h'), args: textOrEmpty(args), lane: options.lane || 'control', timeoutMs: timeoutMs },
      timeoutMs,
    );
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

  // ---------------------------------------------------------------------------------------------
  // Start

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

  // =============================================================================================
  // Shared UI: brand mark, settings and about dialogs, pointer effects.

  function addSharedChrome() {}
  function bootSharedUi() {}
})();
