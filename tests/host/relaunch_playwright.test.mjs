// "relaunchAdmin" from the page of Glimtak.exe under Wine, where "runas" starts the program at
// once without asking: the first instance ends through its whole close sequence and exactly one
// instance remains, the new one, with the arguments the page gave it. The new instance meets
// the first one while it closes: it holds only when a closing instance refuses the hand-over.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { sleep, waitFor } from '../support/wait.mjs';
import { build, commandLines, withTool } from '../support/glimtak_session.mjs';

const NAME = 'Relaunch';
const copy = path.join(build, 'host_runs', NAME, `${NAME}.exe`);

// Instances of this build's copy, however they were started: the shell starts the new one by
// its Windows path (on Wine's Z: drive, the Linux root), with its arguments after it.
function instances() {
  return commandLines().filter(({ argv }) => argv[0].replace(/^[Zz]:/, '').replaceAll('\\', '/') === copy);
}

test('after an elevated relaunch exactly one instance remains, with its arguments', async () => {
  const started = [];
  try {
    await withTool(NAME, [], async ({ page, child }) => {
      const first = instances().map(({ pid }) => pid);
      assert.equal(first.length, 1);
      const reply = page.evaluate(() => new Promise((resolve) => {
        window.chrome.webview.addEventListener('message', (event) => {
          if (event.data && event.data.id === 'x1') resolve(event.data);
        });
      }));
      await page.evaluate((text) => window.chrome.webview.postMessage(text),
        JSON.stringify({ type: 'relaunchAdmin', id: 'x1', args: 'relaunched marker' }));
      assert.deepEqual(await reply, { type: 'action', id: 'x1', ok: true });

      const relaunched = await waitFor(() => {
        const found = instances().filter(({ pid }) => !first.includes(pid));
        return found.length ? found[0] : null;
      }, 60000, 'the relaunched instance');
      started.push(relaunched.pid);
      assert.deepEqual(relaunched.argv.filter(Boolean).slice(1), ['relaunched', 'marker']);

      // The first instance ends by itself, through its close sequence (its process goes, it
      // does not merely hide); the new one stays, alone.
      await waitFor(() => child.exitCode !== null, 60000, 'the first instance to end');
      assert.equal(child.exitCode, 0);
      await sleep(5000);
      assert.deepEqual(instances().map(({ pid }) => pid), [relaunched.pid],
        'the relaunched instance did not keep running alone');
      // Ended here: the session's own clean-up knows only the instance it started.
      endAll(started);
      await waitFor(() => instances().length === 0, 30000, 'the relaunched instance to end');
    });
  } finally {
    endAll(started);
  }
});

function endAll(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
}
