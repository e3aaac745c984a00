// A stand-in for the host side of the page channel, for page tests in a plain headless Chromium:
// window.chrome.webview records what the page posts and delivers the messages a test (or an
// automatic responder) sends back. Pages are served under https://app.local/ as the host serves
// its site, with the host's variables and the bridge script injected at document creation.
//
// Environment: GLIMTAK_ROOT (the repository; defaults to two folders above this file).

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = process.env.GLIMTAK_ROOT || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const webDir = path.join(repoRoot, 'web');
export const origin = 'https://app.local';

export function readWebFile(name) {
  return fs.readFileSync(path.join(webDir, name), 'utf8');
}

export async function launchBrowser() {
  const args = [];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: process.env.GLIMTAK_CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

// Runs in the page before anything else. config is JSON-safe; respond is a function's source.
function installFakeWebView(config) {
  const seedFlag = '__fakeHostSeeded';
  if (config.storage && !window.sessionStorage.getItem(seedFlag)) {
    for (const [key, value] of Object.entries(config.storage)) window.localStorage.setItem(key, value);
    window.sessionStorage.setItem(seedFlag, '1');
  }
  if (config.storageThrows) {
    const refuse = () => {
      throw new DOMException('storage is not available', 'SecurityError');
    };
    Storage.prototype.getItem = refuse;
    Storage.prototype.setItem = refuse;
    Storage.prototype.removeItem = refuse;
  }

  if (config.noWebView) return;
  const channel = new EventTarget();
  const host = {
    posts: [], // every string the page posted, in order
    objectPosts: [], // postMessageWithAdditionalObjects: { message, files: [names] }
    failPosts: !!config.failPosts,
    respond: config.respond ? (0, eval)('(' + config.respond + ')') : null,
    deliver(data) {
      // Objects arrive parsed, as a message posted as JSON does; strings arrive as they are.
      const copy = typeof data === 'string' ? data : JSON.parse(JSON.stringify(data));
      channel.dispatchEvent(new MessageEvent('message', { data: copy }));
    },
    requests() {
      return host.posts.flatMap((text) => {
        try {
          const value = JSON.parse(text);
          return value && typeof value === 'object' ? [value] : [];
        } catch {
          return [];
        }
      });
    },
  };
  window.__fakeHost = host;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) {
      if (host.failPosts) throw new Error('the host channel is closed');
      host.posts.push(message);
      if (!host.respond || typeof message !== 'string') return;
      let request;
      try {
        request = JSON.parse(message);
      } catch {
        return;
      }
      const reply = host.respond(request);
      if (reply) setTimeout(() => host.deliver(reply), 0);
    },
    postMessageWithAdditionalObjects(message, objects) {
      if (host.failPosts) throw new Error('the host channel is closed');
      host.objectPosts.push({ message, files: Array.from(objects, (file) => file.name) });
    },
    addEventListener: channel.addEventListener.bind(channel),
    removeEventListener: channel.removeEventListener.bind(channel),
  };
}

// The same text the host puts in front of the bridge script.
function hostVariablesScript(exeName, launchArgs) {
  return `window.__toolExeName=${JSON.stringify(exeName)};window.__toolLaunchArgs=${JSON.stringify(launchArgs)};`;
}

export function inlineStyleSheet(html, css) {
  const block = `<style id="__inlineAppCss">${css}</style>`;
  const at = html.indexOf('</head>');
  return at < 0 ? block + html : html.slice(0, at) + block + html.slice(at);
}

// A bare tool page: a title bar with logo, title and window buttons, a main area and a footer.
export function toolPage({ head = '', body = '', title = 'Fake Tool', footer = '<span>就绪</span><span>v2.3.4</span>' } = {}) {
  return `<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="tool-cli" content="FakeTool.exe">
<title>${title}</title>
<link rel="stylesheet" href="app.css">
${head}
</head><body>
<div class="tb"><img class="logo" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" alt=""><span class="title">${title}</span>
<span class="spacer"></span>
<button class="wb" data-act="min" aria-label="最小化">_</button>
<button class="wb" data-act="max" aria-label="最大化">□</button>
<button class="wb" data-act="close" aria-label="关闭">×</button></div>
<main>${body}</main>
<footer>${footer}</footer>
<script src="app.js"></script>
</body></html>`;
}

// Opens html (a whole document; default toolPage()) in a new page of browser.
// Options:
//   exeName, launchArgs  the host variables (defaults "Glimtak.exe" and "")
//   inject               run the host variables and web/app.js at document creation (default true)
//   memory               serve as the host does from memory: app.css inlined, app.js and app.css
//                        not reachable (default false: served as the on-disk site)
//   storage              localStorage entries set before the first document runs
//   storageThrows        every localStorage read and write throws
//   failPosts            every post throws
//   respond              a function (request) => reply or null, run in the page for every JSON post;
//                        replies are delivered asynchronously
//   noWebView            no window.chrome.webview at all (a page opened outside the host)
//   initScripts          script texts run at document creation after the bridge script
//   files                extra files served by name: { 'x.png': Buffer | string }
//   beforeNavigate       async (page) => {} run before the first navigation (e.g. page.clock.install())
export async function openPage(browser, options = {}) {
  const {
    html = toolPage(),
    exeName = 'Glimtak.exe',
    launchArgs = '',
    inject = true,
    memory = false,
    storage = null,
    storageThrows = false,
    failPosts = false,
    respond = null,
    noWebView = false,
    initScripts = [],
    files = {},
    beforeNavigate = null,
  } = options;
  const context = await browser.newContext({ viewport: { width: 900, height: 640 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => {
    page.__errors = (page.__errors || []).concat(String(error));
  });
  const config = { storage, storageThrows, failPosts, noWebView, respond: respond ? respond.toString() : null };
  await page.addInitScript(installFakeWebView, config);
  if (inject) await page.addInitScript({ content: hostVariablesScript(exeName, launchArgs) + readWebFile('app.js') });
  for (const content of initScripts) await page.addInitScript({ content });

  const document = memory ? inlineStyleSheet(html, readWebFile('app.css')) : html;
  await page.route(`${origin}/**`, (route) => {
    const name = new URL(route.request().url()).pathname.slice(1) || 'index.html';
    if (name === 'index.html') return route.fulfill({ contentType: 'text/html; charset=utf-8', body: document });
    if (name in files) return route.fulfill({ body: files[name] });
    if (!memory && (name === 'app.js' || name === 'app.css')) {
      const contentType = name.endsWith('.js') ? 'text/javascript; charset=utf-8' : 'text/css; charset=utf-8';
      return route.fulfill({ contentType, body: readWebFile(name) });
    }
    return route.fulfill({ status: 404, body: '' });
  });
  if (beforeNavigate) await beforeNavigate(page);
  await page.goto(`${origin}/index.html`);
  return page;
}

// For beforeNavigate: page time stands still from the first document on and moves only when the
// test moves it (page.clock.runFor), so timers never race a slow machine. The fake clock runs in
// real time between install and pause, and pausing in its past fails: the pause lies a day ahead.
export async function stillClock(page) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(24 * 3600 * 1000);
}

export async function closePage(page) {
  await page.context().close();
}

// What the page posted: every string, the JSON requests parsed, and the plain control words.
export function posts(page) {
  return page.evaluate(() => window.__fakeHost.posts.slice());
}
export function requests(page) {
  return page.evaluate(() => window.__fakeHost.requests());
}
export async function controlWords(page) {
  const all = await posts(page);
  return all.filter((text) => !text.startsWith('{'));
}
export function clearPosts(page) {
  return page.evaluate(() => {
    window.__fakeHost.posts.length = 0;
    window.__fakeHost.objectPosts.length = 0;
  });
}

// Sends a message from the host to the page (an object arrives parsed, a string as it is).
export function deliver(page, message) {
  return page.evaluate((data) => window.__fakeHost.deliver(data), message);
}

// Waits until the page has posted a JSON request matching every field of match; returns it.
export async function waitForRequest(page, match, timeout = 10000) {
  const handle = await page.waitForFunction(
    (wanted) =>
      window.__fakeHost
        .requests()
        .find((request) => Object.entries(wanted).every(([key, value]) => request[key] === value)),
    match,
    { timeout },
  );
  return handle.jsonValue();
}

// Errors thrown by the page's scripts since it was opened.
export function pageErrors(page) {
  return page.__errors || [];
}
