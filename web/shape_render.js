// The editor's shapes drawn on a canvas exactly as the engine draws them into the file: the same
// outlines (the canvas anti-aliases where the engine computes exact coverage), the same face and
// size of text, and mosaic, highlight and blur computed from the picture's own pixels with the
// engine's integer steps (imaging/annotation_pixels.*), so those come out byte for byte.
//
// Everything is drawn in picture pixels: whoever owns the canvas sets the transform that maps
// picture pixels to the screen (zoom, scroll). A shape's coordinates are continuous: pixel (i, j)
// covers [i, i+1) x [j, j+1).
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});
  const shapes = (page.shapes = page.shapes || {});

  const KIND = {
    rectangle: 0, arrow: 1, text: 2, mosaic: 3, highlight: 4, ellipse: 5, line: 6, pen: 7,
    step: 8, blur: 9, crop: 10,
  };
  const TEXT_STYLE = { plain: 0, outlined: 1, label: 2 };

  // The faces the engine looks for, first found wins; the canvas gets the same list.
  const FONT_FACES = ['Microsoft YaHei UI', 'Microsoft YaHei', 'Noto Sans CJK SC', 'WenQuanYi Micro Hei'];
  const FONT_FAMILY = FONT_FACES.map((face) => '"' + face + '"').join(', ');
  const fontFor = (px) => 'bold ' + px + 'px ' + FONT_FAMILY;

  const ARROW_HALF_ANGLE = 0.4;
  const MIN_BLUR = 1, MAX_BLUR = 20;

  const clamp = (value, low, high) => Math.max(low, Math.min(high, value));
  const cssColor = (rgb) => '#' + ((rgb & 0xffffff) | 0x1000000).toString(16).slice(1);

  // Black on light colours, white on dark ones.
  function contrastColor(color) {
    const r = (color >> 16) & 255, g = (color >> 8) & 255, b = color & 255;
    return Math.trunc((299 * r + 587 * g + 114 * b) / 1000) >= 128 ? 0x000000 : 0xffffff;
  }

  let measureContext = null;
  // The width of text in the bold face at px, rounded to whole pixels as the engine rounds it.
  function textAdvance(text, px) {
    if (!measureContext) measureContext = page.picture.makeCanvas(1, 1).getContext('2d');
    measureContext.font = fontFor(px);
    return Math.round(measureContext.measureText(text || '').width);
  }

  // 1 + the number of steps before each step; 0 for other kinds.
  function stepNumbers(list) {
    let count = 0;
    return list.map((shape) => (shape.type === KIND.step ? ++count : 0));
  }

  function normalised(shape) {
    return {
      left: Math.min(shape.x1, shape.x2), top: Math.min(shape.y1, shape.y2),
      right: Math.max(shape.x1, shape.x2), bottom: Math.max(shape.y1, shape.y2),
    };
  }

  const textSize = (shape) => clamp(shape.size | 0 || 24, 8, 200);
  const stepSize = (shape) => clamp(shape.size | 0 || 28, 16, 120);
  const outlineWidth = (size) => Math.max(2, Math.round(size / 8));

  // The label's box around text at (x1, y1) on its baseline.
  function labelBox(shape) {
    const size = textSize(shape);
    const pad = Math.round(size / 4);
    const advance = textAdvance(shape.text, size);
    return {
      left: shape.x1 - pad, top: shape.y1 - Math.round(size * 0.9) - pad,
      right: shape.x1 + advance + pad, bottom: shape.y1 + Math.round(size * 0.25) + pad,
    };
  }

  // The head of an arrow: its length, the base's midpoint and the two back corners; the shaft
  // runs from the start to the base and is left out when the arrow is shorter than the head.
  function arrowGeometry(shape) {
    const dx = shape.x2 - shape.x1, dy = shape.y2 - shape.y1;
    const length = Math.hypot(dx, dy);
    if (!length) return null;
    const width = Math.max(1, shape.stroke | 0);
    const head = Math.max(10, 4 * width);
    const ux = dx / length, uy = dy / length;
    const back = head * Math.cos(ARROW_HALF_ANGLE), half = head * Math.sin(ARROW_HALF_ANGLE);
    const base = { x: shape.x2 - ux * back, y: shape.y2 - uy * back };
    return {
      width,
      tip: { x: shape.x2, y: shape.y2 },
      base,
      corners: [{ x: base.x - uy * half, y: base.y + ux * half }, { x: base.x + uy * half, y: base.y - ux * half }],
      shaft: length > back,
    };
  }

  function grow(box, by) {
    return { left: Math.floor(box.left - by), top: Math.floor(box.top - by), right: Math.ceil(box.right + by), bottom: Math.ceil(box.bottom + by) };
  }

  function boxOfPoints(points) {
    const xs = points.map((p) => p.x), ys = points.map((p) => p.y);
    return { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
  }

  // The box, in picture pixels, that holds everything the shape draws (selection and hit tests).
  function bounds(shape) {
    const width = Math.max(1, shape.stroke | 0);
    switch (shape.type) {
      case KIND.rectangle:
      case KIND.ellipse:
        return grow(normalised(shape), width / 2);
      case KIND.line:
        return grow(normalised(shape), width / 2);
      case KIND.pen:
        return grow(shape.points && shape.points.length ? boxOfPoints(shape.points) : normalised(shape), width / 2);
      case KIND.arrow: {
        const arrow = arrowGeometry(shape);
        if (!arrow) return grow(normalised(shape), 0);
        return grow(boxOfPoints([{ x: shape.x1, y: shape.y1 }, arrow.tip, ...arrow.corners]), width / 2);
      }
      case KIND.text: {
        const size = textSize(shape);
        if (shape.textStyle === TEXT_STYLE.label) return grow(labelBox(shape), 0);
        const plain = {
          left: shape.x1, top: shape.y1 - Math.round(size * 0.9),
          right: shape.x1 + textAdvance(shape.text, size), bottom: shape.y1 + Math.round(size * 0.25),
        };
        return grow(plain, shape.textStyle === TEXT_STYLE.outlined ? outlineWidth(size) / 2 : 0);
      }
      case KIND.step: {
        const radius = stepSize(shape) / 2;
        return grow({ left: shape.x1, top: shape.y1, right: shape.x1, bottom: shape.y1 }, radius);
      }
      default:
        return normalised(shape);
    }
  }

  // ---- pixel effects, ported step for step from the engine ---------------------------------

  function clipArea(rect, width, height) {
    const area = { left: Math.max(rect.left, 0), top: Math.max(rect.top, 0), right: Math.min(rect.right, width), bottom: Math.min(rect.bottom, height) };
    return area.left < area.right && area.top < area.bottom ? area : null;
  }

  // Copies the area out of the picture's RGBA pixels.
  function cutArea(source, area) {
    const width = area.right - area.left, height = area.bottom - area.top;
    const out = new ImageData(width, height);
    for (let y = 0; y < height; y++) {
      const from = ((area.top + y) * source.width + area.left) * 4;
      out.data.set(source.data.subarray(from, from + width * 4), y * width * 4);
    }
    return out;
  }

  // Each cell x cell block (anchored at the area's top-left) becomes its truncated average.
  function mosaic(pixels, cell) {
    const { width, height, data } = pixels;
    cell = Math.max(cell, 2);
    for (let top = 0; top < height; top += cell) {
      const bottom = Math.min(top + cell, height);
      for (let left = 0; left < width; left += cell) {
        const right = Math.min(left + cell, width);
        let r = 0, g = 0, b = 0;
        for (let y = top; y < bottom; y++) {
          for (let i = (y * width + left) * 4, end = (y * width + right) * 4; i < end; i += 4) {
            r += data[i];
            g += data[i + 1];
            b += data[i + 2];
          }
        }
        const count = (right - left) * (bottom - top);
        r = Math.trunc(r / count);
        g = Math.trunc(g / count);
        b = Math.trunc(b / count);
        for (let y = top; y < bottom; y++) {
          for (let i = (y * width + left) * 4, end = (y * width + right) * 4; i < end; i += 4) {
            data[i] = r;
            data[i + 1] = g;
            data[i + 2] = b;
            data[i + 3] = 255;
          }
        }
      }
    }
  }

  // The colour laid over at 64/255.
  function highlight(pixels, color) {
    const overlay = [(color >> 16) & 255, (color >> 8) & 255, color & 255];
    const data = pixels.data;
    for (let i = 0; i < data.length; i += 4) {
      for (let c = 0; c < 3; c++) data[i + c] = Math.trunc((data[i + c] * 191 + overlay[c] * 64) / 255);
      data[i + 3] = 255;
    }
  }

  const blurCellSize = (strength) => 2 + 2 * clamp(strength, MIN_BLUR, MAX_BLUR);

  // Down-sample to cells growing with the strength, a 1-2-1 pass across and down the coarse grid,
  // then bilinear back up between cell centres in half-pixel units: integers throughout.
  function blur(pixels, strength) {
    const { width, height, data } = pixels;
    const cell = blurCellSize(strength);
    const columns = Math.ceil(width / cell), rows = Math.ceil(height / cell);
    let grid = new Int32Array(columns * rows * 3);
    for (let j = 0; j < rows; j++) {
      const top = j * cell, bottom = Math.min(top + cell, height);
      for (let i = 0; i < columns; i++) {
        const left = i * cell, right = Math.min(left + cell, width);
        let r = 0, g = 0, b = 0;
        for (let y = top; y < bottom; y++) {
          for (let k = (y * width + left) * 4, end = (y * width + right) * 4; k < end; k += 4) {
            r += data[k];
            g += data[k + 1];
            b += data[k + 2];
          }
        }
        const count = (right - left) * (bottom - top), half = count >> 1, at = (j * columns + i) * 3;
        grid[at] = Math.trunc((r + half) / count);
        grid[at + 1] = Math.trunc((g + half) / count);
        grid[at + 2] = Math.trunc((b + half) / count);
      }
    }
    let smoothed = new Int32Array(grid.length);
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < columns; i++) {
        const l = (j * columns + Math.max(i - 1, 0)) * 3, m = (j * columns + i) * 3, r = (j * columns + Math.min(i + 1, columns - 1)) * 3;
        for (let c = 0; c < 3; c++) smoothed[m + c] = (grid[l + c] + 2 * grid[m + c] + grid[r + c] + 2) >> 2;
      }
    }
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < columns; i++) {
        const u = (Math.max(j - 1, 0) * columns + i) * 3, m = (j * columns + i) * 3, d = (Math.min(j + 1, rows - 1) * columns + i) * 3;
        for (let c = 0; c < 3; c++) grid[m + c] = (smoothed[u + c] + 2 * smoothed[m + c] + smoothed[d + c] + 2) >> 2;
      }
    }
    smoothed = null;
    const span = 2 * cell, denominator = span * span, halfDenominator = denominator >> 1;
    const tapFor = (offset, cells) => {
      const u = 2 * offset + 1 - cell;
      if (u <= 0) return [0, 0, 0];
      let first = Math.trunc(u / span), fraction = u % span, second = first + 1;
      if (second >= cells) {
        first = second = cells - 1;
        fraction = 0;
      }
      return [first, second, fraction];
    };
    const columnTaps = [];
    for (let x = 0; x < width; x++) columnTaps.push(tapFor(x, columns));
    for (let y = 0; y < height; y++) {
      const [j0, j1, fy] = tapFor(y, rows);
      const row0 = j0 * columns, row1 = j1 * columns;
      for (let x = 0, k = y * width * 4; x < width; x++, k += 4) {
        const [i0, i1, fx] = columnTaps[x];
        const w00 = (span - fx) * (span - fy), w10 = fx * (span - fy), w01 = (span - fx) * fy, w11 = fx * fy;
        const a = (row0 + i0) * 3, b = (row0 + i1) * 3, c0 = (row1 + i0) * 3, d = (row1 + i1) * 3;
        for (let c = 0; c < 3; c++) {
          const value = grid[a + c] * w00 + grid[b + c] * w10 + grid[c0 + c] * w01 + grid[d + c] * w11;
          data[k + c] = Math.trunc((value + halfDenominator) / denominator);
        }
        data[k + 3] = 255;
      }
    }
    grid = null;
  }

  // What an effect shape makes of the picture under it: computed once per picture, kind, area
  // and parameters, so redrawing many shapes costs one image copy each.
  function effectPatch(shape, picture) {
    const area = clipArea(normalised(shape), picture.width, picture.height);
    if (!area) return null;
    const parameter = shape.type === KIND.highlight ? shape.color & 0xffffff : shape.stroke | 0;
    const key = shape.type + ':' + area.left + ',' + area.top + ',' + area.right + ',' + area.bottom + ':' + parameter;
    const cache = picture.effects || (picture.effects = new Map());
    let patch = cache.get(key);
    if (patch) {
      // Most recently used last, so the oldest are dropped first.
      cache.delete(key);
      cache.set(key, patch);
      return patch;
    }
    const pixels = effectPixels(shape, picture, area);
    const canvas = page.picture.makeCanvas(pixels.width, pixels.height);
    canvas.getContext('2d').putImageData(pixels, 0, 0);
    patch = { area, canvas, pixels };
    cache.set(key, patch);
    trimCache(cache);
    return patch;
  }

  // The engine's bytes for an effect shape over area, RGBA.
  function effectPixels(shape, picture, area) {
    const pixels = cutArea(picture.pixels(), area);
    if (shape.type === KIND.mosaic) mosaic(pixels, Math.max(shape.stroke | 0, 2));
    else if (shape.type === KIND.highlight) highlight(pixels, shape.color | 0);
    else blur(pixels, shape.stroke | 0);
    return pixels;
  }

  // Enough for every effect shape of a full editor and the positions of one being dragged; a
  // dragged shape leaves a trail of patches that nothing asks for again.
  const CACHE_LIMIT = 1024;
  function trimCache(cache) {
    while (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value);
  }

  // ---- drawing -----------------------------------------------------------------------------

  function strokePath(ctx, shape, build, { cap = 'butt', join = 'miter' } = {}) {
    ctx.lineWidth = Math.max(1, shape.stroke | 0);
    ctx.lineCap = cap;
    ctx.lineJoin = join;
    ctx.miterLimit = 10;
    ctx.strokeStyle = cssColor(shape.color);
    ctx.beginPath();
    build();
    ctx.stroke();
  }

  function drawArrow(ctx, shape) {
    const arrow = arrowGeometry(shape);
    if (!arrow) return;
    if (arrow.shaft) {
      strokePath(ctx, shape, () => {
        ctx.moveTo(shape.x1, shape.y1);
        ctx.lineTo(arrow.base.x, arrow.base.y);
      });
    }
    ctx.fillStyle = cssColor(shape.color);
    ctx.beginPath();
    ctx.moveTo(arrow.tip.x, arrow.tip.y);
    ctx.lineTo(arrow.corners[0].x, arrow.corners[0].y);
    ctx.lineTo(arrow.corners[1].x, arrow.corners[1].y);
    ctx.closePath();
    ctx.fill();
  }

  function drawPen(ctx, shape) {
    const points = shape.points || [];
    if (!points.length) return;
    if (points.length === 1) {
      ctx.fillStyle = cssColor(shape.color);
      ctx.beginPath();
      ctx.arc(points[0].x, points[0].y, Math.max(1, shape.stroke | 0) / 2, 0, 2 * Math.PI);
      ctx.fill();
      return;
    }
    strokePath(ctx, shape, () => {
      ctx.moveTo(points[0].x, points[0].y);
      for (let i = 1; i < points.length; i++) ctx.lineTo(points[i].x, points[i].y);
    }, { cap: 'round', join: 'round' });
  }

  function drawText(ctx, shape) {
    if (!shape.text) return;
    const size = textSize(shape);
    let ink = shape.color;
    if (shape.textStyle === TEXT_STYLE.label) {
      const box = labelBox(shape);
      ctx.fillStyle = cssColor(shape.color);
      ctx.fillRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
      ink = contrastColor(shape.color);
    }
    ctx.font = fontFor(size);
    ctx.textAlign = 'left';
    ctx.textBaseline = 'alphabetic';
    if (shape.textStyle === TEXT_STYLE.outlined) {
      ctx.lineWidth = outlineWidth(size);
      ctx.lineJoin = 'round';
      ctx.strokeStyle = cssColor(contrastColor(shape.color));
      ctx.strokeText(shape.text, shape.x1, shape.y1);
    }
    ctx.fillStyle = cssColor(ink);
    ctx.fillText(shape.text, shape.x1, shape.y1);
  }

  function drawStep(ctx, shape, number) {
    const size = stepSize(shape);
    ctx.fillStyle = cssColor(shape.color);
    ctx.beginPath();
    ctx.arc(shape.x1, shape.y1, size / 2, 0, 2 * Math.PI);
    ctx.fill();
    const label = String(number || 1);
    const px = Math.round(size * 0.6);
    ctx.font = fontFor(px);
    ctx.textAlign = 'left';
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = cssColor(contrastColor(shape.color));
    ctx.fillText(label, shape.x1 - textAdvance(label, px) / 2, shape.y1 + Math.round(px * 0.35));
  }

  function drawEffect(ctx, shape, picture) {
    if (!picture) return;
    const patch = effectPatch(shape, picture);
    if (!patch) return;
    const smoothing = ctx.imageSmoothingEnabled;
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(patch.canvas, patch.area.left, patch.area.top);
    ctx.imageSmoothingEnabled = smoothing;
  }

  // One shape; stepNumber is the number a step shows (see stepNumbers). picture is the loaded
  // picture (glimtakPage.picture) that mosaic, highlight and blur read; without it they draw
  // nothing.
  function drawOne(ctx, shape, stepNumber, picture) {
    ctx.save();
    switch (shape.type) {
      case KIND.rectangle: {
        const box = normalised(shape);
        if (box.right > box.left && box.bottom > box.top) {
          strokePath(ctx, shape, () => ctx.rect(box.left, box.top, box.right - box.left, box.bottom - box.top));
        }
        break;
      }
      case KIND.ellipse: {
        const box = normalised(shape);
        if (box.right > box.left && box.bottom > box.top) {
          strokePath(ctx, shape, () => ctx.ellipse((box.left + box.right) / 2, (box.top + box.bottom) / 2,
            (box.right - box.left) / 2, (box.bottom - box.top) / 2, 0, 0, 2 * Math.PI));
        }
        break;
      }
      case KIND.line:
        if (shape.x1 !== shape.x2 || shape.y1 !== shape.y2) {
          strokePath(ctx, shape, () => {
            ctx.moveTo(shape.x1, shape.y1);
            ctx.lineTo(shape.x2, shape.y2);
          }, { cap: 'round' });
        }
        break;
      case KIND.arrow:
        drawArrow(ctx, shape);
        break;
      case KIND.pen:
        drawPen(ctx, shape);
        break;
      case KIND.text:
        drawText(ctx, shape);
        break;
      case KIND.step:
        drawStep(ctx, shape, stepNumber);
        break;
      case KIND.mosaic:
      case KIND.highlight:
      case KIND.blur:
        drawEffect(ctx, shape, picture);
        break;
      default:
        // Crop marks the output, and kinds this page does not know draw nothing.
        break;
    }
    ctx.restore();
  }

  // Every shape in order, steps numbered by their place among the steps.
  function draw(ctx, list, picture) {
    const numbers = stepNumbers(list);
    for (let i = 0; i < list.length; i++) drawOne(ctx, list[i], numbers[i], picture);
  }

  // The rectangle a save keeps: the last crop, clipped to the picture; the whole picture when
  // there is none or it misses.
  function outputRect(list, picture) {
    const whole = { left: 0, top: 0, right: picture.width, bottom: picture.height };
    for (let i = list.length - 1; i >= 0; i--) {
      if (list[i].type !== KIND.crop) continue;
      return clipArea(normalised(list[i]), picture.width, picture.height) || whole;
    }
    return whole;
  }

  Object.assign(shapes, {
    KIND, TEXT_STYLE, FONT_FACES, FONT_FAMILY, fontFor,
    draw, drawOne, bounds, textAdvance, contrastColor, stepNumbers, outputRect,
    effectPixels, blurCellSize,
  });
})();
