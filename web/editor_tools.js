// The editor: the tools drawing on the canvas, placed shapes selected, moved, resized, restyled
// and deleted, undo and redo, the style bar (colours, widths, text style) remembered per tool,
// zoom and pan, and the editor's keys. It owns the shapes of the picture on screen and hands
// every change to hooks.onChange together with the history, so both stay with the picture.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});
  const geo = page.editorGeometry;
  const hist = page.editHistory;
  const { KIND, TOOLS } = geo;

  const MIN_EXTENT = 4;
  const POINTER_SLACK = 6; // screen px a click may miss a thin shape or a handle by

  const toolById = (id) => TOOLS.find((t) => t.id === id);
  const widthOf = (shape) => (shape.type === KIND.text || shape.type === KIND.step ? shape.size : shape.stroke);
  function withWidth(shape, width) {
    return shape.type === KIND.text || shape.type === KIND.step ? { ...shape, size: width } : { ...shape, stroke: width };
  }
  const hex = (color) => '#' + (color & 0xFFFFFF).toString(16).padStart(6, '0');

  function keepsShape(s) {
    const dx = Math.abs(s.x2 - s.x1), dy = Math.abs(s.y2 - s.y1);
    // Lines and arrows need length, not area: a level one is still a line.
    if (s.type === KIND.arrow || s.type === KIND.line) return Math.max(dx, dy) >= MIN_EXTENT;
    if (s.type === KIND.pen) return true;
    return dx >= MIN_EXTENT && dy >= MIN_EXTENT;
  }

  // els: frame, stage, img, layer, live, textPop, textInput, textOk, toolSeg, palette,
  // customColor, widthSeg, widthValue, textStyle, undo, redo, clear, zoomOut, zoomIn, zoomText,
  // fit, actual. hooks: canEdit(), limits(), onChange(shapes, historyText), onStyles(text),
  // onStatus(text, isError), onInfo().
  function createEditor(els, hooks) {
    const view = page.editorView.createEditorView({
      frame: els.frame, stage: els.stage, img: els.img, layer: els.layer, live: els.live, onZoom: showZoom,
    });
    let shapes = [];
    let history = hist.createHistory();
    let selected = -1;
    let toolId = 'rect';
    let styles = {};
    let gesture = null;
    let spaceDown = false;
    let pendingText = null;

    // ---- shapes and history ------------------------------------------------------------------

    function cropOf(list) {
      const r = page.shapes.outputRect(list, { width: view.width, height: view.height });
      return { x1: r.left, y1: r.top, x2: r.right, y2: r.bottom };
    }

    function changed() {
      if (selected >= shapes.length || (selected >= 0 && shapes[selected].type === KIND.crop)) selected = -1;
      view.setCrop(cropOf(shapes));
      redraw();
      refreshButtons();
      refreshStyleBar();
      hooks.onChange(shapes, hist.serialize(history));
      hooks.onInfo();
    }

    function apply(step) {
      const next = hist.forward(shapes, step);
      if (!next) return;
      shapes = next;
      hist.record(history, step);
      changed();
    }

    function addShape(shape) {
      if (shapes.length >= hooks.limits().shapes) {
        hooks.onStatus('标注已达上限（' + hooks.limits().shapes + ' 个）', true);
        redraw();
        return false;
      }
      apply({ op: 'add', at: shapes.length, shape });
      return true;
    }

    function changeSelected(after) {
      if (selected < 0) return;
      const before = shapes[selected];
      if (JSON.stringify(before) === JSON.stringify(after)) return;
      apply({ op: 'change', at: selected, before, after });
    }

    function removeSelected() {
      if (selected < 0) return;
      const at = selected;
      selected = -1;
      apply({ op: 'remove', at, shape: shapes[at] });
    }

    // A change undone or redone keeps its shape selected, so the user sees what came back;
    // anything else leaves nothing selected.
    function step(move, pending) {
      cancelGesture();
      const next = move(history, shapes);
      if (!next) return;
      shapes = next;
      selected = pending && pending.op === 'change' ? pending.at : -1;
      changed();
    }
    const undo = () => step(hist.undo, history.done[history.done.length - 1]);
    const redo = () => step(hist.redo, history.undone[history.undone.length - 1]);

    function clearAll() {
      cancelGesture();
      closeTextPop();
      selected = -1;
      if (shapes.length) apply({ op: 'clear', shapes });
      else redraw();
    }

    // A picture's shapes and history as they come with it.
    function load(list, historyText) {
      cancelGesture();
      closeTextPop();
      shapes = list;
      history = hist.parse(historyText || '');
      selected = -1;
      view.setCrop(cropOf(shapes));
      redraw();
      refreshButtons();
      refreshStyleBar();
      hooks.onInfo();
    }

    // ---- drawing on screen -----------------------------------------------------------------

    function redraw() {
      view.drawLayer(shapes, selected >= 0 ? new Set([selected]) : null);
      drawSelection();
    }

    function drawSelection(shape) {
      if (selected < 0) {
        view.drawLive({});
        return;
      }
      const s = shape || shapes[selected];
      view.drawLive({ items: [{ shape: s, index: selected, shapes }], handlesOf: s });
    }

    function select(index) {
      if (index === selected) return;
      selected = index;
      redraw();
      refreshStyleBar();
    }

    // ---- the picture -------------------------------------------------------------------------

    // The picture's size once it is shown; its pixels (null while they load) separately.
    function setPicture(width, height) {
      view.setPicture(width, height);
      view.setCrop(cropOf(shapes));
      redraw();
      markReady();
    }

    function setPixels(picture) {
      view.setPixels(picture);
      if (view.width) redraw();
      markReady();
    }

    // Whether the editor has its picture and the picture's pixels, for whoever waits on it.
    function markReady() {
      page.editorReady = !!view.picture && view.width > 0;
    }

    // ---- pointer -----------------------------------------------------------------------------

    const slack = () => POINTER_SLACK / view.zoom;

    function cancelGesture() {
      if (!gesture) return;
      gesture = null;
      drawSelection();
    }

    function onPointerDown(event) {
      if (!hooks.canEdit()) return;
      if (event.button === 1 || (event.button === 0 && spaceDown)) {
        event.preventDefault();
        gesture = { kind: 'pan', x: event.clientX, y: event.clientY, left: els.frame.scrollLeft, top: els.frame.scrollTop };
        els.live.setPointerCapture(event.pointerId);
        return;
      }
      if (event.button !== 0) return;
      // Drawing takes the focus from any field, so the keys then act on the drawing.
      event.preventDefault();
      if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
      const p = view.toPicture(event.clientX, event.clientY);
      els.live.setPointerCapture(event.pointerId);

      if (selected >= 0) {
        const handle = geo.handleAt(shapes[selected], p, slack() + 3 / view.zoom);
        if (handle) {
          gesture = { kind: 'resize', handle, original: shapes[selected], current: shapes[selected] };
          return;
        }
      }
      if (toolId === 'select' || event.ctrlKey) {
        const index = geo.hitTest(shapes, p, slack());
        select(index);
        if (index >= 0) gesture = { kind: 'move', start: p, original: shapes[index], current: shapes[index] };
        return;
      }
      if (selected >= 0 && geo.hits(shapes[selected], p, slack())) {
        gesture = { kind: 'move', start: p, original: shapes[selected], current: shapes[selected] };
        return;
      }
      select(-1);
      const tool = toolById(toolId);
      const style = styleOf(tool);
      if (tool.id === 'text') {
        openTextPop(p, event);
        return;
      }
      if (tool.id === 'step') {
        addShape({ type: KIND.step, x1: p.x, y1: p.y, x2: p.x, y2: p.y, color: style.color, stroke: 2, text: '', size: style.width });
        return;
      }
      const shape = {
        type: tool.type, x1: p.x, y1: p.y, x2: p.x, y2: p.y, color: tool.id === 'crop' ? 0 : style.color,
        stroke: tool.id === 'crop' ? 1 : style.width, text: '',
      };
      if (tool.id === 'pen') shape.points = [{ x: p.x, y: p.y }];
      gesture = { kind: tool.id === 'pen' ? 'pen' : 'draw', shape, last: p };
      showDrawing();
    }

    function showDrawing() {
      const s = gesture.shape;
      if (s.type === KIND.crop) view.drawLive({ outline: s });
      else view.drawLive({ items: [{ shape: s }] });
    }

    function onPointerMove(event) {
      if (!gesture) return;
      if (gesture.kind === 'pan') {
        els.frame.scrollLeft = gesture.left - (event.clientX - gesture.x);
        els.frame.scrollTop = gesture.top - (event.clientY - gesture.y);
        return;
      }
      const p = view.toPicture(event.clientX, event.clientY);
      switch (gesture.kind) {
        case 'draw':
          gesture.shape.x2 = p.x;
          gesture.shape.y2 = p.y;
          showDrawing();
          break;
        case 'pen': {
          const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
          for (const move of moves.length ? moves : [event]) {
            const raw = view.toPicture(move.clientX, move.clientY);
            const next = geo.smoothTowards(gesture.last, raw);
            gesture.last = next;
            const points = gesture.shape.points;
            const end = points[points.length - 1];
            if (end.x !== next.x || end.y !== next.y) points.push(next);
          }
          gesture.raw = p;
          showDrawing();
          break;
        }
        case 'move':
          gesture.current = geo.moveShape(gesture.original, p.x - gesture.start.x, p.y - gesture.start.y);
          drawSelection(gesture.current);
          break;
        case 'resize':
          gesture.current = geo.resizeShape(gesture.original, gesture.handle, p);
          drawSelection(gesture.current);
          break;
        default:
          break;
      }
    }

    function onPointerUp(event) {
      const g = gesture;
      if (!g) return;
      gesture = null;
      if (g.kind === 'pan') return;
      if (g.kind === 'draw') {
        const p = view.toPicture(event.clientX, event.clientY);
        g.shape.x2 = p.x;
        g.shape.y2 = p.y;
        if (keepsShape(g.shape)) {
          if (g.shape.type === KIND.crop) g.shape = { ...g.shape, ...geo.normal(g.shape) };
          addShape(g.shape);
        } else {
          drawSelection();
        }
        return;
      }
      if (g.kind === 'pen') {
        // The stroke ends where the pointer let go, not where the smoothing had got to.
        const points = g.shape.points;
        const end = points[points.length - 1];
        const last = g.raw || end;
        if (end.x !== last.x || end.y !== last.y) points.push({ x: last.x, y: last.y });
        addShape(geo.withPenBounds({ ...g.shape, points: page.shapes.thinPoints(points) }));
        return;
      }
      changeSelected(g.current);
      drawSelection();
    }

    // ---- wheel: zoom, width and text size ------------------------------------------------------

    function stepWidth(tool, width, up) {
      const step = tool.id === 'text' ? 2 : 1;
      return geo.clamp(width + (up ? step : -step), tool.range[0], tool.range[1]);
    }

    function onWheel(event) {
      if (!hooks.canEdit()) return;
      const up = event.deltaY < 0;
      if (event.ctrlKey) {
        event.preventDefault();
        view.stepZoom(up, event.clientX, event.clientY);
        return;
      }
      if (gesture && (gesture.kind === 'draw' || gesture.kind === 'pen')) {
        const tool = toolById(toolId);
        if (!tool.widths) return;
        event.preventDefault();
        const style = styleOf(tool);
        setToolStyle(tool, { ...style, width: stepWidth(tool, style.width, up) });
        gesture.shape.stroke = styleOf(tool).width;
        showDrawing();
        return;
      }
      if (selected >= 0 && !gesture) {
        const shape = shapes[selected];
        const tool = geo.toolOfType(shape.type);
        if (!tool || !tool.widths) return;
        event.preventDefault();
        changeSelected(withWidth(shape, stepWidth(tool, widthOf(shape), up)));
      }
    }

    // ---- text pop-up -------------------------------------------------------------------------

    function openTextPop(p, event) {
      if (shapes.length >= hooks.limits().shapes) {
        hooks.onStatus('标注已达上限（' + hooks.limits().shapes + ' 个）', true);
        return;
      }
      pendingText = p;
      const area = els.textPop.offsetParent || els.frame;
      const box = area.getBoundingClientRect();
      els.textPop.hidden = false;
      let left = event.clientX - box.left + 8;
      let top = event.clientY - box.top + 8;
      // Kept inside the picture's area near the right and bottom edges.
      left = Math.max(0, Math.min(left, area.clientWidth - els.textPop.offsetWidth - 4));
      top = Math.max(0, Math.min(top, area.clientHeight - els.textPop.offsetHeight - 4));
      els.textPop.style.left = left + 'px';
      els.textPop.style.top = top + 'px';
      els.textInput.value = '';
      els.textInput.maxLength = hooks.limits().textUnits;
      els.textInput.focus();
    }

    function closeTextPop() {
      // A hidden input that kept the focus would swallow the tool keys.
      if (els.textPop.contains(document.activeElement)) document.activeElement.blur();
      els.textPop.hidden = true;
      pendingText = null;
    }

    function commitText() {
      const p = pendingText;
      const text = els.textInput.value;
      closeTextPop();
      if (!p || !text) return;
      const style = styleOf(toolById('text'));
      addShape({
        type: KIND.text, x1: p.x, y1: p.y, x2: p.x, y2: p.y, color: style.color, stroke: 2, text,
        size: style.width, textStyle: style.textStyle | 0,
      });
    }

    const textOpen = () => !els.textPop.hidden;

    // Text typed and not yet confirmed is kept when the user goes on elsewhere: a press anywhere
    // outside the pop-up (the canvas included) or the focus leaving it commits it; only Escape
    // throws it away.
    document.addEventListener('pointerdown', (event) => {
      if (textOpen() && !els.textPop.contains(event.target)) commitText();
    }, true);
    els.textPop.addEventListener('focusout', (event) => {
      if (event.relatedTarget && !els.textPop.contains(event.relatedTarget)) commitText();
    });
    els.textOk.addEventListener('click', commitText);
    els.textInput.addEventListener('keydown', (event) => {
      if (event.isComposing) return;
      if (event.key === 'Enter') {
        event.preventDefault();
        commitText();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        closeTextPop();
      }
    });

    // ---- tools and styles ------------------------------------------------------------------------

    function styleOf(tool) {
      return styles[tool.id] || geo.defaultStyle(tool);
    }

    function setToolStyle(tool, style) {
      styles[tool.id] = style;
      hooks.onStyles(geo.encodeToolStyles(styles));
      refreshStyleBar();
    }

    function setToolStyles(text) {
      styles = geo.decodeToolStyles(text);
      refreshStyleBar();
    }

    function chooseTool(id) {
      if (!toolById(id)) return;
      if (textOpen()) commitText();
      cancelGesture();
      toolId = id;
      for (const b of els.toolSeg.querySelectorAll('button[data-tool]')) b.classList.toggle('on', b.dataset.tool === String(toolById(id).type));
      els.frame.dataset.tool = id;
      refreshStyleBar();
    }

    // The style bar edits the selected shape when there is one, else the current tool's style.
    function styleTarget() {
      if (selected >= 0) {
        const tool = geo.toolOfType(shapes[selected].type);
        return tool && tool.widths ? { tool, shape: shapes[selected] } : null;
      }
      const tool = toolById(toolId);
      return tool.widths ? { tool, style: styleOf(tool) } : null;
    }

    function pickColor(color) {
      const target = styleTarget();
      if (!target) return;
      if (target.shape) changeSelected({ ...target.shape, color });
      else setToolStyle(target.tool, { ...target.style, color });
    }

    function pickWidth(index) {
      const target = styleTarget();
      if (!target) return;
      const width = target.tool.widths[index];
      if (target.shape) changeSelected(withWidth(target.shape, width));
      else setToolStyle(target.tool, { ...target.style, width });
    }

    function pickTextStyle(value) {
      const target = styleTarget();
      if (!target || target.tool.id !== 'text') return;
      if (target.shape) changeSelected({ ...target.shape, textStyle: value });
      else setToolStyle(target.tool, { ...target.style, textStyle: value });
    }

    const WIDTH_WORDS = { text: '字号', step: '大小', mosaic: '格子', blur: '强度' };

    function refreshStyleBar() {
      const target = styleTarget();
      const color = target ? (target.shape || target.style).color : null;
      const width = target ? (target.shape ? widthOf(target.shape) : target.style.width) : null;
      for (const b of els.palette.querySelectorAll('button[data-color]')) {
        b.classList.toggle('on', color !== null && Number(b.dataset.color) === color);
        b.disabled = !target;
      }
      els.customColor.disabled = !target;
      if (color !== null) els.customColor.value = hex(color);
      els.widthSeg.querySelectorAll('button[data-w]').forEach((b, i) => {
        b.disabled = !target;
        b.classList.toggle('on', !!target && target.tool.widths[i] === width);
      });
      els.widthValue.textContent = target ? (WIDTH_WORDS[target.tool.id] || '线宽') + ' ' + width : '';
      const isText = !!target && target.tool.id === 'text';
      els.textStyle.hidden = !isText;
      if (isText) els.textStyle.value = String((target.shape || target.style).textStyle | 0);
    }

    function refreshButtons() {
      els.undo.disabled = !hist.canUndo(history, shapes);
      els.redo.disabled = !hist.canRedo(history);
    }

    function showZoom(zoom, fitting) {
      els.zoomText.textContent = Math.round(zoom * 100) + '%';
      els.zoomText.title = fitting ? '适合窗口（Ctrl+0）' : '缩放比例';
    }

    // ---- keys ------------------------------------------------------------------------------------

    function nudge(dx, dy) {
      if (selected < 0) return;
      changeSelected(geo.moveShape(shapes[selected], dx, dy));
    }

    const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

    // The editor's keys; true when the key was the editor's. typing: a field has the keys.
    function handleKey(event, typing) {
      const ctrl = event.ctrlKey || event.metaKey;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      if (key === 'Escape' && textOpen()) {
        closeTextPop();
        return true;
      }
      if (typing || event.altKey || !hooks.canEdit()) return false;
      if (ctrl) {
        if (key === 'z' && !event.shiftKey) undo();
        else if ((key === 'z' && event.shiftKey) || (key === 'y' && !event.shiftKey)) redo();
        else if (key === '0' || event.code === 'Digit0') view.fit();
        else if (key === '1' || event.code === 'Digit1') view.setZoom(1);
        else if (key === '=' || key === '+') view.stepZoom(true);
        else if (key === '-') view.stepZoom(false);
        else return false;
        return true;
      }
      // Escape is the editor's only while it has something to let go of.
      if (key === 'Escape') {
        if (gesture) cancelGesture();
        else if (selected >= 0) select(-1);
        else return false;
        return true;
      }
      if ((key === 'Delete' || key === 'Backspace') && selected >= 0) {
        removeSelected();
        return true;
      }
      if (ARROWS[key] && selected >= 0) {
        const by = event.shiftKey ? 10 : 1;
        nudge(ARROWS[key][0] * by, ARROWS[key][1] * by);
        return true;
      }
      // Space pans, unless a control reached with the keyboard has it (a button, a check box).
      if (key === ' ' && (!document.activeElement || document.activeElement === document.body)) {
        spaceDown = true;
        els.frame.classList.add('panning');
        return true;
      }
      if (event.shiftKey) return false;
      const tool = geo.toolForKey(key);
      if (tool) {
        chooseTool(tool.id);
        return true;
      }
      return false;
    }

    document.addEventListener('keyup', (event) => {
      if (event.key === ' ') {
        spaceDown = false;
        els.frame.classList.remove('panning');
      }
    });
    window.addEventListener('blur', () => {
      spaceDown = false;
      els.frame.classList.remove('panning');
    });

    // ---- wiring --------------------------------------------------------------------------------

    els.live.addEventListener('pointerdown', onPointerDown);
    els.live.addEventListener('pointermove', onPointerMove);
    els.live.addEventListener('pointerup', onPointerUp);
    els.live.addEventListener('pointercancel', () => cancelGesture());
    els.frame.addEventListener('wheel', onWheel, { passive: false });
    els.toolSeg.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-tool]');
      if (button) chooseTool(TOOLS.find((t) => String(t.type) === button.dataset.tool).id);
    });
    els.palette.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-color]');
      if (button) pickColor(Number(button.dataset.color));
    });
    els.customColor.addEventListener('change', () => pickColor(parseInt(els.customColor.value.slice(1), 16)));
    els.widthSeg.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-w]');
      if (button) pickWidth(Number(button.dataset.w));
    });
    els.textStyle.addEventListener('change', () => pickTextStyle(Number(els.textStyle.value)));
    els.undo.addEventListener('click', undo);
    els.redo.addEventListener('click', redo);
    els.clear.addEventListener('click', clearAll);
    els.zoomIn.addEventListener('click', () => view.stepZoom(true));
    els.zoomOut.addEventListener('click', () => view.stepZoom(false));
    els.fit.addEventListener('click', () => view.fit());
    els.actual.addEventListener('click', () => view.setZoom(1));
    if (window.ResizeObserver) new ResizeObserver(() => view.fitting && view.layout()).observe(els.frame);

    chooseTool('rect');
    refreshButtons();

    return {
      load, setPicture, setPixels, undo, redo, clearAll, chooseTool, handleKey, commitText, closeTextPop,
      setToolStyles, view,
      get shapes() { return shapes; },
      get historyText() { return hist.serialize(history); },
      get selected() { return selected; },
      get textOpen() { return textOpen(); },
    };
  }

  page.editor = { createEditor };
})();
