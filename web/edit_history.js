// The editor's undo and redo: every change of a picture's shapes is one step that knows how to
// go both ways, so a history of any length costs only what changed. Pure: shape lists in, shape
// lists out (never changed in place), nothing drawn and nothing sent.
//
// A step is one of
//   { op: 'add', at, shape }              shape inserted at index at
//   { op: 'remove', at, shape }           the shape at index at taken out
//   { op: 'change', at, before, after }   the shape at index at replaced (move, resize, restyle)
//   { op: 'clear', shapes }               every shape taken out
// A crop is an added crop shape, so it is undone like any other addition.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});

  const FORMAT = 'h1:';

  // Shapes are equal by their fields, whatever order the fields were written in.
  function canonical(value) {
    if (Array.isArray(value)) return '[' + value.map(canonical).join(',') + ']';
    if (value && typeof value === 'object') {
      return '{' + Object.keys(value).sort().map((k) => JSON.stringify(k) + ':' + canonical(value[k])).join(',') + '}';
    }
    return JSON.stringify(value);
  }

  function sameShape(a, b) {
    return a !== undefined && b !== undefined && canonical(a) === canonical(b);
  }

  // The list after the step, or null when the step does not fit the list (a history that does
  // not belong to these shapes): nothing is ever applied half-way.
  function forward(shapes, step) {
    switch (step.op) {
      case 'add':
        if (step.at < 0 || step.at > shapes.length) return null;
        return [...shapes.slice(0, step.at), step.shape, ...shapes.slice(step.at)];
      case 'remove':
        if (!sameShape(shapes[step.at], step.shape)) return null;
        return [...shapes.slice(0, step.at), ...shapes.slice(step.at + 1)];
      case 'change':
        if (!sameShape(shapes[step.at], step.before)) return null;
        return shapes.map((s, i) => (i === step.at ? step.after : s));
      case 'clear':
        if (shapes.length !== step.shapes.length || !shapes.every((s, i) => sameShape(s, step.shapes[i]))) return null;
        return [];
      default:
        return null;
    }
  }

  function inverse(step) {
    switch (step.op) {
      case 'add':
        return { op: 'remove', at: step.at, shape: step.shape };
      case 'remove':
        return { op: 'add', at: step.at, shape: step.shape };
      case 'change':
        return { op: 'change', at: step.at, before: step.after, after: step.before };
      case 'clear':
        return { op: 'restore', shapes: step.shapes };
      default:
        return null;
    }
  }

  function backward(shapes, step) {
    if (step.op === 'clear') return shapes.length ? null : step.shapes.slice();
    const back = inverse(step);
    return back ? forward(shapes, back) : null;
  }

  function createHistory() {
    return { done: [], undone: [] };
  }

  // Records a step already applied to the shapes; a new step ends what could be redone.
  function record(history, step) {
    history.done.push(step);
    history.undone.length = 0;
  }

  // The shapes before the last step, or null when there is nothing to undo. Shapes that came
  // with a picture without any steps are taken away last first, and can be redone.
  function undo(history, shapes) {
    let step = history.done[history.done.length - 1];
    if (!step) {
      if (!shapes.length) return null;
      step = { op: 'add', at: shapes.length - 1, shape: shapes[shapes.length - 1] };
    } else {
      history.done.pop();
    }
    const result = backward(shapes, step);
    if (!result) {
      // The history does not match the shapes: it cannot be trusted any more.
      history.done.length = 0;
      history.undone.length = 0;
      return null;
    }
    history.undone.push(step);
    return result;
  }

  function redo(history, shapes) {
    const step = history.undone[history.undone.length - 1];
    if (!step) return null;
    const result = forward(shapes, step);
    if (!result) {
      history.done.length = 0;
      history.undone.length = 0;
      return null;
    }
    history.undone.pop();
    history.done.push(step);
    return result;
  }

  const canUndo = (history, shapes) => history.done.length > 0 || shapes.length > 0;
  const canRedo = (history) => history.undone.length > 0;

  // ---- kept with the picture -------------------------------------------------------------

  function serialize(history) {
    if (!history.done.length && !history.undone.length) return '';
    return FORMAT + JSON.stringify({ d: history.done, u: history.undone });
  }

  const isInt = (v) => Number.isInteger(v);
  function validShape(s) {
    return !!s && typeof s === 'object' && !Array.isArray(s) && isInt(s.type) &&
      ['x1', 'y1', 'x2', 'y2'].every((k) => isInt(s[k]));
  }
  function validStep(step) {
    if (!step || typeof step !== 'object') return false;
    switch (step.op) {
      case 'add':
      case 'remove':
        return isInt(step.at) && step.at >= 0 && validShape(step.shape);
      case 'change':
        return isInt(step.at) && step.at >= 0 && validShape(step.before) && validShape(step.after);
      case 'clear':
        return Array.isArray(step.shapes) && step.shapes.every(validShape);
      default:
        return false;
    }
  }

  // A history read back, or an empty one when the text is not one this page wrote: a damaged
  // history loses the steps, never the shapes.
  function parse(text) {
    if (typeof text !== 'string' || !text.startsWith(FORMAT)) return createHistory();
    let value;
    try {
      value = JSON.parse(text.slice(FORMAT.length));
    } catch {
      return createHistory();
    }
    if (!value || !Array.isArray(value.d) || !Array.isArray(value.u) ||
        !value.d.every(validStep) || !value.u.every(validStep)) {
      return createHistory();
    }
    return { done: value.d, undone: value.u };
  }

  page.editHistory = { createHistory, record, undo, redo, canUndo, canRedo, serialize, parse, forward };
})();
