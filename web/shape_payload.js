// The editor's shapes as the payload text the engine renders from and keeps with a picture, both
// ways. The format itself (both versions, every field and limit) is described in one place: the
// header comment of imaging/annotation_payload.h. The page always writes version 2 (picture
// pixels); it reads both, version 1 mapped from the engine's preview grid onto the picture the
// same way the engine maps it.
//
// Old text records (version 1) drew 20 px bold text from their top-left corner. They are read as
// today's text: size 20 scaled like the engine scales them, and the baseline put 0.9 em below
// the old top, the ascent the label box also assumes, so an old session comes back as ordinary,
// editable text at very nearly the place it had.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});
  const shapes = (page.shapes = page.shapes || {});

  const kMaxPenPoints = 2048;
  const TEXT = 2, PEN = 7, STEP = 8;
  const TEXT_SIZE = { min: 8, max: 200, fallback: 24 };
  const STEP_SIZE = { min: 16, max: 120, fallback: 28 };
  const LEGACY_TEXT_PX = 20;
  const LEGACY_ASCENT = 0.9;

  function utf8Base64(text) {
    let binary = '';
    for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
    return btoa(binary);
  }

  // Text that is not Base64 of UTF-8 reads as empty, which draws nothing.
  function utf8FromBase64(base64) {
    try {
      const binary = atob(base64.replace(/[\t\n\r ]/g, ''));
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
      return '';
    }
  }

  // Numbers are read as the engine reads them: leading blanks, a sign and digits; no digits read
  // as 0; the value saturates at the 32-bit range.
  function readSigned(field) {
    const match = /^\s*([+-]?)(\d*)/.exec(field || '');
    const digits = match[2].replace(/^0+(?=\d)/, '').slice(0, 11);
    const magnitude = digits ? Number(digits) : 0;
    const value = match[1] === '-' ? -magnitude : magnitude;
    return Math.max(-2147483648, Math.min(2147483647, value));
  }

  function readUnsigned(field) {
    const match = /^\s*([+-]?)(\d*)/.exec(field || '');
    const digits = match[2].replace(/^0+(?=\d)/, '').slice(0, 11);
    const value = Math.min(digits ? Number(digits) : 0, 0xffffffff);
    return (match[1] === '-' ? (0x100000000 - value) % 0x100000000 : value) >>> 0;
  }

  const clamp = (value, low, high) => Math.max(low, Math.min(high, value));

  // Rounding with halves away from zero, as the engine's llround.
  const roundAway = (value) => (value < 0 ? -Math.round(-value) : Math.round(value));

  function scaleForDpi(value, dpi) {
    const product = value * (dpi || 96);
    return product >= 0 ? Math.trunc((product + 48) / 96) : Math.trunc((product - 48) / 96);
  }

  // The grid version 1 coordinates were drawn in: the engine's preview of the picture, at most
  // 1400 x 900, each side rounded half up and at least 1.
  function previewGrid(width, height) {
    let scale = width <= 1400 ? 1.0 : 1400.0 / width;
    if (height * scale > 900) scale = 900.0 / height;
    const side = (v) => Math.max(1, Math.trunc(v * scale + 0.5));
    return { width: side(width), height: side(height) };
  }

  // Long strokes keep their ends and evenly spread points in between.
  function thinPoints(points) {
    if (points.length <= kMaxPenPoints) return points;
    const last = points.length - 1;
    const out = [];
    for (let i = 0; i < kMaxPenPoints; i++) out.push(points[Math.round((i * last) / (kMaxPenPoints - 1))]);
    return out;
  }

  function encodeRecord(s) {
    const type = s.type | 0;
    let record = [type, s.x1, s.y1, s.x2, s.y2, s.color, s.stroke].map((v) => String(v | 0)).join(',') +
      ',' + (type === TEXT ? utf8Base64(s.text || '') : '');
    if (type === TEXT) record += ',s=' + (s.size | 0 || TEXT_SIZE.fallback) + ',t=' + (s.textStyle | 0);
    if (type === STEP) record += ',s=' + (s.size | 0 || STEP_SIZE.fallback);
    if (type === PEN) {
      const points = thinPoints(s.points || []);
      record += ',p=' + points.map((p) => (p.x | 0) + ':' + (p.y | 0)).join(':');
    }
    return record;
  }

  // Version 2, Base64 of the records; no shapes give the empty text.
  function encode(list) {
    if (!list || !list.length) return '';
    return btoa(['v2'].concat(list.map(encodeRecord)).join(';'));
  }

  function readPoints(text) {
    const numbers = text ? text.split(':').map(readSigned) : [];
    const points = [];
    for (let i = 0; i + 1 < numbers.length; i += 2) points.push({ x: numbers[i], y: numbers[i + 1] });
    return thinPoints(points);
  }

  function readRecord(fields) {
    const shape = {
      type: readSigned(fields[0]),
      x1: readSigned(fields[1]),
      y1: readSigned(fields[2]),
      x2: readSigned(fields[3]),
      y2: readSigned(fields[4]),
      color: readUnsigned(fields[5]) & 0xffffff,
      stroke: clamp(readSigned(fields[6]), 1, 40),
      text: fields.length > 7 && fields[7] ? utf8FromBase64(fields[7]) : '',
    };
    return shape;
  }

  // Version 2 fields after the eighth: key=value, unknown keys ignored.
  function readExtras(shape, fields) {
    const extras = {};
    for (const field of fields.slice(8)) {
      const eq = field.indexOf('=');
      if (eq > 0) extras[field.slice(0, eq)] = field.slice(eq + 1);
    }
    if (shape.type === TEXT) {
      shape.size = clamp('s' in extras ? readSigned(extras.s) : TEXT_SIZE.fallback, TEXT_SIZE.min, TEXT_SIZE.max);
      shape.textStyle = clamp('t' in extras ? readSigned(extras.t) : 0, 0, 2);
    } else if (shape.type === STEP) {
      shape.size = clamp('s' in extras ? readSigned(extras.s) : STEP_SIZE.fallback, STEP_SIZE.min, STEP_SIZE.max);
    } else if (shape.type === PEN) {
      shape.points = readPoints(extras.p);
    }
  }

  // Version 1 coordinates onto the picture: points scale per axis, widths, mosaic cells and the
  // text's size by the horizontal factor, exactly as the engine renders old payloads.
  function legacyMapper(picture) {
    const width = Math.max(0, (picture && picture.width) | 0);
    const height = Math.max(0, (picture && picture.height) | 0);
    const grid = previewGrid(width, height);
    if (!width || !height || (grid.width === width && grid.height === height)) {
      return { x: (v) => v, y: (v) => v, length: (v) => v, dpi: 96 };
    }
    const dpi = clamp(roundAway((96 * width) / grid.width), 1, 96 * 64);
    return {
      x: (v) => roundAway((v * width) / grid.width),
      y: (v) => roundAway((v * height) / grid.height),
      length: (v) => scaleForDpi(v, dpi),
      dpi,
    };
  }

  function mapLegacy(shape, map) {
    const out = { ...shape, x1: map.x(shape.x1), y1: map.y(shape.y1), x2: map.x(shape.x2), y2: map.y(shape.y2) };
    out.stroke = clamp(map.length(shape.stroke), 1, 40);
    if (shape.type === TEXT) {
      const size = Math.max(map.length(LEGACY_TEXT_PX), 10);
      out.size = clamp(size, TEXT_SIZE.min, TEXT_SIZE.max);
      out.textStyle = 0;
      out.y1 = out.y1 + Math.round(size * LEGACY_ASCENT);
    }
    return out;
  }

  // Shapes from either version; picture { width, height } places version 1 records. Records of
  // fewer than seven fields and texts that read as nothing are left out; unknown types are kept
  // (they draw nothing and go back out unchanged).
  function decode(payload, picture) {
    if (!payload) return [];
    let text;
    try {
      text = atob(String(payload).replace(/[\t\n\r ]/g, ''));
    } catch {
      return [];
    }
    const records = text.split(';').filter((r) => r.length);
    const v2 = records.length > 0 && records[0] === 'v2';
    const map = v2 ? null : legacyMapper(picture);
    const list = [];
    for (const record of v2 ? records.slice(1) : records) {
      const fields = record.split(',');
      if (fields.length < 7) continue;
      let shape = readRecord(fields);
      if (shape.type === TEXT && !shape.text) continue;
      if (v2) readExtras(shape, fields);
      else shape = mapLegacy(shape, map);
      list.push(shape);
    }
    return list;
  }

  Object.assign(shapes, { encode, decode, previewGrid, thinPoints, kMaxPenPoints });
})();
