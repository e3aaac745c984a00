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
  const FONT_FACES = '"Microsoft YaHei UI", "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei"';

  function cssColor(rgb) {
    return '#' + (rgb & 0xFFFFFF).toString(16).padStart(6, '0');
  }

  function textFont(size) {
    return 'bold ' + size + 'px ' + FONT_FACES;
  }

  // ---- drawing one shape ---------------------------------------------------------------------

  // The picture's pixels, for the kinds made from them (mosaic, blur).
  function createPictureSource() {
    let canvas = null;
    let data = null;
    let image = null;
    return {
      set(img, width, height) {
        image = img;
        canvas = null;
        data = null;
        this.width = width;
        this.height = height;
      },
      pixels() {
        if (data || !image || !this.width) return data;
        canvas = document.createElement('canvas');
        canvas.width = this.width;
        canvas.height = this.height;
        const c = canvas.getContext('2d', { willReadFrequently: true });
        c.drawImage(image, 0, 0, this.width, this.height);
        try {
          data = c.getImageData(0, 0, this.width, this.height);
        } catch {
          data = null;
        }
        return data;
      },
      canvas() {
        this.pixels();
        return canvas;
      },
      width: 0,
      height: 0,
    };
  }

  function drawArrow(ctx, s) {
    const w = Math.max(1, s.stroke);
    const length = Math.hypot(s.x2 - s.x1, s.y2 - s.y1);
    if (!length) return;
    const ux = (s.x2 - s.x1) / length, uy = (s.y2 - s.y1) / length;
    const head = Math.max(10, 4 * w);
    const back = head * Math.cos(0.4);
    if (length > back) {
      ctx.lineCap = 'butt';
      ctx.lineWidth = w;
      ctx.beginPath();
      ctx.moveTo(s.x1, s.y1);
      ctx.lineTo(s.x2 - ux * back, s.y2 - uy * back);
      ctx.stroke();
    }
    const angle = Math.atan2(-uy, -ux);
    ctx.beginPath();
    ctx.moveTo(s.x2, s.y2);
    ctx.lineTo(s.x2 + head * Math.cos(angle + 0.4), s.y2 + head * Math.sin(angle + 0.4));
    ctx.lineTo(s.x2 + head * Math.cos(angle - 0.4), s.y2 + head * Math.sin(angle - 0.4));
    ctx.closePath();
    ctx.fill();
  }

  function drawText(ctx, s) {
    if (!s.size) {
      // A record of the first payload version: its own face and place.
      ctx.font = 'bold 20px ' + FONT_FACES;
      ctx.textBaseline = 'top';
      ctx.fillText(s.text || '', s.x1, s.y1);
      ctx.textBaseline = 'alphabetic';
      return;
    }
    const color = s.color;
    const contrast = cssColor(geo.contrastOf(color));
    ctx.font = textFont(s.size);
    ctx.textBaseline = 'alphabetic';
    const text = s.text || '';
    if (s.textStyle === 2) {
      const pad = Math.round(s.size / 4);
      const advance = Math.round(ctx.measureText(text).width);
      ctx.fillRect(s.x1 - pad, s.y1 - Math.round(s.size * 0.9) - pad,
        advance + 2 * pad, Math.round(s.size * 0.9) + Math.round(s.size * 0.25) + 2 * pad);
      ctx.fillStyle = contrast;
      ctx.fillText(text, s.x1, s.y1);
      return;
    }
    if (s.textStyle === 1) {
      ctx.strokeStyle = contrast;
      ctx.lineWidth = Math.max(2, Math.round(s.size / 8));
      ctx.lineJoin = 'round';
      ctx.strokeText(text, s.x1, s.y1);
    }
    ctx.fillText(text, s.x1, s.y1);
  }

  function drawStep(ctx, s, number) {
    const size = s.size || 28;
    ctx.beginPath();
    ctx.arc(s.x1, s.y1, size / 2, 0, Math.PI * 2);
    ctx.fill();
    const fontPx = Math.round(size * 0.6);
    ctx.font = textFont(fontPx);
    ctx.fillStyle = cssColor(geo.contrastOf(s.color));
    const label = String(number);
    const advance = ctx.measureText(label).width;
    ctx.textBaseline = 'alphabetic';
    ctx.fillText(label, s.x1 - advance / 2, s.y1 + Math.round(fontPx * 0.35));
  }

  // Cells of the picture's own average colour, anchored at the area's top-left.
  function drawMosaic(ctx, s, source) {
    const n = geo.normal(s);
    const data = source.pixels();
    const cell = Math.max(2, s.stroke | 0);
    if (!data) {
      ctx.fillStyle = 'rgba(120,125,135,.55)';
      ctx.fillRect(n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1);
      return;
    }
    const x1 = Math.max(0, n.x1), y1 = Math.max(0, n.y1);
    const x2 = Math.min(data.width, n.x2), y2 = Math.min(data.height, n.y2);
    const px = data.data;
    for (let cy = n.y1; cy < y2; cy += cell) {
      for (let cx = n.x1; cx < x2; cx += cell) {
        const ax = Math.max(cx, x1), ay = Math.max(cy, y1);
        const bx = Math.min(cx + cell, x2), by = Math.min(cy + cell, y2);
        if (bx <= ax || by <= ay) continue;
        let r = 0, g = 0, b = 0, count = 0;
        for (let y = ay; y < by; y++) {
          for (let x = ax; x < bx; x++) {
            const at = (y * data.width + x) * 4;
            r += px[at];
            g += px[at + 1];
            b += px[at + 2];
            count++;
          }
        }
        ctx.fillStyle = 'rgb(' + Math.round(r / count) + ',' + Math.round(g / count) + ',' + Math.round(b / count) + ')';
        ctx.fillRect(ax, ay, bx - ax, by - ay);
      }
    }
  }

  function drawBlur(ctx, s, source) {
    const n = geo.normal(s);
    const picture = source.canvas();
    if (!picture || n.x2 <= n.x1 || n.y2 <= n.y1) return;
    // Down-sampled first, as the saved picture is, so nothing sharp survives.
    const cell = Math.max(4, 2 + (s.stroke | 0));
    const w = Math.max(1, Math.ceil((n.x2 - n.x1) / cell)), h = Math.max(1, Math.ceil((n.y2 - n.y1) / cell));
    const small = document.createElement('canvas');
    small.width = w;
    small.height = h;
    const sc = small.getContext('2d');
    sc.imageSmoothingQuality = 'high';
    sc.drawImage(picture, n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1, 0, 0, w, h);
    ctx.save();
    ctx.beginPath();
    ctx.rect(n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1);
    ctx.clip();
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(small, n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1);
    ctx.restore();
  }

  function drawShapeOwn(ctx, s, env) {
    const color = cssColor(s.color);
    const w = Math.max(1, s.stroke | 0);
    ctx.save();
    ctx.strokeStyle = color;
    ctx.fillStyle = color;
    ctx.lineWidth = w;
    switch (s.type) {
      case KIND.rect: {
        const n = geo.normal(s);
        ctx.lineJoin = 'miter';
        ctx.strokeRect(n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1);
        break;
      }
      case KIND.ellipse: {
        const n = geo.normal(s);
        ctx.beginPath();
        ctx.ellipse((n.x1 + n.x2) / 2, (n.y1 + n.y2) / 2, (n.x2 - n.x1) / 2, (n.y2 - n.y1) / 2, 0, 0, Math.PI * 2);
        ctx.stroke();
        break;
      }
      case KIND.line:
        ctx.lineCap = 'round';
        ctx.beginPath();
        ctx.moveTo(s.x1, s.y1);
        ctx.lineTo(s.x2, s.y2);
        ctx.stroke();
        break;
      case KIND.pen: {
        const pts = s.points && s.points.length ? s.points : [{ x: s.x1, y: s.y1 }];
        ctx.lineCap = 'round';
        ctx.lineJoin = 'round';
        if (pts.length === 1) {
          ctx.beginPath();
          ctx.arc(pts[0].x, pts[0].y, w / 2, 0, Math.PI * 2);
          ctx.fill();
          break;
        }
        ctx.beginPath();
        ctx.moveTo(pts[0].x, pts[0].y);
        for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i].x, pts[i].y);
        ctx.stroke();
        break;
      }
      case KIND.arrow:
        drawArrow(ctx, s);
        break;
      case KIND.text:
        drawText(ctx, s);
        break;
      case KIND.step:
        drawStep(ctx, s, env.number || 1);
        break;
      case KIND.mosaic:
        drawMosaic(ctx, s, env.source);
        break;
      case KIND.highlight: {
        const n = geo.normal(s);
        ctx.globalAlpha = 64 / 255;
        ctx.fillRect(n.x1, n.y1, n.x2 - n.x1, n.y2 - n.y1);
        break;
      }
      case KIND.blur:
        drawBlur(ctx, s, env.source);
        break;
      default:
        break;
    }
    ctx.restore();
  }

  // The shared renderer draws every kind as the saved picture shows it; until it is there the
  // editor's own drawing stands in.
  function drawShape(ctx, s, env) {
    const shared = page.shapes && page.shapes.drawOne;
    if (shared) shared(ctx, s, env);
    else drawShapeOwn(ctx, s, env);
  }

  function measureText(s) {
    const c = measureText.ctx || (measureText.ctx = document.createElement('canvas').getContext('2d'));
    c.font = s.size ? textFont(s.size) : 'bold 20px ' + FONT_FACES;
    return c.measureText(s.text || '').width;
  }

  // ---- the view ------------------------------------------------------------------------------

  // frame: the scrolling element; stage: the sized box inside it; img, layer (#overlay) and
  // live: the picture and the two canvases, all placed alike inside the stage.
  function createEditorView({ frame, stage, img, layer, live, onZoom }) {
    const layerCtx = layer.getContext('2d');
    const liveCtx = live.getContext('2d');
    const source = createPictureSource();
    let width = 0, height = 0;
    let zoom = 1;
    let fitting = true;
    let crop = { x1: 0, y1: 0, x2: 0, y2: 0 };
    let liveDirty = null;

    function envFor(shapes, index) {
      return {
        source, picture: source, number: shapes[index] && shapes[index].type === KIND.step ? geo.stepNumber(shapes, index) : 0,
        index, shapes, measure: measureText,
      };
    }

    function setPicture(w, h) {
      width = w;
      height = h;
      for (const c of [layer, live]) {
        if (c.width !== w) c.width = w;
        if (c.height !== h) c.height = h;
      }
      source.set(img, w, h);
      liveDirty = null;
      crop = { x1: 0, y1: 0, x2: w, y2: h };
      fitting = true;
      layout();
    }

    function pictureChanged() {
      source.set(img, width, height);
    }

    function fitZoom() {
      const cw = crop.x2 - crop.x1, ch = crop.y2 - crop.y1;
      if (!cw || !ch) return 1;
      const room = { w: Math.max(40, frame.clientWidth - 16), h: Math.max(40, frame.clientHeight - 16) };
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
        drawShape(layerCtx, shapes[i], envFor(shapes, i));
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
      for (const item of items) dirty = union(dirty, grow(geo.bounds(item.shape, measureText), 2));
      if (handlesOf) dirty = union(dirty, grow(geo.bounds(handlesOf, measureText), handleSize + 4 * line));
      if (outline) dirty = union(dirty, grow(geo.normal(outline), 2 * line + 1));
      const clear = union(liveDirty, dirty);
      if (clear) liveCtx.clearRect(clear.x1, clear.y1, clear.x2 - clear.x1, clear.y2 - clear.y1);
      liveDirty = dirty;
      for (const item of items) drawShape(liveCtx, item.shape, envFor(item.shapes || [item.shape], item.shapes ? item.index : 0));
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
        const b = geo.bounds(handlesOf, measureText);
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
      setPicture, pictureChanged, setCrop, setZoom, fit, layout, toPicture, toPictureExact, drawLayer, drawLive,
      clearLive, measureText,
      get zoom() { return zoom; },
      get fitting() { return fitting; },
      get crop() { return { ...crop }; },
      get width() { return width; },
      get height() { return height; },
    };
  }

  page.editorView = { createEditorView, drawShape, measureText, textFont, FONT_FACES };
})();
