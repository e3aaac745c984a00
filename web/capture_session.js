// The screenshot page's annotations kept by the engine: the writer that hands every change of
// the shapes, with their undo history, to the engine, so that an exit, a kill or a crash loses
// nothing drawn and nothing that could be undone. The shapes travel as the payload text the
// engine renders from (the shapes payload module).
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});

  // Writes go out one at a time and only the newest waiting payload is sent next: a burst of
  // changes costs at most two writes, and the last one always reaches the engine. flush()
  // resolves once everything handed in so far is written (or has failed).
  function createSessionWriter(run, quoteArg, onFailure) {
    let captureId = 0;
    let waiting = null;  // { id, payload, history } not yet sent
    let writing = null;  // the promise of the write in flight

    async function pump() {
      while (waiting) {
        const { id, payload, history } = waiting;
        waiting = null;
        const reply = await run('--ui session --id ' + id + ' --shapes ' + quoteArg(payload) +
          ' --history ' + quoteArg(history));
        if (!reply || reply.ok !== true) onFailure((reply && reply.message) || '保存标注失败');
      }
      writing = null;
    }

    return {
      // The capture on screen; 0 while there is none (nothing is written then).
      setCapture(id) {
        captureId = Number(id) || 0;
      },
      get capture() {
        return captureId;
      },
      write(shapes, history) {
        if (!captureId) return;
        waiting = { id: captureId, payload: page.shapes.encode(shapes), history: history || '' };
        if (!writing) writing = pump();
      },
      flush() {
        return writing || Promise.resolve();
      },
    };
  }

  // The texts of the capture on screen, as a reply names them: given whole, or read in pieces
  // when they were too large to come along (all pieces of one revision). null when they cannot
  // be read whole: the page then must not write over what the engine keeps.
  async function readSessionTexts(run, kept) {
    if (kept.whole !== false) return { shapes: String(kept.shapes || ''), history: String(kept.history || '') };
    for (let attempt = 0; attempt < 3; attempt++) {
      const texts = {};
      let revision = null;
      for (const part of ['shapes', 'history']) {
        let text = '';
        for (let from = 0; text !== null;) {
          const reply = await run('--ui sessiontext --id ' + kept.id + ' --part ' + part + ' --from ' + from);
          const fits = reply && reply.ok === true && typeof reply.text === 'string' && reply.from === from &&
            Number.isInteger(reply.next) && reply.next <= reply.total && (reply.next > from || reply.next === reply.total) &&
            (revision === null || reply.revision === revision);
          if (!fits) {
            text = null;
            break;
          }
          revision = reply.revision;
          text += reply.text;
          if (reply.next === reply.total) break;
          from = reply.next;
        }
        if (text === null) break;
        texts[part] = text;
      }
      if (texts.shapes !== undefined && texts.history !== undefined) return texts;
    }
    return null;
  }

  page.session = { createSessionWriter, readSessionTexts };
})();
