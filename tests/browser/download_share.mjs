// A person on another device opens a web share in Debian's Chromium, waits while the sharing device
// decides, and downloads every file with its row's button. Called by the acceptance suite, which
// accepts the request in the sharing program's window.
//
//   node download_share.mjs --url=http://ADDRESS:PORT --out=DIR
//
// Writes DIR/waiting once the page waits for the answer and prints, at the end, one JSON line with
// the saved files; exits non-zero on any failure.
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");
const args = Object.fromEntries(
  process.argv.slice(2).map((a) => {
    const [key, ...value] = a.replace(/^--/, "").split("=");
    return [key, value.join("=")];
  }),
);

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium" });
let failed = false;
try {
  const context = await browser.newContext({ acceptDownloads: true, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  await page.goto(args.url, { waitUntil: "load" });
  await page.waitForSelector("[data-state=waiting]:not([hidden])", { timeout: 20000 });
  writeFileSync(join(args.out, "waiting"), "");
  await page.waitForSelector("[data-state=files]:not([hidden])", { timeout: 60000 });

  const saved = [];
  const buttons = await page.$$("#files .file button.download");
  for (let i = 0; i < buttons.length; i++) {
    const [download] = await Promise.all([page.waitForEvent("download"), buttons[i].click()]);
    const path = join(args.out, `${i}.download`);
    await download.saveAs(path);
    const error = await download.failure();
    if (error) throw new Error(`download ${i} failed: ${error}`);
    saved.push({ path, name: download.suggestedFilename() });
  }
  console.log(JSON.stringify({ saved }));
} catch (e) {
  console.error(String(e && e.stack ? e.stack : e));
  failed = true;
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
