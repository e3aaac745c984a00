// The screenshot page's line to the capture engine: "--ui" command texts through the host's
// runner, and the quoting that makes a value reach the engine unchanged. Loaded before the page's
// own script; every page module hangs off window.glimtakPage.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});

  // Quotes a value so the engine's command-line splitter gives it back unchanged: a quote inside
  // is escaped, and backslashes are doubled where they precede a quote (also the closing one).
  function quoteArg(value) {
    let out = '"';
    let slashes = 0;
    for (const ch of String(value)) {
      if (ch === '\\') {
        slashes++;
        continue;
      }
      if (ch === '"') out += '\\'.repeat(slashes * 2 + 1) + '"';
      else out += '\\'.repeat(slashes) + ch;
      slashes = 0;
    }
    return out + '\\'.repeat(slashes * 2) + '"';
  }

  // The engine's reply object in a run's result, or null when there is none.
  function replyOf(result) {
    try {
      const reply = JSON.parse(result && result.out);
      return reply && typeof reply === 'object' && !Array.isArray(reply) ? reply : null;
    } catch {
      return null;
    }
  }

  // Resolves with the engine's reply object, or null when there is none. onLate, when given,
  // hears the real reply of a command that was answered as cancelled or timed out but ran on.
  async function run(args, onLate) {
    const options = onLate ? { onLate: (late) => onLate(replyOf(late)) } : undefined;
    try {
      return replyOf(await window.toolHost.run(args, options));
    } catch {
      return null;
    }
  }

  page.engine = { quoteArg, run };
})();
