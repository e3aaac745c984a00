// Bridge between the page and its host. The host also runs this script in every document before
// the page's own scripts, so a second load from the page's <script> tag does nothing.
(function () {
  'use strict';
  if (window.__toolBridgeLoaded) return;
  window.__toolBridgeLoaded = true;
})();
