// The strip of recent captures under the screenshot: one button per capture the engine keeps,
// with its thumbnail, the one on screen marked. A click, or Enter or Space on a focused button,
// asks for that capture back. The thumbnails are files in the engine's session folder, shown
// through the host's folder mapping like the preview.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});

  function two(n) {
    return String(n).padStart(2, '0');
  }

  function timeLabel(ms) {
    const d = new Date(Number(ms) || 0);
    return two(d.getMonth() + 1) + '-' + two(d.getDate()) + ' ' + two(d.getHours()) + ':' +
      two(d.getMinutes()) + ':' + two(d.getSeconds());
  }

  // strip: the list element; onPick(id) is called for a capture other than the one on screen.
  function createRecentStrip(strip, onPick) {
    let mapped = { dir: null, base: '' };
    let current = 0;

    strip.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-id]');
      if (!button) return;
      const id = Number(button.dataset.id);
      if (id && id !== current) onPick(id);
    });

    async function baseFor(dir) {
      if (mapped.dir === dir && mapped.base) return mapped.base;
      try {
        const result = await window.toolHost.mapFolder(dir);
        if (result && result.baseUrl) {
          mapped = { dir, base: String(result.baseUrl).replace(/\/+$/, '') };
          return mapped.base;
        }
      } catch {
        // no thumbnails then; the buttons still work
      }
      return '';
    }

    function button(item, base) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'recent-item';
      b.dataset.id = String(item.id);
      const label = '截图 ' + item.width + ' × ' + item.height + ' · ' + timeLabel(item.time);
      b.title = label;
      b.setAttribute('aria-label', label);
      const img = document.createElement('img');
      img.alt = '';
      img.draggable = false;
      if (base) img.src = base + '/' + encodeURIComponent(item.thumb);
      b.appendChild(img);
      return b;
    }

    // recent: the "recent" member of a reply ({ dir, current, items }).
    async function show(recent) {
      const items = (recent && Array.isArray(recent.items)) ? recent.items : [];
      current = Number(recent && recent.current) || 0;
      const base = items.length ? await baseFor(String(recent.dir || '')) : '';
      const focusedId = strip.contains(document.activeElement) ? document.activeElement.dataset.id : null;
      strip.replaceChildren(...items.map((item) => button(item, base)));
      for (const b of strip.children) {
        const on = Number(b.dataset.id) === current;
        b.classList.toggle('on', on);
        if (on) b.setAttribute('aria-current', 'true');
      }
      strip.hidden = items.length === 0;
      if (focusedId) strip.querySelector('button[data-id="' + focusedId + '"]')?.focus();
    }

    return {
      show,
      // The one on screen is gone (cleared); the list stays.
      markNone() {
        current = 0;
        for (const b of strip.children) {
          b.classList.remove('on');
          b.removeAttribute('aria-current');
        }
      },
    };
  }

  page.recent = { createRecentStrip };
})();
