// The dashboard in a real browser (Debian's chromium through playwright-core) against the real
// server, with data made by `generate` and by reports sent as the program sends them. Numbers on
// the page are compared with what the SQLite file holds, read beside the server with sqlite3.
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { chromium } from "playwright-core";

import {
  chromiumPath,
  dayText,
  parseCsv,
  MsPerDay,
  removeFolder,
  run,
  sendReport,
  Server,
  sql,
  sqlNumber,
  temporaryFolder,
  utcDay,
  writeToken,
} from "./support.mjs";

const Token = "browser-test-token-4f1c-at-least-32-characters";
const Bound = { timeout: 15000 };
const ReasonNames = [
  "Unstable",
  "Lacks some functions",
  "Resource hungry",
  "Unfriendly interface",
  "Too expensive",
  "Upgrade version",
  "Other",
];
const ScriptText = '<script>window.__xss = 1; fetch("/leak")</script>';
const ImageText = '"><img src=x onerror="window.__xss = 2">';
const FormulaText = '=HYPERLINK("http://127.0.0.1/","click")';
const HostileProduct = "<i>Evil</i>";

let folder, database, server, browser, context, page;
// A custom period of explicit days, so that the view does not move should the test run across
// midnight; the day after today takes the reports sent during the test in any case.
const today = utcDay();
const since = today - 59;
const until = today + 1;
const periodQuery = `period=custom&since=${dayText(since)}&until=${dayText(until)}`;
const inPeriod = `day BETWEEN ${since} AND ${until}`;

function quote(text) {
  return "'" + text.replaceAll("'", "''") + "'";
}

async function open(query) {
  const response = await page.goto(`${server.base}/?${query}`, Bound);
  assert.equal(response.status(), 200);
}

// The zone choice inside the width, as tall as the form's other choices and in the form.
async function expectZoneChoiceFits(width) {
  const zone = await page.locator("select[name=tz]").boundingBox();
  const product = await page.locator("select[name=product]").boundingBox();
  const form = await page.locator("#filters").boundingBox();
  assert.ok(zone && product && form, "the zone choice and the form are shown");
  assert.ok(zone.x >= form.x && zone.x + zone.width <= Math.min(width, form.x + form.width) + 0.5,
    `at ${width} px the zone choice spans ${zone.x} to ${zone.x + zone.width}`);
  assert.ok(Math.abs(zone.height - product.height) < 1, `heights ${zone.height} and ${product.height}`);
}

// The numbers of a bar chart on the page: label -> count.
async function barCounts(section) {
  return page.$$eval(`#${section} svg g.row`, (rows) =>
    Object.fromEntries(
      rows.map((row) => [
        row.querySelector("text.label").textContent,
        Number(row.querySelector("text.value").textContent.split(" ")[0]),
      ]),
    ),
  );
}

async function tableCounts(selector) {
  return page.$$eval(selector, (rows) =>
    Object.fromEntries(rows.map((row) => [row.cells[0].textContent, Number(row.cells[1].textContent)])),
  );
}

// The offset of `zone` from UTC at `utcMs`, in milliseconds, as the browser's Intl knows it.
function zoneOffsetMs(zone, utcMs) {
  const name = new Intl.DateTimeFormat("en-US", { timeZone: zone, timeZoneName: "longOffset" })
    .formatToParts(new Date(utcMs)).find((part) => part.type === "timeZoneName").value;
  const match = /GMT([+-])(\d\d):(\d\d)/.exec(name);
  return match ? (match[1] === "-" ? -1 : 1) * (Number(match[2]) * 60 + Number(match[3])) * 60000 : 0;
}

// The UTC time of local midnight that starts `day` (a day number) in a zone of whole hours.
function localMidnightMs(zone, day) {
  const guess = day * MsPerDay;
  return guess - zoneOffsetMs(zone, guess - zoneOffsetMs(zone, guess));
}

// "YYYY-MM-DD" of a Unix time in `zone`.
function localDate(zone, utcMs) {
  return new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" })
    .format(new Date(utcMs));
}

async function pageTotal() {
  return Number(await page.textContent("#total"));
}

function reasonLabel(index) {
  return index === "" ? "(none of the seven)" : ReasonNames[Number(index)];
}

describe("the dashboard in chromium", () => {
  before(async () => {
    folder = temporaryFolder();
    database = path.join(folder, "reports.db");
    run(["generate", "--database", `sqlite:${database}`, "--reports", "3000", "--products", "3",
      "--days", "60", "--until", dayText(today), "--seed", "7", "--rise-days", "30"]);
    server = await new Server(["--listen", "127.0.0.1:0", "--database", `sqlite:${database}`,
      "--dashboard-token-file", writeToken(folder, Token), "--threads", "2"]).start();
    for (const [product, reason] of [
      ["PhotoTidy", `Other: ${ScriptText}`],
      ["PhotoTidy", `Other: ${ImageText}`],
      ["PhotoTidy", `Other: ${FormulaText}`],
      [HostileProduct, `Other: ${ScriptText}`],
      [HostileProduct, "Unstable"],
    ]) {
      const reply = await sendReport(server.port, product, reason, "Windows XP");
      assert.match(reply, /^HTTP\/1\.1 200 [^]*\r\n\r\nOK\r\n$/, reply);
    }
    browser = await chromium.launch({
      executablePath: chromiumPath,
      timeout: 60000,
      args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--no-first-run"],
    });
    context = await browser.newContext({ acceptDownloads: true });
    context.setDefaultTimeout(Bound.timeout);
    page = await context.newPage();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (folder) removeFolder(folder);
  });

  test("the login form lets the browser in with a strict HttpOnly cookie", { timeout: 60000 }, async () => {
    const refused = await page.goto(`${server.base}/`, Bound);
    assert.equal(refused.status(), 401);
    assert.equal(await page.locator("text=PhotoTidy").count(), 0);
    await page.fill("input[name=token]", Token);
    await Promise.all([page.waitForURL(`${server.base}/`, Bound), page.click("button[type=submit]")]);
    assert.ok(await page.isVisible("#total"));
    const [cookie] = await context.cookies();
    assert.equal(cookie.name, "uninstall_stats_session");
    assert.equal(cookie.httpOnly, true);
    assert.equal(cookie.sameSite, "Strict");
  });

  test("the numbers on the page are what the database holds", { timeout: 60000 }, async () => {
    await open(periodQuery);
    const total = sqlNumber(database, `SELECT count(*) FROM reports WHERE ${inPeriod}`);
    assert.ok(total > 3000 * 0.9, `only ${total} reports in the period`);
    assert.equal(await pageTotal(), total);

    const products = Object.fromEntries(
      sql(database, `SELECT product, count(*) FROM reports WHERE ${inPeriod} GROUP BY product`).map(
        ([product, count]) => [product, Number(count)]),
    );
    assert.deepEqual(await tableCounts("#products tbody tr"), products);

    // "Other" with nothing typed (its raw bytes exactly "Other: ") is no answer, a row of its own.
    const reasons = Object.fromEntries(
      [...ReasonNames.slice(0, 6), "Other, typed", "No answer given"].map((name) => [name, 0]));
    for (const [reason, noAnswer, count] of sql(database,
      `SELECT coalesce(reason, ''), reason = 6 AND reason_raw = CAST('Other: ' AS BLOB), count(*)
         FROM reports WHERE ${inPeriod} GROUP BY 1, 2`)) {
      const label = reason === "6" ? (noAnswer === "1" ? "No answer given" : "Other, typed")
        : reasonLabel(reason);
      reasons[label] = Number(count);
    }
    assert.ok(reasons["No answer given"] > 0, "the demo data has no report without an answer");
    assert.deepEqual(await barCounts("reasons"), reasons);

    const systems = Object.fromEntries(
      sql(database, `SELECT os, count(*) FROM reports WHERE ${inPeriod} GROUP BY os`).map(
        ([os, count]) => [os, Number(count)]),
    );
    assert.deepEqual(await barCounts("systems"), systems);

    const days = {};
    for (let day = since; day <= until; ++day) days[dayText(day)] = 0;
    for (const [day, count] of sql(database, `SELECT day, count(*) FROM reports WHERE ${inPeriod} GROUP BY day`)) {
      days[dayText(Number(day))] = Number(count);
    }
    assert.deepEqual(await tableCounts("#days tbody tr"), days);

    // Each Windows column once: the "Others" columns sum the ones a narrower screen leaves out.
    const crossTotal = await page.$$eval("#cross tbody td:not(.sum)", (cells) =>
      cells.reduce((sum, cell) => sum + Number(cell.textContent), 0));
    assert.equal(crossTotal, total);

    const api = await (await context.request.get(`${server.base}/api/summary?${periodQuery}`,
      { headers: { Authorization: `Bearer ${Token}` }, ...Bound })).json();
    assert.equal(api.total, total);
    assert.deepEqual(Object.fromEntries(api.products.map((p) => [p.product, p.total])), products);
    assert.deepEqual(Object.fromEntries(api.systems.map((s) => [s.os, s.count])), systems);
  });

  test("changing a filter changes the URL and the numbers", { timeout: 60000 }, async () => {
    await open(periodQuery);
    const steps = [
      ["product", "PhotoTidy", /product=PhotoTidy/, "product = 'PhotoTidy'"],
      ["os", "Windows XP", /os=Windows(\+|%20)XP/, "os = 'Windows XP'"],
      ["reason", "0", /reason=0/, "reason = 0"],
    ];
    const conditions = [inPeriod];
    let previous = await pageTotal();
    for (const [name, value, inUrl, condition] of steps) {
      await Promise.all([page.waitForURL(inUrl, Bound), page.selectOption(`select[name=${name}]`, value)]);
      conditions.push(condition);
      const expected = sqlNumber(database, `SELECT count(*) FROM reports WHERE ${conditions.join(" AND ")}`);
      const shown = await pageTotal();
      assert.equal(shown, expected, `after choosing ${name} ${value}`);
      assert.ok(shown < previous, `choosing ${name} ${value} narrowed nothing`);
      previous = shown;
    }
    // The URL alone gives the same view: a new page at that address shows the same numbers.
    const second = await context.newPage();
    await second.goto(page.url(), Bound);
    assert.equal(Number(await second.textContent("#total")), previous);
    await second.close();
  });

  test("the product search lists the codes that contain it and keeps the filters", { timeout: 60000 }, async () => {
    await open(`${periodQuery}&reason=0`);
    await page.fill("#product-search input[name=product_search]", "tidy");
    await Promise.all([page.waitForURL(/product_search=tidy/, Bound), page.click("#product-search button")]);
    assert.match(page.url(), /reason=0/, "the search keeps the filters");
    const listed = await page.$$eval("#products tbody td a", (links) => links.map((link) => link.textContent));
    const expected = sql(database,
      `SELECT DISTINCT product FROM reports WHERE ${inPeriod} AND reason = 0 AND product LIKE '%tidy%' ORDER BY product`)
      .map(([product]) => product);
    assert.ok(expected.length > 0, "no product with 'tidy' in its code to find");
    assert.deepEqual([...listed].sort(), expected);
    assert.match(await page.textContent("#products-note"), /containing \u201ctidy\u201d/);
    // Choosing a product from the filtered list keeps the search for the list.
    await Promise.all([page.waitForURL(/product=/, Bound), page.click("#products tbody td a")]);
    assert.match(page.url(), /product_search=tidy/);
    assert.equal(await page.inputValue("#product-search input[name=product_search]"), "tidy");
  });

  test("the zone choice lists the server's zones, keeps the filters and reads the page's days in the zone", { timeout: 60000 }, async () => {
    await open(`${periodQuery}&product=PhotoTidy&reason=0`);
    const choice = page.locator("select[name=tz]");
    assert.equal(await choice.locator("option:checked").textContent(), "UTC (server default)");
    const names = await choice.locator("option").evaluateAll((options) => options.map((option) => option.value));
    assert.ok(names.length > 400, `${names.length} zones`);
    for (const name of ["UTC", "America/Los_Angeles", "Asia/Kolkata", "Europe/Berlin"]) assert.ok(names.includes(name), name);
    assert.ok(!names.includes("US/Pacific"), "an alias is listed");
    assert.equal(await page.textContent("#zone"), `Days are UTC. Today is ${dayText(today)}.`);

    const zone = "America/Los_Angeles";
    await Promise.all([page.waitForURL(/tz=America%2FLos_Angeles/, Bound), page.selectOption("select[name=tz]", zone)]);
    const query = new URL(page.url()).searchParams;
    assert.deepEqual(["product", "reason", "period", "since", "until"].map((key) => query.get(key)),
      ["PhotoTidy", "0", "custom", dayText(since), dayText(until)]);
    assert.equal(await choice.locator("option:checked").textContent(), zone);
    assert.match(await page.textContent("#zone"), /^Days are in America\/Los_Angeles \(UTC-0[78]:00 today\)/);
    // The local days of the period, counted from the reports' times in the zone.
    const from = localMidnightMs(zone, since), to = localMidnightMs(zone, until + 1);
    const times = sql(database, `SELECT received_at FROM reports WHERE product = 'PhotoTidy' AND reason = 0 ` +
      `AND received_at >= ${from} AND received_at < ${to}`).map(([at]) => Number(at));
    const days = {};
    for (let day = since; day <= until; ++day) days[dayText(day)] = 0;
    for (const at of times) ++days[localDate(zone, at)];
    assert.equal(await pageTotal(), times.length);
    assert.deepEqual(await tableCounts("#days tbody tr"), days);

    // Back to the server's zone: tz empty, the other filters kept.
    await Promise.all([page.waitForURL((url) => url.searchParams.get("tz") === "", Bound), page.selectOption("select[name=tz]", "")]);
    assert.equal(new URL(page.url()).searchParams.get("product"), "PhotoTidy");
    assert.equal(await page.textContent("#zone"), `Days are UTC. Today is ${dayText(today)}.`);
  });

  test("with script the browser's own zone is offered beside the zone choice", { timeout: 60000 }, async () => {
    const abroad = await browser.newContext({ timezoneId: "Asia/Kolkata",
      extraHTTPHeaders: { Authorization: `Bearer ${Token}` } });
    try {
      abroad.setDefaultTimeout(Bound.timeout);
      const tab = await abroad.newPage();
      assert.equal((await tab.goto(`${server.base}/?${periodQuery}&product=PhotoTidy`, Bound)).status(), 200);
      // Chromium's ICU names the zone by CLDR's older spelling, which the server lists too.
      const own = await tab.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone);
      assert.ok(["Asia/Kolkata", "Asia/Calcutta"].includes(own), own);
      const offer = tab.locator("#own-zone");
      assert.equal(await offer.textContent(), `Use my zone, ${own}`);
      await Promise.all([tab.waitForURL((url) => url.searchParams.get("tz") === own, Bound), offer.click()]);
      assert.equal(new URL(tab.url()).searchParams.get("product"), "PhotoTidy");
      assert.match(await tab.textContent("#zone"), new RegExp(`^Days are in ${own} \\(UTC\\+05:30 today\\)`));
      assert.equal(await tab.locator("select[name=tz] option:checked").textContent(), own);
      // In its own zone already: nothing to offer.
      assert.equal(await tab.locator("#own-zone").count(), 0);
    } finally {
      await abroad.close();
    }
  });

  test("typed texts are searched and paged without gaps or repeats", { timeout: 120000 }, async () => {
    await open(`${periodQuery}&product=PhotoTidy`);
    const groups = sqlNumber(database, `SELECT count(*) FROM typed_texts WHERE ${inPeriod} AND product = 'PhotoTidy'`);
    const typedReports = sqlNumber(database,
      `SELECT count(*) FROM reports WHERE ${inPeriod} AND product = 'PhotoTidy' AND reason = 6`);
    assert.ok(groups > 25, `only ${groups} typed texts: no second page to test`);
    const seen = new Set();
    let times = 0;
    for (let pages = 0; ; ++pages) {
      assert.ok(pages < 200, "more pages than the typed texts fill");
      const rows = await page.$$eval("#typed tbody tr", (trs) =>
        trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)));
      for (const [day, product, os, text, count] of rows) {
        const key = `${day}|${product}|${os}|${text}`;
        assert.ok(!seen.has(key), `${key} shown twice`);
        seen.add(key);
        times += Number(count);
      }
      if ((await page.locator("#older").count()) === 0) break;
      await Promise.all([page.waitForURL(/after=/, Bound), page.click("#older")]);
    }
    assert.equal(seen.size, groups);
    assert.equal(times, typedReports);

    await page.fill("#search input[name=q]", "SLOW");
    await Promise.all([page.waitForURL(/q=SLOW/, Bound), page.click("#search button")]);
    const found = await page.$$eval("#typed tbody tr td.text", (cells) => cells.map((cell) => cell.textContent));
    const matching = sqlNumber(database,
      `SELECT count(*) FROM typed_text_rows WHERE ${inPeriod} AND product = 'PhotoTidy' AND text LIKE '%slow%'`);
    assert.ok(matching > 0);
    assert.equal(found.length, Math.min(matching, 25));
    for (const text of found) assert.match(text, /slow/i);
    assert.match(page.url(), /product=PhotoTidy/, "the search keeps the filters");
  });

  test("the most common typed texts are grouped, counted and paged", { timeout: 120000 }, async () => {
    // One complaint written three ways, one sent twice, and 23 sent once: 25 groups, two pages.
    const sent = [
      "Crashes when printing.",
      "crashes  when printing",
      "CRASHES WHEN PRINTING!!!",
      "too slow",
      "Too slow...",
    ];
    for (let i = 0; i < 23; ++i) sent.push(`complaint number ${i}`);
    for (const text of sent) {
      const reply = await sendReport(server.port, "RankCheck", `Other: ${text}`, "Windows XP");
      assert.match(reply, /^HTTP\/1\.1 200 /, reply);
    }
    await open(`${periodQuery}&product=RankCheck`);
    assert.match(await page.textContent("#common-note"), /^25 different texts/);
    const ranked = [];
    for (let pages = 0; ; ++pages) {
      assert.ok(pages < 5, "more pages than 25 groups fill");
      const rows = await page.$$eval("#common tbody tr", (trs) =>
        trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)));
      assert.ok(rows.length <= 20);
      ranked.push(...rows);
      if ((await page.locator("#common-next").count()) === 0) break;
      await Promise.all([page.waitForURL(/common_after=/, Bound), page.click("#common-next")]);
    }
    assert.deepEqual(ranked.map((row) => Number(row[0])), [...Array(25).keys()].map((i) => i + 1));
    // The newest report's text stands for its group.
    assert.deepEqual(ranked[0].slice(1, 3), ["CRASHES WHEN PRINTING!!!", "3"]);
    assert.deepEqual(ranked[1].slice(1, 3), ["Too slow...", "2"]);
    const day = dayText(utcDay());
    for (const row of ranked) assert.ok(row[3] === row[4] && [day, dayText(utcDay() + 1), dayText(utcDay() - 1)].includes(row[3]));
    assert.equal(new Set(ranked.map((row) => row[1])).size, 25);
    const counted = ranked.reduce((sum, row) => sum + Number(row[2]), 0);
    assert.equal(counted, sent.length);
    assert.equal(counted, sqlNumber(database, "SELECT sum(count) FROM typed_texts WHERE product = 'RankCheck'"));
    // Back to the first page, and the same ranking as JSON from the section's own link.
    await Promise.all([page.waitForURL((url) => !url.search.includes("common_after"), Bound), page.click("#common-first")]);
    assert.equal(await page.textContent("#common tbody tr td.text"), "CRASHES WHEN PRINTING!!!");
    const api = await page.getAttribute("#common-api", "href");
    const reply = await page.goto(`${server.base}${api}`, Bound);
    const json = (await reply.json()).common_texts;
    assert.equal(json.groups, 25);
    assert.deepEqual(json.rows.slice(0, 2).map((row) => [row.text, row.count]),
      [["CRASHES WHEN PRINTING!!!", 3], ["Too slow...", 2]]);
    assert.equal(json.rows.length, 20);
    assert.equal(typeof json.next, "string");
  });

  test("hostile typed texts show as text and run nothing", { timeout: 60000 }, async () => {
    const dialogs = [];
    const requests = [];
    page.on("dialog", (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss().catch(() => {});
    });
    page.on("request", (request) => requests.push(request.url()));
    for (const query of [`${periodQuery}&product=PhotoTidy&reason=6&q=window.__xss`,
      `${periodQuery}&product=${encodeURIComponent(HostileProduct)}`]) {
      await open(query);
      await page.waitForLoadState("load", Bound);
      const texts = await page.$$eval("#typed td.text", (cells) => cells.map((cell) => cell.textContent));
      assert.ok(texts.includes(ScriptText), `the script text is not shown as text: ${texts}`);
      assert.equal(await page.evaluate(() => window.__xss), undefined);
      assert.equal(await page.locator("#typed td.text img, #typed td.text script").count(), 0);
    }
    const texts = await page.$$eval("#products td a", (links) => links.map((link) => link.textContent));
    assert.ok(texts.includes(HostileProduct), `the product name is not shown as text: ${texts}`);
    await open(`${periodQuery}&product=PhotoTidy&reason=6&q=onerror`);
    assert.ok((await page.$$eval("#typed td.text", (cells) => cells.map((cell) => cell.textContent))).includes(ImageText));
    assert.deepEqual(dialogs, []);
    const own = new Set(["/", "/dashboard.css", "/dashboard.js"]);
    const others = requests.filter((url) => !own.has(new URL(url).pathname));
    assert.deepEqual(others, [], "the page made requests of its own");
  });

  test("both exports download and match the counts", { timeout: 60000 }, async () => {
    await open(`${periodQuery}&product=PhotoTidy`);
    const total = await pageTotal();
    assert.equal(total, sqlNumber(database, `SELECT count(*) FROM reports WHERE ${inPeriod} AND product = 'PhotoTidy'`));

    const [csvDownload] = await Promise.all([page.waitForEvent("download", Bound), page.click("#export-csv")]);
    const csv = parseCsv(readFileSync(await csvDownload.path(), "utf8"));
    assert.deepEqual(csv[0], ["id", "time", "day", "product", "reason", "reason_text", "typed_text", "os", "version"]);
    assert.equal(csv.length - 1, total);
    const formula = csv.find((record) => record[6].includes("HYPERLINK"));
    assert.ok(formula, "the formula text is not in the CSV");
    assert.equal(formula[6], `'${FormulaText}`);
    assert.equal(formula[5], `Other: ${FormulaText}`);
    for (const record of csv.slice(1)) assert.ok(!/^[=+\-@]/.test(record[6]), record.join(","));

    const [jsonDownload] = await Promise.all([page.waitForEvent("download", Bound), page.click("#export-json")]);
    const lines = readFileSync(await jsonDownload.path(), "utf8").split("\n").filter((line) => line !== "");
    assert.equal(lines.length, total);
    const reports = lines.map((line) => JSON.parse(line));
    assert.ok(reports.some((report) => report.typed_text === FormulaText));
    assert.ok(reports.every((report) => report.product === "PhotoTidy"));

    // With a search, the export links give the reports of the texts it finds.
    await open(`${periodQuery}&product=PhotoTidy&q=SLOW`);
    const [searchedDownload] = await Promise.all([page.waitForEvent("download", Bound), page.click("#export-csv")]);
    const searched = parseCsv(readFileSync(await searchedDownload.path(), "utf8")).slice(1);
    const slowReports = sqlNumber(database,
      `SELECT coalesce(sum(count), 0) FROM typed_texts WHERE ${inPeriod} AND product = 'PhotoTidy' AND search_key LIKE '%slow%'`);
    assert.ok(slowReports > 0);
    assert.equal(searched.length, slowReports);
    for (const record of searched) assert.match(record[6], /slow/i);
  });

  test("the headline cards give the counts, the shares of answers and their changes", { timeout: 60000 }, async () => {
    // The last 30 days of PhotoTidy, whose Unstable share `generate` made rise over them,
    // against the 30 days before.
    await open("product=PhotoTidy&period=30");
    const product = "product = 'PhotoTidy'";
    const now = `day BETWEEN ${today - 29} AND ${today}`;
    const was = `day BETWEEN ${today - 59} AND ${today - 30}`;
    const noAnswer = "reason = 6 AND reason_raw = X'4F746865723A20'";
    const count = (where) => sqlNumber(database, `SELECT count(*) FROM reports WHERE ${product} AND ${where}`);
    const reports = count(now), reportsBefore = count(was);
    const card = (id, part) => page.textContent(`#${id} .${part}`);
    assert.equal(Number(await card("card-reports", "value")), reports);
    const difference = reports - reportsBefore;
    assert.match(await card("card-reports", "change"),
      new RegExp(`^${difference > 0 ? "\\+" : difference < 0 ? "\u2212" : "\u00b1"}${Math.abs(difference)} against ${reportsBefore}`));
    // Unstable's share of the answers, no answer left out of the base.
    const answers = (where) => count(`${where} AND reason IS NOT NULL AND NOT (${noAnswer})`);
    const unstable = count(`${now} AND reason = 0`), unstableBefore = count(`${was} AND reason = 0`);
    const share = unstable / answers(now), shareBefore = unstableBefore / answers(was);
    assert.equal(await card("card-reason-0", "value"), `${Math.round(100 * share)} %`);
    assert.match(await card("card-reason-0", "change"),
      new RegExp(`^\\+${(100 * (share - shareBefore)).toFixed(1)} points against ${Math.round(100 * shareBefore)} %, significant rise$`));
    assert.match(await page.getAttribute("#card-reason-0", "class"), /\brose\b/);
    // The reports without an answer, as a share of all reports and apart from Other's typed ones.
    const unanswered = count(`${now} AND ${noAnswer}`);
    assert.ok(unanswered > 0);
    assert.equal(await card("card-no-answer", "detail"), `of all reports (${unanswered})`);
    assert.equal(await card("card-no-answer", "value"), `${Math.round((100 * unanswered) / reports)} %`);
    const typed = count(`${now} AND reason = 6 AND NOT (${noAnswer})`);
    assert.equal(await card("card-typed", "value"), `${Math.round((100 * typed) / answers(now))} %`);
    // Only a significant change is coloured: the cards without a mark are drawn in the page's
    // own border colour.
    const colours = await page.$$eval("#cards .card", (cards) =>
      cards.map((element) => [element.className, getComputedStyle(element).borderTopColor]));
    for (const [name, colour] of colours) {
      if (name === "card") assert.equal(colour, "rgb(227, 230, 235)", name);
      else assert.notEqual(colour, "rgb(227, 230, 235)", name);
    }
  });

  test("the chart of shares draws the period before on request and tables its numbers", { timeout: 60000 }, async () => {
    // Six weeks, against the six before, which `generate`'s 60 days partly hold.
    const first = today - 41;
    await open(`product=PhotoTidy&period=custom&since=${dayText(first)}&until=${dayText(today)}`);
    assert.equal(await page.textContent("#shares h2"), "Share of answers per week");
    assert.equal(await page.locator("#shares polyline.before").count(), 0);
    assert.ok((await page.locator("#shares polyline.now").count()) >= 6);
    // The chart links the counts it is drawn from: by reason, with the view's filters.
    const countsLink = await page.getAttribute('#shares a[href^="/export/counts.csv?"]', "href");
    assert.match(countsLink, /group=reason(&|$)/);
    await Promise.all([page.waitForURL(/overlay=previous/, Bound), page.click("#overlay-toggle")]);
    assert.ok((await page.locator("#shares polyline.before").count()) >= 6);
    assert.match(await page.textContent("#shares-table caption"), /period before in brackets/);
    // The filter form keeps the overlay when another filter is chosen.
    assert.equal(await page.inputValue("#filters input[name=overlay]"), "previous");
    // The answers of the six weeks as the database counts them.
    const rows = await page.$$eval("#shares-table tbody tr", (trs) =>
      trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]));
    assert.equal(rows.length, 6);
    assert.equal(rows[0][0], dayText(first));
    let sum = 0;
    for (const [, answers] of rows) sum += Number(answers.split(" ")[0]);
    assert.equal(sum, sqlNumber(database,
      `SELECT count(*) FROM reports WHERE product = 'PhotoTidy' AND day BETWEEN ${first} AND ${today} ` +
      "AND reason IS NOT NULL AND NOT (reason = 6 AND reason_raw = X'4F746865723A20')"));
    await Promise.all([page.waitForURL((url) => !url.search.includes("overlay"), Bound),
      page.click("#overlay-toggle")]);
    assert.equal(await page.locator("#shares polyline.before").count(), 0);
  });

  test("a product's versions: their list, their first days on the chart and two compared", { timeout: 60000 }, async () => {
    const product = "PhotoTidy";
    const where = `${inPeriod} AND product = '${product}'`;
    await open(`${periodQuery}&product=${product}`);
    // generate ends each code in a version; the reports sent above name none.
    const stored = Object.fromEntries(
      sql(database, `SELECT version, count(*) FROM reports WHERE ${where} GROUP BY version`).map(
        ([version, count]) => [version, Number(count)]),
    );
    const firstDays = Object.fromEntries(
      sql(database, `SELECT version, first_day FROM product_versions WHERE product = '${product}'`).map(
        ([version, day]) => [version, Number(day)]),
    );
    const listed = await page.$$eval("#version-list tbody tr", (rows) =>
      rows.map((row) => ({ version: row.dataset.version, first: row.cells[1].textContent, reports: Number(row.cells[2].textContent) })));
    assert.deepEqual(Object.fromEntries(listed.map((row) => [row.version, row.reports])), stored);
    for (const row of listed) assert.equal(row.first, dayText(firstDays[row.version]), row.version);
    const named = listed.filter((row) => row.version !== "");
    assert.ok(named.length >= 3, `only ${named.length} versions listed`);
    assert.equal(listed.at(-1).version, "", "the reports without a version are not listed last");
    for (let i = 1; i < named.length; ++i) {
      assert.ok(firstDays[named[i - 1].version] >= firstDays[named[i].version], "not newest first");
    }

    // Each version first reported in the period has its marker on the chart of days, on its day.
    const markers = await page.$$eval("#days svg g.marker", (marks) =>
      marks.map((mark) => [mark.querySelector("text").textContent, mark.dataset.day]));
    const expectedMarkers = named
      .filter((row) => firstDays[row.version] >= since && firstDays[row.version] <= until)
      .map((row) => [row.version, dayText(firstDays[row.version])]);
    assert.ok(expectedMarkers.length >= 2, "too few versions begin in the period");
    assert.deepEqual(markers, expectedMarkers);

    // The comparison: the newest against the one before by default, each reason's share of the
    // version's own reports as the database gives it.
    const shareOf = async (version) => {
      const total = stored[version];
      const shares = {};
      for (let reason = 0; reason < 7; ++reason) shares[reason] = 0;
      for (const [reason, count] of sql(database,
        `SELECT reason, count(*) FROM reports WHERE ${where} AND version = ${quote(version)} AND reason IS NOT NULL GROUP BY reason`)) {
        shares[reason] = Number(count);
      }
      return Object.fromEntries(Object.entries(shares).map(([reason, count]) => [reason, `${(100 * count / total).toFixed(1)} %`]));
    };
    const shownShares = async () => {
      const table = page.locator("#version-comparison");
      const rows = await page.$$eval("#version-comparison tbody tr", (trs) =>
        trs.filter((tr) => tr.dataset.reason !== "-1").map((tr) => [tr.dataset.reason, tr.cells[1].textContent, tr.cells[2].textContent]));
      return {
        compare: await table.getAttribute("data-compare"),
        against: await table.getAttribute("data-against"),
        newer: Object.fromEntries(rows.map(([reason, newer]) => [reason, newer])),
        older: Object.fromEntries(rows.map(([reason, , older]) => [reason, older])),
      };
    };
    let shown = await shownShares();
    assert.equal(shown.compare, named[0].version);
    assert.equal(shown.against, named[1].version);
    assert.deepEqual(shown.newer, await shareOf(named[0].version));
    assert.deepEqual(shown.older, await shareOf(named[1].version));

    // Another pair through the form: the URL names it, and a new page at that URL shows it.
    await page.selectOption("#compare-versions select[name=compare]", named[2].version);
    await page.selectOption("#compare-versions select[name=against]", named[0].version);
    await Promise.all([page.waitForURL(/compare=.*against=/, Bound), page.click("#compare-versions button[type=submit]")]);
    shown = await shownShares();
    assert.equal(shown.compare, named[2].version);
    assert.equal(shown.against, named[0].version);
    assert.deepEqual(shown.newer, await shareOf(named[2].version));
    assert.deepEqual(shown.older, await shareOf(named[0].version));
    const url = new URL(page.url());
    assert.equal(url.searchParams.get("compare"), named[2].version);
    assert.equal(url.searchParams.get("against"), named[0].version);

    // A version's link narrows the page to it; the exports carry the version.
    await Promise.all([page.waitForURL(/version=/, Bound),
      page.click(`#version-list tr[data-version="${named[1].version}"] a`)]);
    assert.equal(await pageTotal(), stored[named[1].version]);
    assert.equal(await page.inputValue("#filters select[name=version]"), named[1].version);
    const [download] = await Promise.all([page.waitForEvent("download", Bound), page.click("#export-csv")]);
    const csv = parseCsv(readFileSync(await download.path(), "utf8")).slice(1);
    assert.equal(csv.length, stored[named[1].version]);
    for (const record of csv) assert.equal(record[8], named[1].version);
  });

  test("the page with its style and script weighs under 100 KB", { timeout: 30000 }, async () => {
    // The 60 days of every product, and the heaviest chart there is: a year day by day, each of
    // its 365 bars a link, of one product with its typed texts.
    for (const [view, what] of [[periodQuery, "60 days of 3 products"],
      ["period=365&product=PhotoTidy&os=Windows+XP", "a year of days of one product"]]) {
      let bytes = 0;
      for (const target of [`/?${view}`, "/dashboard.css", "/dashboard.js"]) {
        const response = await context.request.get(server.base + target, Bound);
        assert.equal(response.status(), 200);
        bytes += (await response.body()).length;
      }
      console.log(`page weight: ${bytes} bytes (HTML, style and script) for ${what}`);
      assert.ok(bytes < 100 * 1024, `${what}: ${bytes} bytes`);
    }
  });

  test("a row or a bar adds its filter to the URL, a chip takes it away again", { timeout: 90000 }, async () => {
    const start = `${periodQuery}&product=PhotoTidy&q=slow&tz=UTC`;
    await open(start);
    const conditions = [inPeriod, "product = 'PhotoTidy'"];
    const expectTotal = async (what) =>
      assert.equal(await pageTotal(),
        sqlNumber(database, `SELECT count(*) FROM reports WHERE ${conditions.join(" AND ")}`), what);
    const chips = () => page.$$eval("#chips a.chip", (links) => links.map((link) => link.textContent));
    // Every link keeps the filters it does not change, the zone and the search.
    const keeps = (url, ...more) => {
      const query = new URL(url).searchParams;
      assert.equal(query.get("product"), "PhotoTidy", url);
      assert.equal(query.get("q"), "slow", url);
      assert.equal(query.get("tz"), "UTC", url);
      for (const [key, value] of more) assert.equal(query.get(key), value, url);
    };
    assert.deepEqual(await chips(), ["Product: PhotoTidy \u00d7", `Days: ${dayText(since)} to ${dayText(until)} \u00d7`,
      "Typed text: slow \u00d7"]);

    const reasonRow = page.locator("#reasons svg a", { has: page.locator("text.label", { hasText: /^Unstable$/ }) });
    await Promise.all([page.waitForURL(/reason=0/, Bound), reasonRow.click()]);
    keeps(page.url(), ["since", dayText(since)], ["until", dayText(until)]);
    conditions.push("reason = 0");
    await expectTotal("after the Unstable row");

    const systemRow = page.locator("#systems svg a", { has: page.locator("text.label", { hasText: /^Windows XP$/ }) });
    await Promise.all([page.waitForURL(/os=Windows(%20|\+)XP/, Bound), systemRow.click()]);
    keeps(page.url(), ["reason", "0"]);
    conditions.push("os = 'Windows XP'");
    await expectTotal("after the Windows XP row");

    // A version's row narrows to it: the most reported of those that name one.
    const version = await page.$$eval("#version-list tbody tr", (rows) => rows
      .filter((row) => row.dataset.version !== "")
      .sort((a, b) => Number(b.cells[2].textContent) - Number(a.cells[2].textContent))[0].dataset.version);
    await Promise.all([page.waitForURL(/version=/, Bound),
      page.click(`#version-list tr[data-version="${version}"]`)]);
    keeps(page.url(), ["reason", "0"], ["os", "Windows XP"], ["version", version]);
    conditions.push(`version = ${quote(version)}`);
    await expectTotal(`after the row of version ${version}`);

    // The bar of the busiest day of those filters, three days or more ago.
    const [[busiest]] = sql(database, `SELECT day FROM reports WHERE ${conditions.join(" AND ")} AND day < ${today - 2}
      GROUP BY day ORDER BY count(*) DESC, day LIMIT 1`);
    const day = dayText(Number(busiest));
    const bar = page.locator("#days svg a", { has: page.locator("title", { hasText: new RegExp(`^${day}: `) }) });
    assert.equal(await bar.count(), 1, `one bar of ${day}`);
    await Promise.all([page.waitForURL(new RegExp(`day=${day}`), Bound), bar.click()]);
    keeps(page.url(), ["reason", "0"], ["os", "Windows XP"]);
    conditions[0] = `day = ${busiest}`;
    await expectTotal(`after the bar of ${day}`);
    assert.ok(await pageTotal() > 0);
    assert.deepEqual(await chips(), ["Product: PhotoTidy \u00d7", `Days: ${day} \u00d7`, "Windows: Windows XP \u00d7",
      "Reason: Unstable \u00d7", `Version: ${version} \u00d7`, "Typed text: slow \u00d7"]);

    // Each chip removes its own filter and nothing else.
    await Promise.all([page.waitForURL((url) => !url.search.includes("reason="), Bound),
      page.click("#chips a.chip:has-text('Reason: Unstable')")]);
    keeps(page.url(), ["os", "Windows XP"], ["day", day]);
    conditions.splice(conditions.indexOf("reason = 0"), 1);
    await expectTotal("without the reason");
    await Promise.all([page.waitForURL(/period=30/, Bound), page.click("#chips a.chip:has-text('Days:')")]);
    keeps(page.url(), ["os", "Windows XP"], ["day", null]);
    conditions[0] = `day BETWEEN ${today - 29} AND ${today}`;
    await expectTotal("back to the default period");
    await Promise.all([page.waitForURL((url) => !url.search.includes("version="), Bound),
      page.click("#chips a.chip:has-text('Version:')")]);
    conditions.pop();
    await expectTotal("without the version");
    assert.deepEqual(await chips(), ["Product: PhotoTidy \u00d7", "Windows: Windows XP \u00d7", "Typed text: slow \u00d7"]);
  });

  test("at 1280 px the breakdowns stand side by side across the width", { timeout: 60000 }, async () => {
    await page.setViewportSize({ width: 1280, height: 900 });
    try {
      await open(`${periodQuery}&product=PhotoTidy`);
      const boxes = {};
      for (const id of ["breakdowns", "days", "reasons", "systems", "products", "cross"]) {
        boxes[id] = await page.locator(`#${id}`).boundingBox();
        assert.ok(boxes[id], `#${id} is shown`);
      }
      assert.ok(boxes.breakdowns.width >= 1180, `the grid is ${boxes.breakdowns.width} px wide`);
      // One row: the same top, each right of the one before, none overlapping.
      const row = [boxes.reasons, boxes.systems, boxes.products];
      for (let i = 1; i < row.length; ++i) {
        assert.ok(Math.abs(row[i].y - row[0].y) < 2, `tops ${row.map((box) => box.y)}`);
        assert.ok(row[i].x >= row[i - 1].x + row[i - 1].width, `lefts ${row.map((box) => [box.x, box.width])}`);
      }
      assert.ok(row[2].x + row[2].width > boxes.breakdowns.x + boxes.breakdowns.width - 2, "the row fills the grid");
      // The chart of days and the reason-by-Windows table across the whole grid, above and below it.
      for (const id of ["days", "cross"]) assert.ok(boxes[id].width > boxes.breakdowns.width - 2, `#${id} ${boxes[id].width}`);
      assert.ok(boxes.days.y + boxes.days.height <= row[0].y && boxes.cross.y >= row[0].y + row[0].height);
      // Every Windows column shows, the sums of the others do not, and the table fits.
      assert.equal(await page.locator("#cross th.far").first().isVisible(), true);
      assert.equal(await page.locator("#cross th.sum:visible").count(), 0);
      const cross = await page.$eval("#cross .wide", (wide) => [wide.scrollWidth, wide.clientWidth]);
      assert.ok(cross[0] <= cross[1], `the reason-by-Windows table scrolls sideways: ${cross}`);
      await expectZoneChoiceFits(1280);
    } finally {
      await page.setViewportSize({ width: 1280, height: 720 });
    }
  });

  test("at 390 px nothing scrolls sideways and typed texts wrap between words", { timeout: 60000 }, async () => {
    const words = "the installer hung at ninety percent every single time I tried to remove it from my old laptop " +
      "so I gave up and deleted the folder by hand which left entries behind";
    assert.match(await sendReport(server.port, "PhotoTidy", `Other: ${words}`, "Windows ME"), /\r\n\r\nOK\r\n$/);
    await page.setViewportSize({ width: 390, height: 844 });
    try {
      for (const view of [`${periodQuery}&product=PhotoTidy&q=laptop`, periodQuery, `${periodQuery}&product=${encodeURIComponent(HostileProduct)}`]) {
        await open(view);
        const widths = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
        console.log(`at 390 px, ${view}: scrollWidth ${widths[0]}, clientWidth ${widths[1]}`);
        assert.ok(widths[0] <= widths[1], `the page scrolls sideways: ${widths}`);
        const cross = await page.evaluate(() => {
          const wide = document.querySelector("#cross .wide");
          return [wide.scrollWidth, wide.clientWidth];
        });
        assert.ok(cross[0] <= cross[1], `the reason-by-Windows table scrolls sideways: ${cross}`);
        await expectZoneChoiceFits(390);
      }
      await open(`${periodQuery}&product=PhotoTidy&q=laptop`);
      // Lines of the text: the distinct tops of its line boxes; a word broken over two lines
      // would have two boxes of its own.
      const layout = await page.$eval("#typed td.text", (cell) => {
        const node = cell.firstChild;
        const range = document.createRange();
        range.selectNodeContents(node);
        const lines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
        const broken = [];
        for (const match of node.textContent.matchAll(/\S+/g)) {
          range.setStart(node, match.index);
          range.setEnd(node, match.index + match[0].length);
          if (new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size !== 1) broken.push(match[0]);
        }
        const probe = document.createElement("span");
        probe.style.whiteSpace = "nowrap";
        probe.textContent = node.textContent;
        cell.appendChild(probe);
        const oneLine = probe.getBoundingClientRect().width;
        probe.remove();
        return { text: node.textContent, lines, broken, oneLine, width: cell.clientWidth };
      });
      assert.equal(layout.text, words);
      assert.deepEqual(layout.broken, [], "words broken over lines");
      assert.ok(layout.width > 250, `the text is ${layout.width} px wide`);
      // As many lines as its width on one line needs, give or take the words that did not fit.
      const needed = Math.ceil(layout.oneLine / layout.width);
      assert.ok(layout.lines >= needed && layout.lines <= needed + 2, JSON.stringify(layout));
      // The narrow reason-by-Windows table: its top columns and one column of the rest, which
      // adds up what the hidden columns hold.
      assert.equal(await page.locator("#cross th.narrow").isVisible(), true);
      assert.equal(await page.locator("#cross th.rest").first().isVisible(), false);
      const rows = await page.$$eval("#cross tbody tr", (trs) => trs.map((tr) => [
        [...tr.querySelectorAll("td.rest")].reduce((sum, cell) => sum + Number(cell.textContent), 0),
        Number(tr.querySelector("td.narrow").textContent)]));
      assert.ok(rows.length > 0);
      for (const [hidden, others] of rows) assert.equal(others, hidden);
      const shown = await page.$$eval("#cross thead th", (ths) => ths.filter((th) => th.offsetParent !== null).length);
      assert.equal(shown, 1 + 3 + 1, "the reason, three Windows columns and the others");
    } finally {
      await page.setViewportSize({ width: 1280, height: 720 });
    }
  });

  // Runs after every test that sends the token in a header: the wrong tokens here slow this
  // address's wrong tokens down for a minute (its right token is never held up by them).
  test("without the token the page, the API, the exports and /metrics give 401 and no data", { timeout: 60000 }, async () => {
    const stranger = await browser.newContext();
    const noData = (target, body) =>
      assert.ok(!body.includes("PhotoTidy") && !body.includes("Windows XP"), `${target} gave data: ${body}`);
    try {
      const targets = ["/", `/?${periodQuery}`, "/api/summary", "/export.csv", "/export.json", "/metrics"];
      for (const target of targets) {
        for (const headers of [{}, { Cookie: "uninstall_stats_session=0123" }]) {
          const response = await stranger.request.get(server.base + target, { headers, ...Bound });
          assert.equal(response.status(), 401, `${target} with ${JSON.stringify(headers)}`);
          noData(target, await response.text());
        }
      }
      // Wrong tokens: 401 five times, then 429 until the minute is over.
      const statuses = [];
      for (const [i, target] of targets.entries()) {
        const response = await stranger.request.get(server.base + target,
          { headers: { Authorization: `Bearer wrong-${i}` }, ...Bound });
        statuses.push(response.status());
        noData(target, await response.text());
      }
      assert.deepEqual(statuses, [401, 401, 401, 401, 401, 429]);
      const slowed = await stranger.request.get(`${server.base}/api/summary`,
        { headers: { Authorization: "Bearer wrong-again" }, ...Bound });
      assert.equal(slowed.status(), 429);
      assert.ok(Number(slowed.headers()["retry-after"]) > 0);
      // The right token from the very same address still gets in: a guesser cannot lock the
      // maker out.
      const right = await stranger.request.get(`${server.base}/api/summary`,
        { headers: { Authorization: `Bearer ${Token}` }, ...Bound });
      assert.equal(right.status(), 200);
      const health = await stranger.request.get(`${server.base}/health`, Bound);
      assert.equal(health.status(), 200);
    } finally {
      await stranger.close();
    }
  });
});

test("--dashboard-listen moves the page to a listener of its own", { timeout: 60000 }, async () => {
  const own = temporaryFolder();
  const separate = new Server(["--listen", "127.0.0.1:0", "--dashboard-listen", "127.0.0.1:0",
    "--database", `sqlite:${path.join(own, "reports.db")}`, "--threads", "2",
    "--dashboard-token-file", writeToken(own, Token)]);
  try {
    await separate.start();
    assert.equal(separate.ports.length, 2, separate.log);
    const [ingest, dashboard] = separate.ports.map((port) => `http://127.0.0.1:${port}`);
    assert.match(separate.log, /dashboard at \/ on its own listener/);
    assert.match(await sendReport(separate.ports[0], "Solo", "Unstable", "Windows 98"), /\r\n\r\nOK\r\n$/);
    const get = (url) => fetch(url, {
      headers: { Authorization: `Bearer ${Token}` },
      signal: AbortSignal.timeout(Bound.timeout),
    });
    assert.equal((await get(`${ingest}/`)).status, 404);
    assert.equal((await get(`${ingest}/health`)).status, 200);
    assert.equal((await get(`${dashboard}/stat/uninstall.php?prj=a&reason=b&os=c`)).status, 404);
    const page = await get(`${dashboard}/?period=all`);
    assert.equal(page.status, 200);
    assert.match(await page.text(), /<strong id="total">1<\/strong>/);
    const api = await (await get(`${dashboard}/api/summary?period=all`)).json();
    assert.deepEqual(api.products.map((p) => [p.product, p.total]), [["Solo", 1]]);
  } finally {
    await separate.stop();
    removeFolder(own);
  }
});

test("a sign-in link opens the page without the token in the address bar, once; sign-out ends it", { timeout: 90000 }, async () => {
  const own = temporaryFolder();
  const linkFile = path.join(own, "sign-in-link");
  const linked = new Server(["--listen", "127.0.0.1:0", "--database", `sqlite:${path.join(own, "reports.db")}`,
    "--threads", "2", "--dashboard-token-file", writeToken(own, Token), "--sign-in-link-file", linkFile]);
  let linkBrowser;
  try {
    await linked.start();
    assert.match(await sendReport(linked.port, "Linked", "Unstable", "Windows 7"), /\r\n\r\nOK\r\n$/);
    assert.equal(statSync(linkFile).mode & 0o777, 0o600);
    const link = readFileSync(linkFile, "utf8").trim();
    assert.match(link, new RegExp(`^${linked.base}/login\\?once=[A-Za-z0-9_-]{43}$`));
    assert.ok(!link.includes(Token));

    linkBrowser = await chromium.launch({ executablePath: chromiumPath, timeout: 60000,
      args: ["--disable-gpu", "--disable-background-networking", "--no-first-run"] });
    const visitor = await linkBrowser.newContext();
    visitor.setDefaultTimeout(Bound.timeout);
    const tab = await visitor.newPage();
    const opened = await tab.goto(link, Bound);
    assert.equal(opened.status(), 200);
    assert.equal(tab.url(), `${linked.base}/`, "the address bar holds neither token nor nonce");
    assert.equal(await tab.textContent("#total"), "1");
    const [cookie] = await visitor.cookies();
    assert.equal(cookie.name, "uninstall_stats_session");
    assert.equal(cookie.httpOnly, true);
    assert.ok(cookie.expires > Date.now() / 1000 + 29 * 86400, `the cookie ends at ${cookie.expires}`);

    // The same link a second time, in a fresh browser: refused.
    const other = await linkBrowser.newContext();
    const reused = await (await other.newPage()).goto(link, Bound);
    assert.equal(reused.status(), 401);
    assert.deepEqual(await other.cookies(), []);
    await other.close();

    await Promise.all([tab.waitForURL(`${linked.base}/login`, Bound), tab.click("#sign-out button")]);
    assert.ok(await tab.isVisible("input[name=token]"), "the login form after signing out");
    assert.deepEqual(await visitor.cookies(), []);
    const after = await tab.goto(`${linked.base}/`, Bound);
    assert.equal(after.status(), 401);
  } finally {
    await linkBrowser?.close();
    await linked.stop();
    removeFolder(own);
  }
});
