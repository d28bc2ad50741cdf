// Drives Debian's Chromium through the web share page as a person would: a wrong PIN, the right one,
// the wait while the sharing device decides, then every file downloaded with its row's button.
// Called by web_share_browser_test.cpp, which runs the share and accepts the request.
//
//   node web_share.mjs --url=http://127.0.0.1:PORT --pin=PIN --out=DIR [--shots=DIR]
//
// Prints "WAITING" (and writes DIR/waiting) once the page waits for the answer and, at the end, one
// JSON line with the saved files; exits non-zero on any failure, a script error or a refused resource (CSP) included.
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
  const context = await browser.newContext({
    acceptDownloads: true,
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 2,
  });
  const page = await context.newPage();
  const problems = [];
  // The wrong PIN's 401 is logged by the browser itself; anything else (a refused script or style
  // above all) is a fault.
  page.on("console", (m) => {
    if (m.type() === "error" && !/status of 401/.test(m.text())) problems.push(m.text());
  });
  page.on("pageerror", (e) => problems.push(String(e)));

  await page.goto(args.url, { waitUntil: "load" });
  await page.waitForSelector("#pin", { state: "visible", timeout: 15000 });
  const title = await page.textContent("#pin-title");
  if (!title) throw new Error("the PIN form has no title: texts were not loaded");

  await page.fill("#pin", "0000");
  await page.click("#pin-form button[type=submit]");
  await page.waitForFunction(() => document.getElementById("pin-error").textContent.length > 0, null, { timeout: 15000 });
  const invalid = await page.textContent("#pin-error");

  await page.fill("#pin", args.pin);
  await page.click("#pin-form button[type=submit]");
  await page.waitForSelector("[data-state=waiting]:not([hidden])", { timeout: 15000 });
  console.log("WAITING");
  // The test accepts once the page shows that it waits.
  writeFileSync(join(args.out, "waiting"), "");
  await page.waitForSelector("[data-state=files]:not([hidden])", { timeout: 60000 });

  if (args.shots) {
    await page.waitForTimeout(300);
    for (const scheme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.setViewportSize({ width: 390, height: 844 });
      await page.screenshot({ path: join(args.shots, `web-share-phone-${scheme}.png`), fullPage: true });
      await page.setViewportSize({ width: 1280, height: 760 });
      await page.screenshot({ path: join(args.shots, `web-share-desktop-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: "light" });
  }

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
  const doneMarks = await page.$$eval("#files .file.done", (rows) => rows.length);
  if (problems.length) throw new Error("the page reported: " + problems.join(" | "));
  console.log(JSON.stringify({ title, invalid, saved, doneMarks }));
} catch (e) {
  console.error(String(e && e.stack ? e.stack : e));
  failed = true;
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
