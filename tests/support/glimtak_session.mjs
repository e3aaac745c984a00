// Starting copies of Glimtak.exe under Wine with the stand-in browser runtime, and reaching their
// page through Playwright. Shared by every test that drives Glimtak's window.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { sleep, waitFor } from './wait.mjs';

export const root = process.env.GLIMTAK_ROOT;
export const build = process.env.GLIMTAK_BUILD;
export const prefix = process.env.GLIMTAK_WINEPREFIX || path.join(build, 'wineprefix');
export const wineScript = path.join(root, 'scripts', 'wine');
export const pageTitle = 'Glimtak · 截图';
export const localAppData = path.join(prefix, 'drive_c', 'users', os.userInfo().username, 'AppData', 'Local');

// Attaches Playwright to a stand-in browser. The endpoint is what the stand-in publishes:
// "unix:" and the path of a socket in a folder that only this account can open. The socket
// carries DevTools messages as JSON texts ended by a NUL byte, the browser's own pipe framing.
export async function connectBrowser(endpoint) {
  assert.match(endpoint, /^unix:\//, `not a stand-in endpoint: ${endpoint}`);
  const socket = net.createConnection(endpoint.slice('unix:'.length));
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  const transport = {
    onmessage: undefined,
    onclose: undefined,
    send(message) {
      if (!socket.destroyed) socket.write(`${JSON.stringify(message)}\0`);
    },
    close() {
      socket.end();
    },
  };
  let pending = [];
  socket.on('data', (chunk) => {
    let start = 0;
    for (let end = chunk.indexOf(0); end !== -1; end = chunk.indexOf(0, start)) {
      pending.push(chunk.subarray(start, end));
      const message = JSON.parse(Buffer.concat(pending).toString('utf8'));
      pending = [];
      start = end + 1;
      setImmediate(() => transport.onmessage?.(message));
    }
    if (start < chunk.length) pending.push(chunk.subarray(start));
  });
  socket.on('error', () => {});
  socket.on('close', () => setImmediate(() => transport.onclose?.()));
  return chromium.connectOverCDP(transport);
}

export function commandLines() {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      found.push({ pid: Number(entry), argv });
    } catch {
      // the process ended meanwhile
    }
  }
  return found;
}

// The copy's own processes: the program itself and the browser started for it. Both are known
// by full paths inside this build tree and prefix, so runs from other trees are left alone. A
// copy started from Linux has its Linux path; one started by Wine (a relaunch, say) its Windows
// path on Wine's Z: drive, the Linux root.
export function toolProcesses(name) {
  const exe = path.join(build, 'host_runs', name, `${name}.exe`);
  return commandLines().filter(({ argv }) => argv[0].replace(/^[Zz]:/, '').replaceAll('\\', '/') === exe);
}
export function browserProcesses(name) {
  const profile = path.join(localAppData, 'TesselWebTool', name, 'StandinBrowser');
  return commandLines().filter(
    ({ argv }) => argv[0].includes('chromium') && argv.some((a) => a.includes(profile)),
  );
}

// A copy of Glimtak.exe under another name (so with its own site, registry key and browser
// profile), with the stand-in beside it.
export function prepareCopy(name) {
  const folder = path.join(build, 'host_runs', name);
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(path.join(build, 'Glimtak.exe'), path.join(folder, `${name}.exe`));
  fs.copyFileSync(path.join(build, 'WebView2Loader.dll'), path.join(folder, 'WebView2Loader.dll'));
  return path.join(folder, `${name}.exe`);
}

export function wine(...args) {
  const result = spawnSync(wineScript, args, {
    env: { ...process.env, GLIMTAK_WINEPREFIX: prefix },
    encoding: 'utf8',
  });
  return result;
}

let startCount = 0;

// The folder where a copy keeps the user's captures and annotations between runs.
export function sessionFolder(name) {
  return path.join(localAppData, name, 'session');
}

// A start begins without what an earlier run of the same copy kept, unless keepSession says
// that bringing it back is what is being tested.
export async function start(name, args = [], { keepSession = false } = {}) {
  const exe = prepareCopy(name);
  if (!keepSession) fs.rmSync(sessionFolder(name), { recursive: true, force: true });
  startCount += 1;
  const endpointName = `glimtak-host-page-${name}-${process.pid}-${startCount}.txt`;
  const endpointFile = path.join(prefix, 'drive_c', endpointName);
  fs.rmSync(endpointFile, { force: true });
  // What Wine and the program say on standard error goes to a file (a pipe could break a writer
  // that outlives this process), read back when a start goes wrong.
  const errorFile = path.join(path.dirname(exe), 'stderr.txt');
  const errorOutput = fs.openSync(errorFile, 'w');
  const child = spawn(wineScript, [exe, ...args], {
    stdio: ['ignore', 'ignore', errorOutput],
    env: { ...process.env, GLIMTAK_WINEPREFIX: prefix, GLIMTAK_STANDIN_DEVTOOLS_FILE: `C:\\${endpointName}` },
  });
  fs.closeSync(errorOutput);
  let exitCode = null;
  const exited = new Promise((resolve) =>
    child.on('exit', (code, signal) => {
      exitCode = code ?? signal;
      resolve(exitCode);
    }),
  );
  const session = { name, exe, child, exited, browser: null, page: null };
  // The waits are long only so that a slow machine cannot fail them.
  let seen = [];
  try {
    const endpoint = await waitFor(
      () => fs.existsSync(endpointFile) && fs.readFileSync(endpointFile, 'utf8').trim(),
      60000,
      'the browser endpoint',
    );
    fs.rmSync(endpointFile, { force: true });
    session.browser = await connectBrowser(endpoint);
    session.page = await waitFor(async () => {
      seen = [];
      for (const context of session.browser.contexts()) {
        for (const page of context.pages()) {
          try {
            const title = await page.title();
            const state = await page.evaluate(() => document.readyState);
            seen.push(`${page.url()} "${title}" ${state}`);
            if (title === pageTitle && state === 'complete') return page;
          } catch {
            seen.push(`${page.url()} between documents`);
          }
        }
      }
      return null;
    }, 60000, 'the tool page');
  } catch (error) {
    // A start that went wrong says what became of the program, its browser and its pages.
    const errors = fs.readFileSync(errorFile, 'utf8').slice(-4000).trim();
    error.message += `\n  the program ${exitCode === null ? 'still runs' : `ended with ${exitCode}`}`;
    error.message += `\n${leftOf(name)}\n  standard error: ${errors || '(nothing)'}`;
    error.message += `\n  pages: ${seen.join('; ') || 'none'}`;
    await stop(session);
    throw error;
  }
  return session;
}

// Ends the program as a kill from outside would, then waits for its browser to end with it.
export async function stop(session) {
  if (session.browser) await session.browser.close().catch(() => {});
  for (const { pid } of toolProcesses(session.name)) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
  await Promise.race([session.exited, sleep(30000)]);
  await browsersEnded(session.name);
}

// Ends the program at once, as a crash or kill -9 would, without waiting for its browser.
export async function kill(session) {
  if (session.browser) await session.browser.close().catch(() => {});
  for (const { pid } of toolProcesses(session.name)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  await Promise.race([session.exited, sleep(30000)]);
}

function processState(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const [state, ppid, group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return `state ${state}, parent ${ppid}, group ${group}`;
  } catch {
    return 'gone';
  }
}

// What is left of a copy that did not end: its processes and what each bridge noted last.
function leftOf(name) {
  const lines = [];
  for (const { pid, argv } of [...toolProcesses(name), ...commandLines().filter(({ argv }) =>
    argv.some((a) => a.includes(`${path.join(localAppData, 'TesselWebTool', name)}/`)))]) {
    const kind = argv.find((a) => a.startsWith('--type=')) ?? '';
    lines.push(`  ${pid} (${processState(pid)}): ${argv[0]} ${kind}`);
  }
  const folder = path.join(localAppData, 'TesselWebTool', name);
  for (const slot of fs.existsSync(folder) ? fs.readdirSync(folder) : []) {
    if (!slot.startsWith('StandinBrowser')) continue;
    const read = (file) => {
      try {
        return fs.readFileSync(path.join(folder, slot, file), 'utf8');
      } catch {
        return '';
      }
    };
    const notes = read('browser.log').split('\n').filter((l) => l.startsWith('[bridge')).slice(-4);
    lines.push(`  ${slot}: ${read('standin.state').trim() || 'no state'}; ${notes.join(' | ')}`);
  }
  return lines.join('\n');
}

// Waits until no browser of the copy runs any more. A bridge ends its browser within seconds of
// its host going; the wait is long only so that a slow machine cannot fail it.
export async function browsersEnded(name) {
  try {
    await waitFor(() => browserProcesses(name).length === 0, 60000, `the browser of ${name} to end`);
  } catch (error) {
    error.message += `\n${leftOf(name)}`;
    throw error;
  }
}

export async function withTool(name, args, body) {
  const session = await start(name, args);
  try {
    await body(session);
  } finally {
    await stop(session);
  }
}
