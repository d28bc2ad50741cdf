// Renders the browser page's pictures (app/resources/web-src/*.svg) into the PNG files the web share
// serves (app/resources/web/), at twice their size, with Debian's chromium; the spinner also becomes
// the one GIF. Run after changing a picture: node scripts/render-web-images.mjs (needs
// tests/browser/install.sh first). The results are committed.
import { createRequire } from "node:module";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(root, "tests/browser/package.json"));
const { chromium } = require("playwright-core");
const source = join(root, "app/resources/web-src");
const target = join(root, "app/resources/web");

// A GIF of one frame: the pixels of the given colour where alpha is at least half, else transparent.
function gif(width, height, rgba, [r, g, b]) {
  const bytes = [];
  const push = (...v) => bytes.push(...v);
  const word = (v) => push(v & 255, v >> 8);
  push(...Buffer.from("GIF89a"));
  word(width); word(height);
  push(0x80, 0, 0);  // global colour table of 2 entries
  push(r, g, b, 0, 0, 0);
  push(0x21, 0xf9, 4, 1, 0, 0, 1, 0);  // colour 1 is transparent
  push(0x2c); word(0); word(0); word(width); word(height); push(0);
  // LZW with 2-bit pixels (minimum code size 2), a clear code before the table fills.
  const pixels = [];
  for (let i = 0; i < width * height; i++) pixels.push(rgba[i * 4 + 3] >= 128 ? 0 : 1);
  const minSize = 2, clear = 1 << minSize, end = clear + 1;
  let codeSize = minSize + 1, next = end + 1, table = new Map();
  let bitBuffer = 0, bitCount = 0;
  const out = [];
  const emit = (code) => {
    bitBuffer |= code << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) { out.push(bitBuffer & 255); bitBuffer >>= 8; bitCount -= 8; }
  };
  emit(clear);
  let prefix = String(pixels[0]);
  for (let i = 1; i < pixels.length; i++) {
    const key = prefix + "," + pixels[i];
    if (table.has(key)) { prefix = key; continue; }
    emit(prefix.includes(",") ? table.get(prefix) : Number(prefix));
    if (next < 4096) {
      table.set(key, next++);
      if (next > (1 << codeSize) && codeSize < 12) codeSize++;
    } else {
      emit(clear);
      table = new Map(); next = end + 1; codeSize = minSize + 1;
    }
    prefix = String(pixels[i]);
  }
  emit(prefix.includes(",") ? table.get(prefix) : Number(prefix));
  emit(end);
  if (bitCount > 0) out.push(bitBuffer & 255);
  push(minSize);
  for (let i = 0; i < out.length; i += 255) {
    const block = out.slice(i, i + 255);
    push(block.length, ...block);
  }
  push(0, 0x3b);
  return Buffer.from(bytes);
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium" });
const page = await browser.newPage({ deviceScaleFactor: 2 });
for (const file of readdirSync(source).filter((f) => f.endsWith(".svg")).sort()) {
  const svg = readFileSync(join(source, file), "utf8");
  const width = Number(/width="(\d+)"/.exec(svg)[1]);
  const height = Number(/height="(\d+)"/.exec(svg)[1]);
  const name = file.replace(/\.svg$/, "");
  if (name === "loading") {
    const data = await page.evaluate(async ({ svg, w, h }) => {
      const img = new Image();
      img.src = "data:image/svg+xml;base64," + btoa(svg);
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = w; canvas.height = h;
      const ctx = canvas.getContext("2d");
      ctx.drawImage(img, 0, 0, w, h);
      return Array.from(ctx.getImageData(0, 0, w, h).data);
    }, { svg, w: width * 2, h: height * 2 });
    writeFileSync(join(target, "loading.gif"), gif(width * 2, height * 2, data, [0x7f, 0x7f, 0xd6]));
    continue;
  }
  await page.setViewportSize({ width, height });
  await page.setContent(`<style>html,body{margin:0;background:transparent}</style>${svg}`);
  await page.screenshot({ path: join(target, name + ".png"), omitBackground: true });
}
await browser.close();
