// The screenshot page's annotations kept by the engine: the shapes payload (the text the engine
// renders from and keeps on disk) both ways, and the writer that hands every change of the
// shapes to the engine, so that an exit, a kill or a crash loses nothing drawn.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});

  function utf8Base64(text) {
    let binary = '';
    for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
    return btoa(binary);
  }

  function utf8FromBase64(base64) {
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder().decode(bytes);
  }

  // type,x1,y1,x2,y2,color,stroke,text per shape (text as base64 of its UTF-8, empty for other
  // types), shapes joined by ";", the whole base64; no shapes give the empty text.
  function encodeShapes(shapes) {
    if (!shapes.length) return '';
    const items = shapes.map((s) =>
      [s.type, s.x1, s.y1, s.x2, s.y2, s.color, s.stroke].map((v) => String(v | 0)).join(',') +
      ',' + (s.type === 2 ? utf8Base64(s.text || '') : ''));
    return btoa(items.join(';'));
  }

  // The page's own payloads read back; a record that does not read whole is left out.
  function decodeShapes(payload) {
    if (!payload) return [];
    let text;
    try {
      text = atob(payload);
    } catch {
      return [];
    }
    const shapes = [];
    for (const item of text.split(';')) {
      const fields = item.split(',');
      if (fields.length < 8) continue;
      const numbers = fields.slice(0, 7).map((v) => Number.parseInt(v, 10));
      if (numbers.some((v) => !Number.isFinite(v))) continue;
      const [type, x1, y1, x2, y2, color, stroke] = numbers;
      let shapeText = '';
      if (type === 2) {
        try {
          shapeText = utf8FromBase64(fields[7]);
        } catch {
          continue;
        }
        if (!shapeText) continue;
      }
      shapes.push({ type, x1, y1, x2, y2, color, stroke, text: shapeText });
    }
    return shapes;
  }

  // Writes go out one at a time and only the newest waiting payload is sent next: a burst of
  // changes costs at most two writes, and the last one always reaches the engine. flush()
  // resolves once everything handed in so far is written (or has failed).
  function createSessionWriter(run, quoteArg, onFailure) {
    let captureId = 0;
    let waiting = null;  // { id, payload } not yet sent
    let writing = null;  // the promise of the write in flight

    async function pump() {
      while (waiting) {
        const { id, payload } = waiting;
        waiting = null;
        const reply = await run('--ui session --id ' + id + ' --shapes ' + quoteArg(payload));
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
      write(shapes) {
        if (!captureId) return;
        waiting = { id: captureId, payload: encodeShapes(shapes) };
        if (!writing) writing = pump();
      },
      flush() {
        return writing || Promise.resolve();
      },
    };
  }

  page.session = { encodeShapes, decodeShapes, createSessionWriter };
})();
