// node dashboard-screenshot.mjs BASE TOKEN VIEW WIDE.png PHONE.png: the summary page at VIEW
// (a path and query) in Debian's headless chromium through playwright-core, once 1280 px wide and
// once 390 px wide (a phone), with the token sent as a header. Every wait is bounded.
import { chromium } from "../../server/tests/browser/node_modules/playwright-core/index.mjs";

const [base, token, view, wide, phone] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  timeout: 60000,
  // chromium's sandbox refuses to run as root, which the build machines are.
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
});
try {
  for (const [path, width, height, scale] of [[wide, 1280, 1640, 1], [phone, 390, 1900, 2]]) {
    const context = await browser.newContext({
      viewport: { width, height },
      deviceScaleFactor: scale,
      extraHTTPHeaders: { Authorization: `Bearer ${token}` },
    });
    const page = await context.newPage();
    const reply = await page.goto(base + view, { timeout: 30000 });
    if (reply.status() !== 200) throw new Error(`${view} gave ${reply.status()}`);
    const [scroll, client] = await page.evaluate(() =>
      [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    if (scroll > client) throw new Error(`at ${width} px the page scrolls sideways (${scroll} > ${client})`);
    await page.screenshot({ path, timeout: 30000 });
    await context.close();
  }
} finally {
  await browser.close();
}
