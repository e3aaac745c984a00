// The picture the editor draws on, with its own pixels: mosaic, highlight and blur are computed
// from them in the page exactly as the engine computes them for the file. The media host answers
// the page's origin with CORS, and the image is requested as a CORS image, so the canvas that
// reads it back stays readable.
(function () {
  'use strict';
  const page = (window.glimtakPage = window.glimtakPage || {});

  function makeCanvas(width, height) {
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }

  // A picture: its size, something drawImage takes, and its pixels (RGBA ImageData), read once
  // on first use. effects caches what mosaic, highlight and blur made of it.
  function fromSource(source, width, height, knownPixels) {
    let pixels = knownPixels || null;
    return {
      width,
      height,
      image: source,
      effects: new Map(),
      pixels() {
        if (!pixels) {
          const canvas = makeCanvas(width, height);
          const context = canvas.getContext('2d', { willReadFrequently: true });
          context.drawImage(source, 0, 0);
          pixels = context.getImageData(0, 0, width, height);
        }
        return pixels;
      },
    };
  }

  // Loads url as a CORS image; rejects when it cannot be loaded or decoded.
  async function load(url) {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.decoding = 'async';
    image.src = url;
    await image.decode();
    return fromSource(image, image.naturalWidth, image.naturalHeight);
  }

  // A picture made from pixels already in memory (RGBA ImageData).
  function fromImageData(imageData) {
    const canvas = makeCanvas(imageData.width, imageData.height);
    canvas.getContext('2d').putImageData(imageData, 0, 0);
    return fromSource(canvas, imageData.width, imageData.height, imageData);
  }

  page.picture = { load, fromImageData, makeCanvas };
})();
