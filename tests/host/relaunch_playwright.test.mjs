// "relaunchAdmin" from the page of Glimtak.exe under Wine, where "runas" starts the program at
// once without asking: the first instance ends through its whole close sequence and exactly one
// instance remains, the new one, with the arguments the page gave it. The new instance meets
// the first one while it closes: it holds only when a closing instance refuses the hand-over.
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { sleep, waitFor } from '../support/wait.mjs';
import { toolProcesses, withTool } from '../support/glimtak_session.mjs';

const NAME = 'Relaunch';

test('after an elevated relaunch exactly one instance remains, with its arguments', async () => {
  const started = [];
  try {
    await withTool(NAME, [], async ({ page, child }) => {
      const first = toolProcesses(NAME).map(({ pid }) => pid);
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
        const found = toolProcesses(NAME).filter(({ pid }) => !first.includes(pid));
        return found.length ? found[0] : null;
      }, 60000, 'the relaunched instance');
      started.push(relaunched.pid);
      assert.deepEqual(relaunched.argv.filter(Boolean).slice(1), ['relaunched', 'marker']);

      // The first instance ends by itself, through its close sequence (its process goes, it
      // does not merely hide); the new one stays, alone.
      await waitFor(() => child.exitCode !== null, 60000, 'the first instance to end');
      assert.equal(child.exitCode, 0);
      await sleep(5000);
      assert.deepEqual(toolProcesses(NAME).map(({ pid }) => pid), [relaunched.pid],
        'the relaunched instance did not keep running alone');
      // Ended here, and seen to go, before the session's own clean-up.
      endAll(started);
      await waitFor(() => toolProcesses(NAME).length === 0, 30000, 'the relaunched instance to end');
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
