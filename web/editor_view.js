// The editor's canvas: the picture at a zoom inside a scrolling frame that fills its place in
// the window, the placed shapes in a cached layer, and a live layer for what moves (the shape
// being drawn or dragged, the selection's handles), so a pointer move redraws one shape and not
// the picture's five hundred. Both layers are in the picture's own pixels; the browser scales
// them with the picture, so a point under the pointer is a picture pixel at every zoom.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});
  const geo = page.editorGeometry;
  const { KIND } = geo;

  const MIN_ZOOM = 0.05;
  const MAX_ZOOM = 16;
  // The wheel and the buttons step through these, so 50 %, 100 % and 400 % are exact.
  const ZOOM_LEVELS = [0.05, 0.1, 0.125, 0.25, 1 / 3, 0.5, 2 / 3, 0.75, 1, 1.25, 1.5, 2, 3, 4, 6, 8, 12, 16];

  // Every kind is drawn by the shared renderer, as the saved picture shows it.
  function drawShape(ctx, s, number, picture) {
    page.shapes.drawOne(ctx, s, number, picture);
  }

  // ---- the view ------------------------------------------------------------------------------

  // frame: the scrolling element; stage: the sized box inside it; img, layer (#overlay) and
  // live: the picture and the two canvases, all placed alike inside the stage.
  function createEditorView({ frame, stage, img, layer, live, onZoom }) {
    const layerCtx = layer.getContext('2d');
    const liveCtx = live.getContext('2d');
    let picture = null;
    let width = 0, height = 0;
    let zoom = 1;
    let fitting = true;
    let crop = { x1: 0, y1: 0, x2: 0, y2: 0 };
    let liveDirty = null;

    const numberOf = (shapes, index) =>
      (shapes[index] && shapes[index].type === KIND.step ? geo.stepNumber(shapes, index) : 0);

    function setPicture(w, h) {
      width = w;
      height = h;
      for (const c of [layer, live]) {
        if (c.width !== w) c.width = w;
        if (c.height !== h) c.height = h;
      }
      clearLive();
      crop = { x1: 0, y1: 0, x2: w, y2: h };
      fitting = true;
      layout();
    }

    // The picture's pixels, once loaded, for the kinds made from them (mosaic, blur).
    function setPixels(loaded) {
      picture = loaded;
    }

    function fitZoom() {
      const cw = crop.x2 - crop.x1, ch = crop.y2 - crop.y1;
      if (!cw || !ch) return 1;
      // The frame's whole box: scroll bars of the zoom before go away once the picture fits.
      const box = frame.getBoundingClientRect();
      const room = { w: Math.max(40, box.width - 16), h: Math.max(40, box.height - 16) };
      return Math.min(1, room.w / cw, room.h / ch);
    }

    function layout() {
      if (!width) return;
      if (fitting) zoom = fitZoom();
      const cw = crop.x2 - crop.x1, ch = crop.y2 - crop.y1;
      stage.style.width = cw * zoom + 'px';
      stage.style.height = ch * zoom + 'px';
      for (const element of [img, layer, live]) {
        element.style.width = width * zoom + 'px';
        element.style.height = height * zoom + 'px';
        element.style.left = -crop.x1 * zoom + 'px';
        element.style.top = -crop.y1 * zoom + 'px';
      }
      const sharp = zoom >= 2 ? 'pixelated' : 'auto';
      for (const element of [img, layer, live]) element.style.imageRendering = sharp;
      if (onZoom) onZoom(zoom, fitting);
    }

    function setCrop(rect) {
      if (rect.x1 === crop.x1 && rect.y1 === crop.y1 && rect.x2 === crop.x2 && rect.y2 === crop.y2) return;
      crop = { ...rect };
      fitting = true;
      layout();
    }

    // The zoom set with a client point kept still under the pointer (or the frame's centre).
    function setZoom(value, clientX, clientY) {
      const next = geo.clamp(value, MIN_ZOOM, MAX_ZOOM);
      const box = frame.getBoundingClientRect();
      const cx = clientX ?? box.left + frame.clientWidth / 2;
      const cy = clientY ?? box.top + frame.clientHeight / 2;
      const before = toPictureExact(cx, cy);
      fitting = false;
      zoom = next;
      layout();
      const after = pictureToClient(before.x, before.y);
      frame.scrollLeft += after.x - cx;
      frame.scrollTop += after.y - cy;
    }

    // One level in or out from the zoom shown (which may lie between levels after a fit).
    function stepZoom(up, clientX, clientY) {
      const next = up ? ZOOM_LEVELS.find((z) => z > zoom * 1.001) : [...ZOOM_LEVELS].reverse().find((z) => z < zoom / 1.001);
      if (next) setZoom(next, clientX, clientY);
    }

    function fit() {
      fitting = true;
      layout();
    }

    function toPictureExact(clientX, clientY) {
      const box = layer.getBoundingClientRect();
      return { x: ((clientX - box.left) / box.width) * width, y: ((clientY - box.top) / box.height) * height };
    }

    function pictureToClient(x, y) {
      const box = layer.getBoundingClientRect();
      return { x: box.left + (x / width) * box.width, y: box.top + (y / height) * box.height };
    }

    // The picture pixel under a client point, kept inside the shown (cropped) picture.
    function toPicture(clientX, clientY) {
      const p = toPictureExact(clientX, clientY);
      return {
        x: geo.clamp(Math.floor(p.x), crop.x1, Math.max(crop.x1, crop.x2 - 1)),
        y: geo.clamp(Math.floor(p.y), crop.y1, Math.max(crop.y1, crop.y2 - 1)),
      };
    }

    // The placed shapes into the cached layer, all but those left out (drawn live instead).
    function drawLayer(shapes, leaveOut) {
      layerCtx.clearRect(0, 0, layer.width, layer.height);
      for (let i = 0; i < shapes.length; i++) {
        if (leaveOut && leaveOut.has(i)) continue;
        drawShape(layerCtx, shapes[i], numberOf(shapes, i), picture);
      }
    }

    function grow(r, by) {
      return { x1: Math.floor(r.x1 - by), y1: Math.floor(r.y1 - by), x2: Math.ceil(r.x2 + by), y2: Math.ceil(r.y2 + by) };
    }
    function union(a, b) {
      if (!a) return b;
      if (!b) return a;
      return { x1: Math.min(a.x1, b.x1), y1: Math.min(a.y1, b.y1), x2: Math.max(a.x2, b.x2), y2: Math.max(a.y2, b.y2) };
    }

    // What moves: items are { shape, index, shapes } drawn over the layer; outline, when given,
    // is a dashed rectangle (the crop being drawn); handles of the selected shape on top. Only
    // the area drawn last time and this time is cleared.
    function drawLive({ items = [], handlesOf = null, outline = null } = {}) {
      const handleSize = Math.max(3, 5 / zoom);
      const line = Math.max(1, 1 / zoom);
      let dirty = null;
      for (const item of items) dirty = union(dirty, grow(geo.bounds(item.shape), 2));
      if (handlesOf) dirty = union(dirty, grow(geo.bounds(handlesOf), handleSize + 4 * line));
      if (outline) dirty = union(dirty, grow(geo.normal(outline), 2 * line + 1));
      const clear = union(liveDirty, dirty);
      if (clear) liveCtx.clearRect(clear.x1, clear.y1, clear.x2 - clear.x1, clear.y2 - clear.y1);
      liveDirty = dirty;
      for (const item of items) drawShape(liveCtx, item.shape, item.shapes ? numberOf(item.shapes, item.index) : 1, picture);
      if (outline) {
        const n = geo.normal(outline);
        liveCtx.save();
        liveCtx.lineWidth = line;
        liveCtx.setLineDash([4 * line, 4 * line]);
        liveCtx.strokeStyle = '#ffffff';
        liveCtx.strokeRect(n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1);
        liveCtx.strokeStyle = '#000000';
        liveCtx.lineDashOffset = 4 * line;
        liveCtx.strokeRect(n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1);
        liveCtx.restore();
      }
      if (handlesOf) {
        const b = geo.bounds(handlesOf);
        liveCtx.save();
        liveCtx.lineWidth = line;
        liveCtx.setLineDash([3 * line, 3 * line]);
        liveCtx.strokeStyle = '#4C8DFF';
        liveCtx.strokeRect(b.x1 - line, b.y1 - line, b.x2 - b.x1 + 2 * line, b.y2 - b.y1 + 2 * line);
        liveCtx.setLineDash([]);
        for (const h of geo.handles(handlesOf)) {
          liveCtx.fillStyle = '#ffffff';
          liveCtx.fillRect(h.x - handleSize, h.y - handleSize, 2 * handleSize, 2 * handleSize);
          liveCtx.strokeStyle = '#4C8DFF';
          liveCtx.strokeRect(h.x - handleSize, h.y - handleSize, 2 * handleSize, 2 * handleSize);
        }
        liveCtx.restore();
      }
    }

    function clearLive() {
      liveCtx.clearRect(0, 0, live.width, live.height);
      liveDirty = null;
    }

    return {
      setPicture, setPixels, setCrop, setZoom, stepZoom, fit, layout, toPicture, drawLayer, drawLive,
      get picture() { return picture; },
      get zoom() { return zoom; },
      get fitting() { return fitting; },
      get crop() { return { ...crop }; },
      get width() { return width; },
      get height() { return height; },
    };
  }

  page.editorView = { createEditorView };
})();
