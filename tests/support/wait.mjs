// Waiting helpers shared by the Playwright tests.

import { spawnSync } from 'node:child_process';

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls check until it gives a truthy value, which is returned; throws after timeoutMs.
export async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The first visible X window whose name matches the pattern, once there is one.
export async function waitForWindow(name, timeoutMs = 20000) {
  return waitFor(() => {
    const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', name], { encoding: 'utf8' });
    return found.status === 0 && found.stdout.trim().split('\n')[0];
  }, timeoutMs, `the window ${name}`);
}

export async function waitForNoWindow(name, timeoutMs = 20000) {
  await waitFor(() => spawnSync('xdotool', ['search', '--onlyvisible', '--name', name]).status !== 0, timeoutMs,
    `the window ${name} to go`);
}
