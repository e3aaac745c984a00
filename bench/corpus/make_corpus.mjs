// Makes the screenshot corpus for the encoder benchmarks: real-looking screens (desktop, text,
// code, photo, mixed) rendered by headless Chromium at 1920 x 1080 and, at twice the pixel
// density, 3840 x 2160. Every picture is generated here (text, colours and photographs are
// drawn by the pages from fixed seeds), so the corpus is the same on every machine.
//
//   node bench/corpus/make_corpus.mjs [output folder]   (default: build/corpus)

import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const outDir = resolve(process.argv[2] ?? 'build/corpus');
mkdirSync(outDir, { recursive: true });

// A small deterministic generator shared by the pages.
const prelude = `
let seed = 1;
function rand() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; }
function pick(list) { return list[Math.floor(rand() * list.length)]; }
const words = ('the of and to in is that for it as with was on be by this are from at or an have ' +
  'not which but all were when we there can more been one their has its will would so what about ' +
  'capture screen window region save folder image format quality template preview overlay select ' +
  'pixel colour magnifier hotkey tray settings annotation arrow rectangle mosaic highlight text ' +
  'encoder stream buffer memory display monitor scale desktop snapshot clipboard path name').split(' ');
function sentence(n) { let s = []; for (let i = 0; i < n; i++) s.push(pick(words)); const t = s.join(' ');
  return t[0].toUpperCase() + t.slice(1) + '.'; }
function paragraph(n) { let p = []; for (let i = 0; i < n; i++) p.push(sentence(6 + Math.floor(rand() * 12))); return p.join(' '); }
// A photograph: sky, clouds, layered ridges from value noise, water with a reflection, sensor grain.
function photo(canvas, variant) {
  const dpr = window.devicePixelRatio;
  const w = canvas.width = Math.round(canvas.clientWidth * dpr);
  const h = canvas.height = Math.round(canvas.clientHeight * dpr);
  const g = canvas.getContext('2d');
  const img = g.createImageData(w, h);
  const d = img.data;
  const grid = new Float32Array(257 * 257);
  for (let i = 0; i < grid.length; i++) grid[i] = rand();
  function noise(x, y) { const xi = Math.floor(x) & 255, yi = Math.floor(y) & 255; const xf = x - Math.floor(x), yf = y - Math.floor(y);
    const a = grid[yi * 257 + xi], b = grid[yi * 257 + xi + 1], c = grid[(yi + 1) * 257 + xi], e = grid[(yi + 1) * 257 + xi + 1];
    const u = xf * xf * (3 - 2 * xf), v = yf * yf * (3 - 2 * yf); return a + (b - a) * u + (c - a) * v + (a - b - c + e) * u * v; }
  function fbm(x, y) { let s = 0, amp = 0.5, f = 1; for (let o = 0; o < 6; o++) { s += amp * noise(x * f, y * f); amp *= 0.5; f *= 2.03; } return s; }
  const horizon = h * 0.62;
  const sky = variant ? [[40, 70, 140], [250, 170, 110]] : [[70, 130, 210], [190, 220, 245]];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const nx = x / w * 8, ny = y / h * 5;
      let r, gr, b;
      const ridge1 = horizon - h * 0.25 * fbm(nx * 0.6, 3.1);
      const ridge2 = horizon - h * 0.12 * fbm(nx * 1.3 + 7, 9.4);
      if (y < ridge1) {
        const t = y / horizon; const cl = Math.max(0, fbm(nx * 0.7 + 20, ny * 1.5) - 0.45) * 2;
        r = sky[0][0] + (sky[1][0] - sky[0][0]) * t; gr = sky[0][1] + (sky[1][1] - sky[0][1]) * t; b = sky[0][2] + (sky[1][2] - sky[0][2]) * t;
        r += (255 - r) * cl; gr += (255 - gr) * cl; b += (255 - b) * cl;
      } else if (y < ridge2) {
        const s = fbm(nx * 4, ny * 4); r = 70 + 50 * s; gr = 90 + 50 * s; b = 120 + 40 * s;
      } else if (y < horizon) {
        const s = fbm(nx * 9, ny * 9); r = 40 + 60 * s; gr = 70 + 70 * s; b = 35 + 30 * s;
      } else {
        const my = 2 * horizon - y; const s = fbm(nx * 2 + noise(nx * 20, ny * 3) * 0.3, ny * 30);
        const t = Math.max(0, my) / horizon; r = 30 + 60 * t * s + 20; gr = 60 + 70 * t * s + 25; b = 90 + 80 * s;
      }
      const grain = (rand() - 0.5) * 14;
      const i = (y * w + x) * 4; d[i] = r + grain; d[i + 1] = gr + grain; d[i + 2] = b + grain; d[i + 3] = 255;
    }
  }
  g.putImageData(img, 0, 0);
}
`;

const baseStyle = `*{box-sizing:border-box} body{margin:0;width:100vw;height:100vh;overflow:hidden;
  font-family:"Noto Sans CJK SC","WenQuanYi Micro Hei",sans-serif}`;

const pages = {
  // A desktop: wallpaper, icons, two overlapping windows and a taskbar.
  desktop: (variant) => `
<style>${baseStyle}
body{background:${variant ? 'linear-gradient(135deg,#0f2027,#203a43,#2c5364)' : 'linear-gradient(160deg,#4b79a1,#283e51)'}}
.icon{position:absolute;width:76px;text-align:center;color:#fff;font-size:12px;text-shadow:0 1px 2px #000}
.icon div{width:48px;height:48px;margin:0 auto 4px;border-radius:8px}
.win{position:absolute;background:#fff;border:1px solid #888;box-shadow:0 8px 30px rgba(0,0,0,.45);border-radius:8px;overflow:hidden}
.title{height:34px;background:#f3f3f3;border-bottom:1px solid #ddd;font-size:13px;padding:8px 12px}
.row{display:flex;font-size:13px;padding:5px 12px;border-bottom:1px solid #f0f0f0}
.row span{flex:1}.row:nth-child(odd){background:#fafafa}
.task{position:absolute;left:0;right:0;bottom:0;height:48px;background:rgba(32,32,32,.92);display:flex;gap:8px;padding:6px 12px}
.task div{width:36px;height:36px;border-radius:6px}
.clock{margin-left:auto;color:#fff;font-size:12px;width:auto!important;text-align:right}
</style><body><div id=d></div><script>${prelude}
seed = ${7 + variant};
const d = document.getElementById('d');
const colours = ['#e74c3c','#3498db','#2ecc71','#f1c40f','#9b59b6','#1abc9c','#e67e22','#34495e'];
for (let i = 0; i < 9; i++) d.insertAdjacentHTML('beforeend', '<div class=icon style="left:16px;top:' + (16 + i * 92) + 'px"><div style="background:' + pick(colours) + '"></div>' + pick(words) + '.' + pick(['txt','png','docx','zip']) + '</div>');
let rows = ''; for (let i = 0; i < 22; i++) rows += '<div class=row><span>' + pick(words) + '_' + pick(words) + '.' + pick(['png','jpg','pdf','txt']) + '</span><span>2024-0' + (1 + i % 9) + '-1' + (i % 10) + ' 1' + (i % 10) + ':4' + (i % 6) + '</span><span>' + Math.floor(rand() * 9000 + 10) + ' KB</span></div>';
d.insertAdjacentHTML('beforeend', '<div class=win style="left:260px;top:90px;width:900px;height:640px"><div class=title>' + '${variant ? 'Documents' : '下载 - 文件资源管理器'}' + '</div>' + rows + '</div>');
d.insertAdjacentHTML('beforeend', '<div class=win style="left:980px;top:300px;width:700px;height:460px"><div class=title>Notes</div><div style="padding:16px;font-size:14px;line-height:1.6">' + paragraph(8) + '</div></div>');
let task = ''; for (let i = 0; i < 9; i++) task += '<div style="background:' + pick(colours) + '"></div>';
d.insertAdjacentHTML('beforeend', '<div class=task>' + task + '<div class=clock>14:3${variant}<br>2024/06/1${variant}</div></div>');
</script>`,

  // A long article in a reading view.
  text: (variant) => `
<style>${baseStyle}
body{background:${variant ? '#1e1e1e' : '#fff'};color:${variant ? '#ddd' : '#222'}}
.bar{height:40px;background:${variant ? '#2d2d2d' : '#eee'};border-bottom:1px solid #ccc}
article{width:820px;margin:24px auto;font-size:16px;line-height:1.65}
h1{font-size:30px;margin:0 0 12px}h2{font-size:21px;margin:22px 0 8px}p{margin:0 0 12px}
</style><body><div class=bar></div><article id=a></article><script>${prelude}
seed = ${11 + variant};
const a = document.getElementById('a');
let html = '<h1>' + sentence(6) + '</h1>';
for (let s = 0; s < 5; s++) { html += '<h2>' + sentence(4) + '</h2>'; for (let p = 0; p < 3; p++) html += '<p>' + paragraph(4) + '</p>'; }
html += '<h2>截图与保存</h2><p>选区截图后可以添加矩形、箭头、文字、马赛克和高亮标注，然后保存为 PNG、JPEG 或 BMP 文件，或复制到剪贴板。</p>';
a.innerHTML = html;
</script>`,

  // A code editor: file tree, highlighted source with line numbers, a terminal.
  code: (variant) => `
<style>${baseStyle}
body{display:flex;background:${variant ? '#fdf6e3' : '#1e1e1e'};font-family:"DejaVu Sans Mono",monospace}
.tree{width:260px;background:${variant ? '#eee8d5' : '#252526'};color:${variant ? '#586e75' : '#ccc'};font-size:13px;padding:8px}
.tree div{padding:3px 0 3px 12px}
.main{flex:1;display:flex;flex-direction:column}
.tabs{height:36px;background:${variant ? '#eee8d5' : '#2d2d2d'}}
pre{flex:1;margin:0;padding:8px 0;font-size:14px;line-height:20px;color:${variant ? '#657b83' : '#d4d4d4'};overflow:hidden}
.n{display:inline-block;width:56px;text-align:right;padding-right:16px;color:#858585}
.k{color:${variant ? '#859900' : '#569cd6'}}.s{color:${variant ? '#2aa198' : '#ce9178'}}.c{color:${variant ? '#93a1a1' : '#6a9955'}}.f{color:${variant ? '#268bd2' : '#dcdcaa'}}
.term{height:220px;background:${variant ? '#fff' : '#181818'};color:${variant ? '#333' : '#ccc'};font-size:13px;padding:8px;border-top:1px solid #444;white-space:pre}
</style><body><div class=tree id=t></div><div class=main><div class=tabs></div><pre id=p></pre><div class=term id=term></div></div><script>${prelude}
seed = ${23 + variant};
let tree = ''; for (let i = 0; i < 40; i++) tree += '<div style="padding-left:' + (12 + (i % 4) * 12) + 'px">' + pick(words) + '_' + pick(words) + pick(['.cpp','.h','.mjs','.txt']) + '</div>';
document.getElementById('t').innerHTML = tree;
const kw = ['int','const','auto','return','if','for','while','bool','void','static','namespace'];
let src = ''; let indent = 0;
for (let i = 1; i <= 64; i++) {
  const r = rand(); let line;
  if (r < 0.12) line = '<span class=c>// ' + sentence(7) + '</span>';
  else if (r < 0.25) { line = '<span class=k>' + pick(kw) + '</span> <span class=f>' + pick(words) + pick(['Image','Buffer','Rows','Path']) + '</span>(' + pick(words) + ', ' + pick(words) + ') {'; }
  else if (r < 0.35) line = '}';
  else line = '<span class=k>' + pick(kw) + '</span> ' + pick(words) + ' = <span class=f>' + pick(words) + '</span>(<span class=s>"' + pick(words) + ' ' + pick(words) + '"</span>, ' + Math.floor(rand() * 4096) + ');';
  if (line === '}') indent = Math.max(0, indent - 1);
  src += '<span class=n>' + i + '</span>' + '    '.repeat(indent) + line + '\\n';
  if (line.endsWith('{')) indent = Math.min(4, indent + 1);
}
document.getElementById('p').innerHTML = src;
let term = ''; for (let i = 0; i < 10; i++) term += '[' + (i + 1) + '/10] Building CXX object ' + pick(words) + '/' + pick(words) + '.cpp.obj\\n';
document.getElementById('term').textContent = term;
</script>`,

  // A photograph shown full screen, as in a picture viewer.
  photo: (variant) => `
<style>${baseStyle} body{background:#000} canvas{width:100vw;height:100vh;display:block}</style>
<body><canvas id=c></canvas><script>${prelude} seed = ${31 + variant}; photo(document.getElementById('c'), ${variant});</script>`,

  // A web page: photo banner, text columns, a chart, form controls.
  mixed: (variant) => `
<style>${baseStyle}
body{background:${variant ? '#f5f7fa' : '#fff'}}
.nav{height:56px;background:#24292e;color:#fff;font-size:15px;padding:18px 24px}
canvas{width:100%;height:340px;display:block}
.cols{display:flex;gap:28px;padding:24px 48px;font-size:14px;line-height:1.6;color:#333}
.cols div{flex:1}
.chart{display:flex;align-items:flex-end;gap:10px;height:190px;padding:0 48px}
.chart div{flex:1;background:#4a90d9;border-radius:3px 3px 0 0}
button{margin:18px 0 0 48px;padding:10px 22px;font-size:14px;border:0;border-radius:6px;background:#2ea44f;color:#fff}
input{margin-left:12px;padding:9px;width:320px;font-size:14px}
</style><body><div class=nav>Glimtak · ${variant ? 'Gallery' : '首页'}</div><canvas id=c></canvas>
<div class=cols id=cols></div><div class=chart id=chart></div><button>保存图片</button><input value="Snap_%Y%m%d_%H%M%S"><script>${prelude}
seed = ${41 + variant};
photo(document.getElementById('c'), ${1 - variant});
let cols = ''; for (let i = 0; i < 3; i++) cols += '<div><b>' + sentence(3) + '</b><br>' + paragraph(3) + '</div>';
document.getElementById('cols').innerHTML = cols;
let bars = ''; for (let i = 0; i < 24; i++) bars += '<div style="height:' + Math.floor(20 + rand() * 170) + 'px"></div>';
document.getElementById('chart').innerHTML = bars;
</script>`,
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none'],
});
try {
  for (const scale of (process.env.CORPUS_SCALES ?? "1,2").split(",").map(Number)) {
    const context = await browser.newContext({ viewport: { width: 1920, height: 1080 }, deviceScaleFactor: scale });
    for (const [name, make] of Object.entries(pages)) {
      for (const variant of [0, 1]) {
        // A fresh page each time: the page scripts declare the same names.
        const page = await context.newPage();
        page.on('pageerror', (error) => console.error('page error:', error.message));
        await page.setContent(make(variant), { waitUntil: 'load' });
        const file = join(outDir, `${name}${variant + 1}_${scale === 1 ? '1080p' : '4k'}.png`);
        await page.screenshot({ path: file });
        await page.close();
        console.log(file);
      }
    }
    await context.close();
  }
} finally {
  await browser.close();
}
