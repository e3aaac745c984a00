// Starts and restarts of Glimtak.exe under Wine the way users and scripts do them: back to back,
// right after a kill, each one must end with a working page (the page found and loaded in its
// browser, so never the message that the runtime is missing).
//
// Environment: GLIMTAK_ROOT (the repository) and GLIMTAK_BUILD (the Windows build tree).

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { sleep } from '../support/wait.mjs';
import { browsersEnded, kill, pageTitle, start, stop } from '../support/glimtak_session.mjs';

async function assertWorkingPage(session, label) {
  assert.equal(await session.page.title(), pageTitle, label);
  assert.equal(await session.page.evaluate(() => typeof window.chrome.webview.postMessage), 'function', label);
}

test('twenty back-to-back restarts each get a working page', async () => {
  const name = 'QuickRestart';
  for (let cycle = 0; cycle < 20; cycle += 1) {
    // The next start follows at once: the previous browser may still be ending.
    const session = await start(name);
    try {
      await assertWorkingPage(session, `cycle ${cycle}`);
    } finally {
      await kill(session);
    }
  }
  await browsersEnded(name);
});

test('a start half a second after kill -9 gets a working page', async () => {
  const name = 'AfterKill';
  for (let round = 0; round < 3; round += 1) {
    const first = await start(name);
    await kill(first);
    await sleep(500);
    const second = await start(name);
    try {
      await assertWorkingPage(second, `round ${round}`);
    } finally {
      await stop(second);
    }
  }
  await browsersEnded(name);
});
