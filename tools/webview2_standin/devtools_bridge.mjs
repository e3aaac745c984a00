// The stand-in's browser bridge: starts headless Chromium with its DevTools protocol on a pipe
// that only this process holds, and shares that pipe between the host that started it and, when
// asked, test tools of the same account.
//
// - The host connects once to a loopback port and must first send the secret token that this
//   bridge wrote into an owner-only file; the port closes as soon as the host is in. Any other
//   caller is dropped without an answer.
// - Test tools connect to a Unix socket in an owner-only folder (only with "attach").
// - Every client speaks the pipe's own framing: JSON messages ended by a NUL byte.
// - When the host's connection ends (the host closed, crashed or was killed), the host's
//   process is gone, or the browser exits, the browser's whole process group is ended and this
//   bridge exits; the caller's lock on the profile goes with it.
//
// Arguments: announce file, profile folder, "attach" or "private", browser, browser switches.

import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const [announceFile, profile, attachMode, browser, ...browserSwitches] = process.argv.slice(2);
const hostWaitMs = 60000;
const stateFile = path.join(profile, 'standin.state');

// This script was written for this start alone and is loaded now.
fs.rmSync(process.argv[1], { force: true });

function announce(fields) {
  const part = `${announceFile}.part`;
  fs.writeFileSync(part, JSON.stringify(fields), { mode: 0o600 });
  fs.renameSync(part, announceFile);
}

// A process's start time, which tells it from a later one given the same id; empty once it
// has ended.
function startTime(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return fields[0] === 'Z' || fields[0] === 'X' ? '' : fields[19];
  } catch {
    return '';
  }
}

function alive(pid) {
  return startTime(pid) !== '';
}

function killGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // the group is gone
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitGone(pid, ms) {
  for (let waited = 0; waited < ms && alive(pid); waited += 100) await sleep(100);
  return !alive(pid);
}

// A browser left on this profile by a start whose bridge did not end it (the profile lock is
// ours now, so nobody else uses it): end it, or the new browser would refuse the profile.
async function endLeftoverBrowser() {
  let target;
  try {
    target = fs.readlinkSync(path.join(profile, 'SingletonLock'));
  } catch {
    return;
  }
  const pid = Number(target.slice(target.lastIndexOf('-') + 1));
  if (!Number.isInteger(pid) || pid <= 1 || !alive(pid)) return;
  let commandLine = '';
  try {
    commandLine = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return;
  }
  if (!commandLine.includes(`--user-data-dir=${profile}\0`)) return;
  killGroup(pid, 'SIGKILL');
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
  await waitGone(pid, 10000);
}

function socketInode(localPort, remotePort) {
  const hex = (port) => port.toString(16).toUpperCase().padStart(4, '0');
  const local = `0100007F:${hex(localPort)}`;
  const remote = `0100007F:${hex(remotePort)}`;
  let table = '';
  try {
    table = fs.readFileSync('/proc/net/tcp', 'utf8');
  } catch {
    return '';
  }
  for (const line of table.split('\n').slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields[1] === local && fields[2] === remote) return fields[9];
  }
  return '';
}

// The Linux processes that hold the host's end of its connection, found once the host is in:
// the connection's socket is looked up by its port pair and every process holding it but Wine's
// own server is the host. Wine's server can keep a killed host's socket open for good, so the
// connection's end alone does not tell that the host is gone; the host's process does.
function hostProcesses(socket) {
  const inode = socketInode(socket.remotePort, socket.localPort);
  if (!inode || inode === '0') return [];
  const link = `socket:[${inode}]`;
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    let descriptors;
    try {
      descriptors = fs.readdirSync(`/proc/${entry}/fd`);
    } catch {
      continue;
    }
    const holds = descriptors.some((fd) => {
      try {
        return fs.readlinkSync(`/proc/${entry}/fd/${fd}`) === link;
      } catch {
        return false;
      }
    });
    if (!holds) continue;
    let program = '';
    try {
      program = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
    } catch {
      continue;
    }
    const started = startTime(entry);
    if (!program.includes('wineserver') && started) found.push({ pid: entry, started });
  }
  return found;
}

// Splits a stream into NUL-ended messages.
function onMessages(stream, handler) {
  let pending = [];
  stream.on('data', (chunk) => {
    let start = 0;
    for (let end = chunk.indexOf(0); end !== -1; end = chunk.indexOf(0, start)) {
      pending.push(chunk.subarray(start, end));
      const text = Buffer.concat(pending).toString('utf8');
      pending = [];
      start = end + 1;
      handler(text);
    }
    if (start < chunk.length) pending.push(chunk.subarray(start));
  });
}

fs.writeFileSync(stateFile, 'running');
await endLeftoverBrowser();

const log = fs.openSync(path.join(profile, 'browser.log'), 'a');
// The bridge's own notes go to the same log, marked as its own.
function note(text) {
  fs.writeSync(log, `[bridge ${new Date().toISOString()}] ${text}\n`);
}
const child = spawn(
  browser,
  [...browserSwitches, `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank'],
  { detached: true, stdio: ['ignore', log, log, 'pipe', 'pipe'] },
);
const toBrowser = child.stdio[3];
const fromBrowser = child.stdio[4];
toBrowser.on('error', () => {});
fromBrowser.on('error', () => {});

const runFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'glimtak-standin-'));
const token = crypto.randomBytes(32).toString('hex');
const clients = new Set();
const pending = new Map(); // the browser's message id -> { client, id, method }
// Attaching commands run one at a time: the browser reports every session it attaches while
// handling such a command, before its reply, so the session goes to the client that asked.
let attaching = null; // { client, id, targetId } of the command in flight
const held = []; // [client, text] of attaching commands waiting their turn
let nextId = 1;
let host = null;
let ending = false;
let hostServer = null;
let toolServer = null;
let hostErrorsNoted = 0; // the host's refused commands noted so far

function sendToBrowser(message) {
  if (ending && message.method !== 'Browser.close') return;
  toBrowser.write(JSON.stringify(message));
  toBrowser.write('\0');
}

function makeClient(socket, isHost) {
  const client = {
    socket,
    isHost,
    sessions: new Set(),
    autoAttach: false,
    send(text) {
      if (!socket.destroyed) socket.write(`${text}\0`);
    },
  };
  socket.on('error', () => {});
  return client;
}

function knowing(sessionId) {
  return [...clients].filter((client) => client.sessions.has(sessionId));
}

// A tool that detaches leaves nothing behind on the pages the host shows.
function forget(client) {
  if (!clients.delete(client)) return;
  for (const sessionId of client.sessions) {
    if (knowing(sessionId).length === 0) sendToBrowser({ id: nextId++, method: 'Target.detachFromTarget', params: { sessionId } });
  }
  if (client.autoAttach && ![...clients].some((other) => other.autoAttach))
    sendToBrowser({ id: nextId++, method: 'Target.setAutoAttach', params: { autoAttach: false, waitForDebuggerOnStart: false, flatten: true } });
}

function isAttaching(message) {
  return typeof message.sessionId !== 'string' &&
    (message.method === 'Target.attachToTarget' || message.method === 'Target.setAutoAttach');
}

function fromClient(client, text) {
  let message;
  try {
    message = JSON.parse(text);
  } catch {
    return;
  }
  if (!message || typeof message.id !== 'number' || typeof message.method !== 'string') return;
  const browserLevel = typeof message.sessionId !== 'string';
  // Only the host ends its browser; a tool asking for that just leaves.
  if (!client.isHost && browserLevel && (message.method === 'Browser.close' || message.method === 'Browser.crash')) {
    client.send(JSON.stringify({ id: message.id, result: {} }));
    client.socket.end();
    return;
  }
  if (isAttaching(message) && attaching) {
    held.push([client, text]);
    return;
  }
  if (browserLevel && message.method === 'Target.setAutoAttach') client.autoAttach = Boolean(message.params?.autoAttach);
  const id = nextId++;
  if (isAttaching(message)) {
    const targetId = message.method === 'Target.attachToTarget' ? message.params?.targetId : undefined;
    attaching = { client, id, targetId };
  }
  pending.set(id, { client, id: message.id, method: message.method });
  sendToBrowser({ ...message, id });
}

function attachingDone(id) {
  if (attaching?.id !== id) return;
  attaching = null;
  while (!attaching && held.length > 0) {
    const [client, text] = held.shift();
    if (clients.has(client)) fromClient(client, text);
  }
}

function fromBrowserMessage(text) {
  let message;
  try {
    message = JSON.parse(text);
  } catch {
    return;
  }
  if (typeof message.id === 'number') {
    const request = pending.get(message.id);
    if (!request) return;
    pending.delete(message.id);
    // The host's failed commands are noted: one at start-up costs the host its web view.
    if (message.error && request.client.isHost && hostErrorsNoted < 20) {
      hostErrorsNoted += 1;
      note(`the browser refused the host's ${request.method}: ${JSON.stringify(message.error)}`);
    }
    if (clients.has(request.client)) request.client.send(JSON.stringify({ ...message, id: request.id }));
    attachingDone(message.id);
    return;
  }
  const params = message.params ?? {};
  let receivers;
  if (message.method === 'Target.attachedToTarget') {
    // A session belongs to the client that attached it: through its parent session, by the
    // attaching command in flight, or through its automatic attaching.
    if (typeof message.sessionId === 'string') receivers = knowing(message.sessionId);
    else if (attaching && clients.has(attaching.client) &&
      (attaching.targetId === undefined || attaching.targetId === params.targetInfo?.targetId))
      receivers = [attaching.client];
    else receivers = [...clients].filter((client) => client.autoAttach);
    for (const client of receivers) client.sessions.add(params.sessionId);
  } else if (message.method === 'Target.detachedFromTarget') {
    receivers = knowing(params.sessionId);
    for (const client of receivers) client.sessions.delete(params.sessionId);
  } else if (typeof message.sessionId === 'string') {
    receivers = knowing(message.sessionId);
  } else {
    receivers = [...clients];
  }
  for (const client of receivers) client.send(text);
}

async function shutDown(reason) {
  if (ending) return;
  note(`ending: ${reason}`);
  sendToBrowser({ id: nextId++, method: 'Browser.close', params: {} });
  ending = true;
  fs.writeFileSync(stateFile, 'ending');
  for (const client of clients) client.socket.destroy();
  clients.clear();
  hostServer?.close();
  toolServer?.close();
  if (!(await waitGone(child.pid, 1500))) {
    killGroup(child.pid, 'SIGTERM');
    if (!(await waitGone(child.pid, 4000))) killGroup(child.pid, 'SIGKILL');
  }
  await waitGone(child.pid, 2000);
  // Helpers of the browser that outlived it.
  killGroup(child.pid, 'SIGKILL');
  fs.rmSync(runFolder, { recursive: true, force: true });
  fs.rmSync(announceFile, { force: true });
  fs.writeFileSync(stateFile, 'ended');
  process.exit(0);
}

onMessages(fromBrowser, fromBrowserMessage);
fromBrowser.on('close', () => shutDown('the browser closed its pipe'));
child.on('exit', (code, signal) => shutDown(`the browser exited (${code ?? signal})`));
child.on('error', (error) => {
  announce({ error: `cannot start the browser: ${error.message}` });
  shutDown(`cannot start the browser: ${error.message}`);
});

hostServer = net.createServer((socket) => {
  let authenticated = false;
  const deadline = setTimeout(() => socket.destroy(), 10000);
  socket.on('error', () => {});
  let received = Buffer.alloc(0);
  const onData = (chunk) => {
    received = Buffer.concat([received, chunk]);
    const nul = received.indexOf(0);
    if (nul === -1) {
      if (received.length > 256) socket.destroy();
      return;
    }
    const offered = received.subarray(0, nul);
    const expected = Buffer.from(token);
    clearTimeout(deadline);
    socket.off('data', onData);
    if (host || offered.length !== expected.length || !crypto.timingSafeEqual(offered, expected)) {
      note('refused a caller without the token');
      socket.destroy();
      return;
    }
    const hostProcessList = hostProcesses(socket);
    note(`the host is in (process ${hostProcessList.map((p) => p.pid).join(', ') || 'not found'})`);
    if (hostProcessList.length > 0) {
      setInterval(() => {
        if (hostProcessList.every((p) => startTime(p.pid) !== p.started)) shutDown('the host process is gone');
      }, 500).unref();
    }
    authenticated = true;
    // The host is in: nobody else is let in through this port.
    hostServer.close();
    host = makeClient(socket, true);
    clients.add(host);
    onMessages(socket, (text) => fromClient(host, text));
    const rest = received.subarray(nul + 1);
    if (rest.length > 0) socket.emit('data', rest);
  };
  socket.on('data', onData);
  socket.on('close', () => {
    if (authenticated) shutDown('the host left');
  });
});

const toolSocket = path.join(runFolder, 'devtools.sock');
if (attachMode === 'attach') {
  toolServer = net.createServer((socket) => {
    const client = makeClient(socket, false);
    clients.add(client);
    onMessages(socket, (text) => fromClient(client, text));
    socket.on('close', () => forget(client));
  });
  const previous = process.umask(0o077);
  toolServer.listen(toolSocket);
  process.umask(previous);
}

hostServer.listen(0, '127.0.0.1', () => {
  announce({
    port: hostServer.address().port,
    token,
    socket: attachMode === 'attach' ? toolSocket : '',
  });
  setTimeout(() => {
    if (!host) shutDown('no host came');
  }, hostWaitMs);
});
