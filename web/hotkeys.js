// The page's side of the global hotkeys: the title-bar badge says which combination starts a
// capture and whether Glimtak holds it (and why not), and a section of the settings dialog
// records new combinations for capturing and for repeating the last region. The engine owns the
// rules and the state; this module shows what its replies and events say.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});
  const engine = page.engine;

  const ROWS = [
    { id: 'capture', option: '--hotkey', label: '截图快捷键', note: '在任何地方开始截图' },
    { id: 'region', option: '--regionHotkey', label: '重复上次选区', note: '不打开选区层，直接截取上次框选的区域' },
  ];
  const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta', 'OS', 'AltGraph']);
  const NAMED_CODES = {
    Space: 'Space', Enter: 'Enter', NumpadEnter: 'Enter', Tab: 'Tab', Backspace: 'Backspace',
    Escape: 'Escape', Insert: 'Insert', Delete: 'Delete', Home: 'Home', End: 'End',
    PageUp: 'PageUp', PageDown: 'PageDown', ArrowLeft: 'Left', ArrowUp: 'Up', ArrowRight: 'Right',
    ArrowDown: 'Down', PrintScreen: 'PrintScreen', Pause: 'Pause', Minus: '-', Equal: '=',
    BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'", Comma: ',', Period: '.',
    Slash: '/', Backslash: '\\', Backquote: '`',
  };

  let states = [];
  let recording = null; // the row being recorded, while one is
  let waitingFor = null; // the row whose new combination another program still holds
  let section = null;

  // ---- what the engine says ---------------------------------------------------------------

  function stateOf(id) {
    return states.find((state) => state && state.id === id) || null;
  }

  function take(hotkeys) {
    if (!Array.isArray(hotkeys)) return;
    states = hotkeys;
    renderBadge();
    renderSection();
    const state = waitingFor && stateOf(waitingFor.id);
    if (state && state.registered) {
      say(state.text + ' 已空出，现已启用', 'ok');
      waitingFor = null;
    }
  }

  // Every reply carries the hotkeys; the page's own commands go through engine.run too.
  if (engine && typeof engine.run === 'function') {
    const plainRun = engine.run;
    engine.run = async function (args) {
      const reply = await plainRun(args);
      if (reply && reply.ok === true) take(reply.hotkeys);
      return reply;
    };
  }

  function badgeTitle(capture, region) {
    if (!capture || !capture.text) return '没有设置截图快捷键（点击设置）';
    if (!capture.registered) return (capture.reason || capture.text + ' 暂时不可用') + '（点击设置）';
    let title = '全局快捷键：在任何地方开始截图';
    if (region && region.text) {
      title += region.registered ? '；' + region.text + ' 重复上次选区' : '；' + (region.reason || region.text + ' 暂时不可用');
    }
    return title + '（点击设置）';
  }

  function renderBadge() {
    const badge = document.getElementById('hotText');
    if (!badge) return;
    const capture = stateOf('capture');
    if (!capture) return;
    const region = stateOf('region');
    badge.textContent = capture.text || '无快捷键';
    badge.classList.toggle('taken', !!capture.text && !capture.registered);
    badge.classList.toggle('none', !capture.text);
    const title = badgeTitle(capture, region);
    badge.title = title;
    badge.setAttribute('aria-label', title);
    const hint = document.querySelector('#shotEmpty b');
    if (hint) hint.textContent = capture.text || '（未设置快捷键）';
    const shot = document.getElementById('bShot');
    if (shot) shot.title = capture.text ? '立即截图（' + capture.text + '）' : '立即截图';
  }

  // ---- the settings section ----------------------------------------------------------------

  function rowHtml(row) {
    return (
      '<div class="toolui-row glimtak-hotkey-row" data-hotkey="' + row.id + '">' +
      '<div class="toolui-row-text"><div class="toolui-label">' + row.label + '</div>' +
      '<div class="toolui-note">' + row.note + '</div></div>' +
      '<div class="toolui-control">' +
      '<button type="button" class="toolui-btn glimtak-hotkey-record" aria-pressed="false" aria-label="' +
      row.label + '：点击后按下新的组合键"></button>' +
      '<button type="button" class="toolui-btn glimtak-hotkey-clear" aria-label="清除' + row.label + '">清除</button>' +
      '</div></div>'
    );
  }

  function buildSection() {
    if (section) return section;
    const rows = document.querySelector('#tooluiSettingsMask .toolui-rows');
    if (!rows) return null;
    section = document.createElement('div');
    section.className = 'glimtak-hotkeys';
    section.innerHTML =
      ROWS.map(rowHtml).join('') +
      '<div class="glimtak-hotkey-message" id="hotkeyMessage" role="status" aria-live="polite"></div>';
    rows.appendChild(section);
    for (const row of ROWS) {
      const element = section.querySelector('[data-hotkey="' + row.id + '"]');
      element.querySelector('.glimtak-hotkey-record').addEventListener('click', () => startRecording(row));
      element.querySelector('.glimtak-hotkey-clear').addEventListener('click', () => send(row, ''));
    }
    renderSection();
    return section;
  }

  function renderSection() {
    if (!section) return;
    for (const row of ROWS) {
      const element = section.querySelector('[data-hotkey="' + row.id + '"]');
      const button = element.querySelector('.glimtak-hotkey-record');
      const state = stateOf(row.id);
      const taken = !!state && !!state.text && !state.registered;
      if (recording !== row) {
        button.textContent = state ? state.text || '未设置' : '…';
        button.setAttribute('aria-pressed', 'false');
      }
      button.classList.toggle('taken', taken);
      button.title = taken ? state.reason : '点击后按下新的组合键；Esc 取消';
    }
  }

  function say(text, kind) {
    const message = section && section.querySelector('#hotkeyMessage');
    if (!message) return;
    message.textContent = text;
    message.className = 'glimtak-hotkey-message' + (kind ? ' ' + kind : '');
  }

  function recordButton(row) {
    return section.querySelector('[data-hotkey="' + row.id + '"] .glimtak-hotkey-record');
  }

  function startRecording(row) {
    if (recording) stopRecording();
    recording = row;
    const button = recordButton(row);
    button.textContent = '请按组合键…';
    button.setAttribute('aria-pressed', 'true');
    say('按下新的组合键（Ctrl、Alt、Shift、Win 加一个键；F1–F24 可单独使用），Esc 取消。', '');
  }

  function stopRecording() {
    recording = null;
    renderSection();
  }

  function modifierText(event) {
    const parts = [];
    if (event.ctrlKey) parts.push('Ctrl');
    if (event.altKey) parts.push('Alt');
    if (event.shiftKey) parts.push('Shift');
    if (event.metaKey) parts.push('Win');
    return parts;
  }

  function keyName(event) {
    const code = event.code || '';
    let match = /^Key([A-Z])$/.exec(code);
    if (match) return match[1];
    match = /^Digit([0-9])$/.exec(code);
    if (match) return match[1];
    match = /^Numpad([0-9])$/.exec(code);
    if (match) return 'Num' + match[1];
    if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
    return NAMED_CODES[code] || '';
  }

  // While recording, every key belongs to the recorder: nothing else on the page (the dialog's
  // Escape, the page's shortcuts) may act on it.
  function onRecordingKey(event) {
    if (!recording) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.repeat || MODIFIER_KEYS.has(event.key)) {
      const partial = modifierText(event);
      recordButton(recording).textContent = partial.length ? partial.join('+') + '+…' : '请按组合键…';
      return;
    }
    const modifiers = modifierText(event);
    if (event.key === 'Escape' && modifiers.length === 0) {
      stopRecording();
      say('已取消录制', '');
      return;
    }
    const row = recording;
    const name = keyName(event);
    stopRecording();
    if (!name) {
      say('不支持这个按键：' + (event.key || event.code), 'err');
      return;
    }
    send(row, modifiers.concat(name).join('+'));
  }

  async function send(row, text) {
    const reply = await engine.run('--ui settings ' + row.option + ' ' + engine.quoteArg(text));
    if (!reply || reply.ok !== true) {
      say((reply && reply.message) || '设置快捷键失败', 'err');
      return;
    }
    const state = stateOf(row.id);
    waitingFor = state && state.text && !state.registered ? row : null;
    if (!state || !state.text) say(row.label + '已清除', 'ok');
    else if (!state.registered) say(state.reason || state.text + ' 暂时不可用', 'warn');
    else say(row.label + '已设为 ' + state.text, 'ok');
  }

  // ---- wiring -------------------------------------------------------------------------------

  function openSettings() {
    const toggle = document.querySelector('.toolui-settings-toggle');
    if (!toggle) return;
    toggle.click();
    buildSection();
    const first = section && section.querySelector('.glimtak-hotkey-record');
    // After the dialog's own focus move to its close button.
    if (first) setTimeout(() => first.focus({ preventScroll: false }), 80);
  }

  function wireBadge() {
    const badge = document.getElementById('hotText');
    if (!badge) return;
    badge.tabIndex = 0;
    badge.setAttribute('role', 'button');
    badge.addEventListener('click', openSettings);
    badge.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        openSettings();
      }
    });
  }

  function boot() {
    wireBadge();
    renderBadge();
    window.addEventListener('keydown', onRecordingKey, true);
    // The shared dialog is built when the page has been parsed; the section joins it then, and
    // again if the dialog is built later.
    if (!buildSection()) {
      const observer = new MutationObserver(() => {
        if (buildSection()) observer.disconnect();
      });
      observer.observe(document.body, { childList: true });
    }
    const host = window.toolHost;
    if (!host) return;
    host.onEvent((message) => {
      if (message && message.type === 'glimtak' && message.event === 'hotkeys') take(message.hotkeys);
    });
    // Shown again: a hotkey freed meanwhile is taken now, and the badge says so.
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') engine.run('--ui state');
    });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', boot);
  else boot();
})();
