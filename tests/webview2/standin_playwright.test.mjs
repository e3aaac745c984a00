// Playwright attached to the stand-in runtime's Chromium while the test program shows its page:
// reads the page's state, acts on the page and sees the host receive it, and checks that the
// browser ends with its host, both when the host closes and when it is killed.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { connectBrowser } from '../support/glimtak_session.mjs';
import { sleep, waitFor } from '../support/wait.mjs';

const root = process.env.GLIMTAK_ROOT;
const build = process.env.GLIMTAK_BUILD;
const prefix = process.env.GLIMTAK_WINEPREFIX || path.join(build, 'wineprefix');
const program = path.join(build, 'webview2_standin_tests.exe');

// Processes whose command line contains every given text, read from /proc.
function processesWith(...texts) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let commandLine;
    try {
      commandLine = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').join(' ');
    } catch {
      continue;
    }
    if (texts.every((text) => commandLine.includes(text))) found.push({ pid: Number(entry), commandLine });
  }
  return found;
}

// Starts the test program in serve mode in its own folder under drive C of the prefix.
// The stand-in publishes where test tools attach to a file of the test's choosing.
async function serve(name) {
  const endpointName = `glimtak-pw-endpoint-${name}-${process.pid}.txt`;
  const endpointFile = path.join(prefix, 'drive_c', endpointName);
  fs.rmSync(endpointFile, { force: true });
  const extraEnvironment = { GLIMTAK_STANDIN_DEVTOOLS_FILE: `C:\\${endpointName}` };
  const windowsFolder = `C:\\glimtak-pw-${name}-${process.pid}`;
  const linuxFolder = path.join(prefix, 'drive_c', `glimtak-pw-${name}-${process.pid}`);
  fs.rmSync(linuxFolder, { recursive: true, force: true });
  const child = spawn(path.join(root, 'scripts', 'wine'), [program, '--serve', windowsFolder], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, ...extraEnvironment },
  });
  const lines = [];
  let buffered = '';
  child.stdout.on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    const parts = buffered.split('\n');
    buffered = parts.pop();
    for (const line of parts) lines.push(line.replace(/\r$/, ''));
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  await waitFor(() => lines.includes('ready') || lines.find((l) => l.startsWith('failed')), 120000, 'the page');
  assert.ok(lines.includes('ready'), lines.join('\n'));
  // Wine names the profile through its dosdevices link, so match on the folder's own name.
  const profile = `glimtak-pw-${name}-${process.pid}/profile/StandinBrowser`;
  const endpoint = fs.readFileSync(endpointFile, 'utf8').trim();
  fs.rmSync(endpointFile, { force: true });
  return { child, lines, exited, linuxFolder, profile, endpoint, windowsFolder };
}

async function attach(session) {
  const browser = await connectBrowser(session.endpoint);
  const page = await waitFor(() => {
    for (const context of browser.contexts()) {
      for (const candidate of context.pages()) {
        if (candidate.url() === 'https://app.test/index.html') return candidate;
      }
    }
    return null;
  }, 15000, 'the page target');
  return { browser, page };
}

// The browser's own processes; its launcher and bridge carry the same folder but are not one.
function browserProcesses(session) {
  return processesWith(session.profile, '--user-data-dir=').filter((p) =>
    p.commandLine.split(' ')[0].includes('chromium'),
  );
}

// Once the browser is gone its bridge finishes too; only then is the folder left alone.
async function removeFolder(session) {
  await waitFor(() => processesWith(session.profile).length === 0, 15000, 'the bridge to finish');
  // Late writers (the browser's crash handler, Wine) can still add a file for a moment; the
  // folder is only the test's scratch space, so one that resists is left for the next run.
  for (let attempt = 0; attempt < 10; attempt += 1) {
    try {
      fs.rmSync(session.linuxFolder, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
      return;
    } catch {
      await sleep(500);
    }
  }
}

async function stop(session) {
  fs.writeFileSync(path.join(session.linuxFolder, 'stop'), '');
  await Promise.race([session.exited, sleep(30000)]);
}

test('Playwright reads and drives the page the host shows', async () => {
  const session = await serve('drive');
  try {
    const { browser, page } = await attach(session);
    assert.equal(await page.title(), 'stand-in test');
    assert.equal(await page.evaluate(() => window.__fromHost), 'document-created');
    assert.equal(await page.evaluate(() => typeof window.chrome.webview.postMessage), 'function');

    await page.click('#press');
    await waitFor(() => session.lines.includes('message "clicked"'), 10000, 'the click message');

    // Files picked in the page reach the host as file objects with Windows paths.
    const picked = path.join(os.tmpdir(), `glimtak-pick-${process.pid}.txt`);
    fs.writeFileSync(picked, 'picked');
    try {
      // Set through the protocol by path, as a drop from the desktop gives files with paths
      // (Playwright's own upload over a remote connection sends contents only).
      const cdp = await page.context().newCDPSession(page);
      const { root: documentNode } = await cdp.send('DOM.getDocument');
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: documentNode.nodeId, selector: '#files' });
      await cdp.send('DOM.setFileInputFiles', { nodeId, files: [picked] });
      await waitFor(() => session.lines.includes('message {"type":"dropFiles"}'), 10000, 'the drop message');
      const expected = `file Z:${picked.split('/').join('\\')}`;
      await waitFor(() => session.lines.includes(expected), 10000, `${expected} in ${session.lines.join('|')}`);
      // A message posted right after the one with files still arrives after it.
      await waitFor(() => session.lines.includes('message "after-files"'), 10000, 'the next message');
      assert.ok(
        session.lines.indexOf('message {"type":"dropFiles"}') < session.lines.indexOf('message "after-files"'),
        session.lines.join('|'),
      );
    } finally {
      fs.rmSync(picked, { force: true });
    }
    await browser.close();
  } finally {
    await stop(session);
  }
  assert.ok(session.lines.includes('stopped'), session.lines.join('\n'));
  // Released environment: the browser goes at once, without waiting for a stale heartbeat.
  await waitFor(() => browserProcesses(session).length === 0, 30000, 'the browser to end with its host');
  await removeFolder(session);
});

test('The browser ends when its host is killed', async () => {
  const session = await serve('kill');
  try {
    assert.ok(browserProcesses(session).length > 0, 'the browser runs while the host runs');
    const browser = await connectBrowser(session.endpoint);
    const titles = await Promise.all(browser.contexts().flatMap((c) => c.pages()).map((p) => p.title()));
    assert.ok(titles.includes('stand-in test'), titles.join());
    await browser.close();
    await sleep(500);
    assert.ok(browserProcesses(session).length > 0, 'detaching Playwright leaves the browser running');
    const hosts = processesWith('webview2_standin_tests.exe', session.windowsFolder).filter(
      (p) => !p.commandLine.includes('scripts/wine'),
    );
    assert.ok(hosts.length > 0, 'the host process is visible');
    for (const host of hosts) process.kill(host.pid, 'SIGKILL');
    await Promise.race([session.exited, sleep(30000)]);
  } catch (error) {
    await stop(session);
    throw error;
  }
  await waitFor(() => browserProcesses(session).length === 0, 20000, 'the browser to end after the kill');
  await removeFolder(session);
});

// The host's end of its browser connection can outlive the host: here a process it started
// inherits the socket and keeps it. The browser still ends with the host.
test('The browser ends when its host is killed while another process holds its connection', async () => {
  const session = await serve('held');
  try {
    fs.writeFileSync(path.join(session.linuxFolder, 'share'), '');
    await waitFor(() => session.lines.includes('shared') || session.lines.find((l) => l.startsWith('failed')), 30000, 'the holder');
    assert.ok(session.lines.includes('shared'), session.lines.join('\n'));
    await waitFor(() => processesWith('--hold', session.windowsFolder).length > 0, 30000, 'the holder process');
    const hosts = processesWith('webview2_standin_tests.exe', '--serve', session.windowsFolder).filter(
      (p) => !p.commandLine.includes('scripts/wine'),
    );
    assert.ok(hosts.length > 0, 'the host process is visible');
    for (const host of hosts) process.kill(host.pid, 'SIGKILL');
    await Promise.race([session.exited, sleep(30000)]);
    await waitFor(() => browserProcesses(session).length === 0, 30000, 'the browser to end after the kill');
  } finally {
    await stop(session);
  }
  await waitFor(() => processesWith('--hold', session.windowsFolder).length === 0, 30000, 'the holder to end');
  await removeFolder(session);
});

// Listening TCP ports (IPv4 and IPv6) whose socket one of the given processes holds.
function listeningPorts(pids) {
  const inodes = new Set();
  for (const pid of pids) {
    let descriptors = [];
    try {
      descriptors = fs.readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue;
    }
    for (const descriptor of descriptors) {
      try {
        const match = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${descriptor}`));
        if (match) inodes.add(match[1]);
      } catch {
        // closed meanwhile
      }
    }
  }
  const ports = [];
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of fs.readFileSync(table, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length > 9 && fields[3] === '0A' && inodes.has(fields[9]))
        ports.push(parseInt(fields[1].split(':').pop(), 16));
    }
  }
  return ports;
}

// Another local account, made for this test when the machine lacks it.
const otherAccount = 'glimtak-other';
function ensureOtherAccount() {
  if (spawnSync('id', [otherAccount]).status === 0) return;
  const made = spawnSync('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', otherAccount], {
    encoding: 'utf8',
  });
  assert.equal(made.status, 0, made.stderr);
}

// Runs a small script as the other account; it prints one line per attempt.
function asOtherAccount(script, args) {
  const result = spawnSync('runuser', ['-u', otherAccount, '--', process.execPath, '--input-type=module', '-e', script, ...args], {
    encoding: 'utf8',
    timeout: 60000,
  });
  return `${result.stdout}${result.stderr}`;
}

const probeScript = `
import net from 'node:net';
const [socketPath, ...ports] = process.argv.slice(1);
function attempt(options, label) {
  return new Promise((resolve) => {
    const socket = net.createConnection(options);
    const timer = setTimeout(() => { socket.destroy(); console.log(label + ' silent'); resolve(); }, 3000);
    socket.on('error', (error) => { clearTimeout(timer); console.log(label + ' refused ' + error.code); resolve(); });
    socket.on('connect', () => {
      socket.write(JSON.stringify({ id: 1, method: 'Browser.getVersion' }) + '\\0');
      socket.write('GET /json/version HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n');
    });
    socket.on('data', () => { clearTimeout(timer); console.log(label + ' answered'); socket.destroy(); resolve(); });
    socket.on('close', () => { clearTimeout(timer); resolve(); });
  });
}
await attempt({ path: socketPath }, 'socket');
for (const port of ports) await attempt({ host: '127.0.0.1', port: Number(port) }, 'port ' + port);
`;

test('Another account cannot reach the browser', async (t) => {
  if (process.getuid() !== 0) {
    t.skip('making a second account needs root');
    return;
  }
  ensureOtherAccount();
  const session = await serve('account');
  try {
    const socketPath = session.endpoint.slice('unix:'.length);
    // The browser listens on no port at all: its protocol runs over a pipe.
    const browsers = browserProcesses(session);
    assert.ok(browsers.length > 0);
    for (const browser of browsers) assert.doesNotMatch(browser.commandLine, /--remote-debugging-(port|address)/);
    const owned = processesWith(session.profile).map((p) => p.pid);
    const ports = listeningPorts(owned);
    assert.deepEqual(ports, [], 'no listening port once the host is in');

    const output = asOtherAccount(probeScript, [socketPath, ...ports]);
    assert.match(output, /^socket refused EACCES$/m, output);
    assert.doesNotMatch(output, /answered/, output);

    // The same socket serves this account, and the host's page is still there.
    const { browser, page } = await attach(session);
    assert.equal(await page.title(), 'stand-in test');
    await browser.close();
  } finally {
    await stop(session);
  }
  await removeFolder(session);
});
