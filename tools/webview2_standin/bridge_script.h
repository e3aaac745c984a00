#pragma once
// The page side of the web message channel, run in every document before the page's own
// scripts: window.chrome.webview with postMessage, postMessageWithAdditionalObjects and the
// "message" event. Page-to-host messages go through the binding function the runtime installs;
// host-to-page messages arrive through __deliver.

namespace WebView2Standin {

inline constexpr char kBindingName[] = "__glimtakStandinPost";

inline constexpr char kBridgeScript[] = R"JS((() => {
  const post = globalThis.__glimtakStandinPost;
  if (typeof post !== 'function') return;
  if (!window.chrome) window.chrome = {};
  if (window.chrome.webview) return;
  const held = new Map();
  let nextKey = 1;
  function send(message, objects) {
    const packet = {};
    if (typeof message === 'string') {
      packet.kind = 'string';
      packet.data = message;
    } else {
      const json = JSON.stringify(message);
      if (json === undefined) throw new TypeError('The message cannot be serialised to JSON');
      packet.kind = 'json';
      packet.data = json;
    }
    if (objects && objects.length) {
      const key = nextKey++;
      held.set(key, objects);
      packet.objects = key;
      packet.count = objects.length;
    }
    post(JSON.stringify(packet));
  }
  class WebView extends EventTarget {
    postMessage(message) { send(message, null); }
    postMessageWithAdditionalObjects(message, additionalObjects) {
      if (additionalObjects === null || additionalObjects === undefined) {
        send(message, null);
        return;
      }
      send(message, Array.from(additionalObjects));
    }
  }
  const webview = new WebView();
  const hidden = (value) => ({value, enumerable: false});
  Object.defineProperties(webview, {
    __deliver: hidden((data) => {
      webview.dispatchEvent(new MessageEvent('message', {data}));
    }),
    __objectAt: hidden((key, index) => {
      const list = held.get(key);
      return list ? list[index] : undefined;
    }),
    __release: hidden((key) => { held.delete(key); }),
  });
  window.chrome.webview = webview;
})();
)JS";

}  // namespace WebView2Standin
