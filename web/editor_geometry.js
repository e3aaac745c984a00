// The editor's geometry, pure: the tools and their keys, which shape and which handle a point
// hits, a shape moved or resized by a handle, the pen's smoothing, step numbers, and the per-tool
// styles kept as text. Coordinates are the picture's own pixels (the shapes payload module
// describes the shape record).
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});

  const KIND = {
    rect: 0, arrow: 1, text: 2, mosaic: 3, highlight: 4, ellipse: 5, line: 6, pen: 7, step: 8, blur: 9, crop: 10,
  };

  // Every tool with its keys (the digits keep the first five tools where they always were) and
  // what its width control means. Widths: three presets and the range the wheel moves in.
  const TOOLS = [
    { id: 'select', type: -1, keys: ['v'], name: '选择' },
    { id: 'rect', type: KIND.rect, keys: ['1', 'r'], name: '矩形', widths: [2, 4, 7], range: [1, 40] },
    { id: 'arrow', type: KIND.arrow, keys: ['2', 'a'], name: '箭头', widths: [2, 4, 7], range: [1, 40] },
    { id: 'text', type: KIND.text, keys: ['3', 't'], name: '文字', widths: [16, 24, 40], range: [8, 200], sized: true },
    { id: 'mosaic', type: KIND.mosaic, keys: ['4', 'm'], name: '马赛克', widths: [6, 10, 16], range: [2, 40] },
    { id: 'highlight', type: KIND.highlight, keys: ['5', 'h'], name: '高亮', widths: [2, 4, 7], range: [1, 40] },
    { id: 'ellipse', type: KIND.ellipse, keys: ['e'], name: '椭圆', widths: [2, 4, 7], range: [1, 40] },
    { id: 'line', type: KIND.line, keys: ['l'], name: '直线', widths: [2, 4, 7], range: [1, 40] },
    { id: 'pen', type: KIND.pen, keys: ['p'], name: '画笔', widths: [2, 4, 7], range: [1, 40] },
    { id: 'step', type: KIND.step, keys: ['n'], name: '序号', widths: [22, 28, 40], range: [16, 120], sized: true },
    { id: 'blur', type: KIND.blur, keys: ['b'], name: '模糊', widths: [3, 8, 16], range: [1, 20] },
    { id: 'crop', type: KIND.crop, keys: ['c'], name: '裁剪' },
  ];
  const DEFAULT_COLORS = { [KIND.highlight]: 0xFFDC00 };
  const RED = 0xFF4040;

  function toolOfType(type) {
    return TOOLS.find((t) => t.type === type) || null;
  }

  function toolForKey(key) {
    return TOOLS.find((t) => t.keys.includes(key)) || null;
  }

  const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);

  // ---- where shapes lie ------------------------------------------------------------------

  function normal(s) {
    return { x1: Math.min(s.x1, s.x2), y1: Math.min(s.y1, s.y2), x2: Math.max(s.x1, s.x2), y2: Math.max(s.y1, s.y2) };
  }

  // The area a shape covers on the picture, strokes included, as the renderer draws it.
  function bounds(s) {
    const b = page.shapes.bounds(s);
    return { x1: b.left, y1: b.top, x2: b.right, y2: b.bottom };
  }

  function distanceToSegment(p, a, b) {
    const dx = b.x - a.x, dy = b.y - a.y;
    const length2 = dx * dx + dy * dy;
    const t = length2 ? clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0, 1) : 0;
    return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
  }

  const inside = (p, r, slack = 0) => p.x >= r.x1 - slack && p.x <= r.x2 + slack && p.y >= r.y1 - slack && p.y <= r.y2 + slack;

  // Whether a point (picture px) touches a shape: outlines near their line, areas anywhere in
  // them. tolerance is the pointer's slack in picture px.
  function hits(s, p, tolerance) {
    const reach = (s.stroke || 1) / 2 + tolerance;
    switch (s.type) {
      case KIND.rect: {
        const n = normal(s);
        return inside(p, n, reach) && !inside(p, { x1: n.x1 + reach, y1: n.y1 + reach, x2: n.x2 - reach, y2: n.y2 - reach });
      }
      case KIND.ellipse: {
        const n = normal(s);
        const cx = (n.x1 + n.x2) / 2, cy = (n.y1 + n.y2) / 2;
        const rx = Math.max((n.x2 - n.x1) / 2, 0.5), ry = Math.max((n.y2 - n.y1) / 2, 0.5);
        const d = Math.hypot((p.x - cx) / rx, (p.y - cy) / ry);
        return Math.abs(d - 1) * Math.min(rx, ry) <= reach;
      }
      case KIND.arrow:
      case KIND.line:
        return distanceToSegment(p, { x: s.x1, y: s.y1 }, { x: s.x2, y: s.y2 }) <= reach;
      case KIND.pen: {
        const pts = s.points && s.points.length ? s.points : [{ x: s.x1, y: s.y1 }];
        if (pts.length === 1) return Math.hypot(p.x - pts[0].x, p.y - pts[0].y) <= reach;
        for (let i = 1; i < pts.length; i++) if (distanceToSegment(p, pts[i - 1], pts[i]) <= reach) return true;
        return false;
      }
      case KIND.step:
        return Math.hypot(p.x - s.x1, p.y - s.y1) <= (s.size || 28) / 2 + tolerance;
      case KIND.crop:
        return false;
      default:
        return inside(p, bounds(s), tolerance);
    }
  }

  // The topmost shape under the point, or -1.
  function hitTest(shapes, p, tolerance) {
    for (let i = shapes.length - 1; i >= 0; i--) if (hits(shapes[i], p, tolerance)) return i;
    return -1;
  }

  // ---- handles ---------------------------------------------------------------------------

  // Line and arrow: both ends. Areas and outlines: corners and sides. The pen: the corners of its
  // bounds. Text and steps have none (they are moved, and sized by the wheel).
  function handles(s) {
    switch (s.type) {
      case KIND.arrow:
      case KIND.line:
        return [{ id: 'start', x: s.x1, y: s.y1 }, { id: 'end', x: s.x2, y: s.y2 }];
      case KIND.text:
      case KIND.step:
      case KIND.crop:
        return [];
      case KIND.pen: {
        const n = penBox(s);
        return [{ id: 'nw', x: n.x1, y: n.y1 }, { id: 'ne', x: n.x2, y: n.y1 }, { id: 'se', x: n.x2, y: n.y2 }, { id: 'sw', x: n.x1, y: n.y2 }];
      }
      default: {
        const n = normal(s);
        const mx = Math.round((n.x1 + n.x2) / 2), my = Math.round((n.y1 + n.y2) / 2);
        return [
          { id: 'nw', x: n.x1, y: n.y1 }, { id: 'n', x: mx, y: n.y1 }, { id: 'ne', x: n.x2, y: n.y1 },
          { id: 'e', x: n.x2, y: my }, { id: 'se', x: n.x2, y: n.y2 }, { id: 's', x: mx, y: n.y2 },
          { id: 'sw', x: n.x1, y: n.y2 }, { id: 'w', x: n.x1, y: my },
        ];
      }
    }
  }

  function handleAt(s, p, tolerance) {
    for (const h of handles(s)) if (Math.abs(p.x - h.x) <= tolerance && Math.abs(p.y - h.y) <= tolerance) return h.id;
    return null;
  }

  function penBox(s) {
    const pts = s.points && s.points.length ? s.points : [{ x: s.x1, y: s.y1 }];
    const xs = pts.map((q) => q.x), ys = pts.map((q) => q.y);
    return { x1: Math.min(...xs), y1: Math.min(...ys), x2: Math.max(...xs), y2: Math.max(...ys) };
  }

  function withPenBounds(s) {
    const n = penBox(s);
    return { ...s, ...n };
  }

  function moveShape(s, dx, dy) {
    const moved = { ...s, x1: s.x1 + dx, y1: s.y1 + dy, x2: s.x2 + dx, y2: s.y2 + dy };
    if (s.points) moved.points = s.points.map((q) => ({ x: q.x + dx, y: q.y + dy }));
    return moved;
  }

  // The shape with the handle dragged to p (integer picture px).
  function resizeShape(s, handle, p) {
    if (s.type === KIND.arrow || s.type === KIND.line) {
      return handle === 'start' ? { ...s, x1: p.x, y1: p.y } : handle === 'end' ? { ...s, x2: p.x, y2: p.y } : s;
    }
    if (s.type === KIND.pen) {
      const from = penBox(s);
      const to = { ...from };
      if (handle.includes('w')) to.x1 = Math.min(p.x, from.x2);
      if (handle.includes('e')) to.x2 = Math.max(p.x, from.x1);
      if (handle.includes('n')) to.y1 = Math.min(p.y, from.y2);
      if (handle.includes('s')) to.y2 = Math.max(p.y, from.y1);
      const sx = from.x2 > from.x1 ? (to.x2 - to.x1) / (from.x2 - from.x1) : 1;
      const sy = from.y2 > from.y1 ? (to.y2 - to.y1) / (from.y2 - from.y1) : 1;
      const points = s.points.map((q) => ({ x: Math.round(to.x1 + (q.x - from.x1) * sx), y: Math.round(to.y1 + (q.y - from.y1) * sy) }));
      return withPenBounds({ ...s, points });
    }
    const n = normal(s);
    if (handle.includes('w')) n.x1 = p.x;
    if (handle.includes('e')) n.x2 = p.x;
    if (handle.includes('n')) n.y1 = p.y;
    if (handle.includes('s')) n.y2 = p.y;
    return { ...s, ...normal(n) };
  }

  // ---- the pen -----------------------------------------------------------------------------

  // The next smoothed point of a stroke: the pointer pulls the pen half-way each move, which
  // takes out the jitter of a hand without lagging far behind it.
  function smoothTowards(last, raw) {
    if (!last) return { x: Math.round(raw.x), y: Math.round(raw.y) };
    return { x: Math.round(last.x + (raw.x - last.x) * 0.5), y: Math.round(last.y + (raw.y - last.y) * 0.5) };
  }

  // ---- steps -------------------------------------------------------------------------------

  function stepNumber(shapes, index) {
    let n = 0;
    for (let i = 0; i <= index; i++) if (shapes[i].type === KIND.step) n++;
    return n;
  }

  // ---- the per-tool styles kept in the settings ----------------------------------------------

  // "<tool>:<RRGGBB>:<width>" per tool, joined by ";"; text adds ":<text style>". A record that
  // does not read whole, or a value out of its range, is left out (the tool keeps its default).
  function encodeToolStyles(styles) {
    const records = [];
    for (const tool of TOOLS) {
      const s = styles[tool.id];
      if (!s || !tool.widths) continue;
      let record = tool.id + ':' + s.color.toString(16).padStart(6, '0') + ':' + s.width;
      if (tool.id === 'text') record += ':' + (s.textStyle | 0);
      records.push(record);
    }
    return records.join(';');
  }

  function decodeToolStyles(text) {
    const styles = {};
    if (typeof text !== 'string') return styles;
    for (const record of text.split(';')) {
      const [id, hex, width, textStyle, extra] = record.split(':');
      const tool = TOOLS.find((t) => t.id === id && t.widths);
      if (!tool || extra !== undefined || styles[id]) continue;
      if (!/^[0-9a-f]{6}$/i.test(hex || '') || !/^\d{1,3}$/.test(width || '')) continue;
      const w = Number(width);
      if (w < tool.range[0] || w > tool.range[1]) continue;
      const style = { color: parseInt(hex, 16), width: w };
      if (id === 'text') {
        if (textStyle !== undefined && !/^[0-2]$/.test(textStyle)) continue;
        style.textStyle = Number(textStyle || 0);
      } else if (textStyle !== undefined) {
        continue;
      }
      styles[id] = style;
    }
    return styles;
  }

  function defaultStyle(tool) {
    return {
      color: DEFAULT_COLORS[tool.type] ?? RED,
      width: tool.widths ? tool.widths[1] : 1,
      ...(tool.id === 'text' ? { textStyle: 0 } : {}),
    };
  }

  page.editorGeometry = {
    KIND, TOOLS, toolOfType, toolForKey, clamp, normal, bounds, hits, hitTest, handles,
    handleAt, moveShape, resizeShape, smoothTowards, withPenBounds, stepNumber,
    encodeToolStyles, decodeToolStyles, defaultStyle,
  };
})();
