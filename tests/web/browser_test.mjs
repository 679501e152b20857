// The pages in a real browser: headless Chromium (Debian's) driven by
// puppeteer-core opens the home page, searches, follows a result, checks
// the week's table, the curve's SVG, the map's markers and "near me" with a
// mocked position, and that the pages work without JavaScript and never
// reach beyond the server. Screenshots of the home page and a station page,
// at phone and desktop sizes, go to the folder given.
//   node tests/web/browser_test.mjs KORVEL_BINARY SCREENSHOT_FOLDER
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { startServer } from "./server_process.mjs";

const [korvel, shots] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });
const profile = mkdtempSync(join(tmpdir(), "korvel-chromium-"));
const args = [
  "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");

const server = await startServer(korvel, ["--quiet"]);
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", ignoreDefaultArgs: true, args, pipe: true });
const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (e) {
    failures.push(name);
    console.log(`not ok - ${name}\n${e.stack}`);
  }
}
const desktop = { width: 1280, height: 900 };
const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

async function newPage(viewport = desktop) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  // Nothing may come from anywhere but the server.
  page.outside = [];
  page.on("request", (r) => {
    if (!r.url().startsWith(server.origin) && !r.url().startsWith("data:")) page.outside.push(r.url());
  });
  page.on("pageerror", (e) => page.outside.push("script error: " + e.message));
  return page;
}

try {
  await check("search, follow a result, the week's table and the curve", async () => {
    const page = await newPage();
    await page.goto(server.origin + "/", { waitUntil: "load" });
    assert.match(await page.title(), /Tide and current predictions/);
    await page.type("#q", "boston harbor");
    await Promise.all([page.waitForNavigation(), page.click("#search button[type=submit]")]);
    assert.equal(new URL(page.url()).pathname, "/search");
    const results = await page.$$eval("#results a", (as) => as.map((a) => [a.textContent, a.getAttribute("href")]));
    assert.ok(results.length >= 2, "results: " + JSON.stringify(results));
    const boston = results.find(([name]) => name === "BOSTON, BOSTON HARBOR, MASSACHUSETTS");
    assert.ok(boston, JSON.stringify(results));
    await Promise.all([page.waitForNavigation(), page.click(`#results a[href="${boston[1]}"]`)]);
    assert.equal(new URL(page.url()).pathname, "/station/boston");
    assert.equal(await page.$eval("#station-name", (h) => h.textContent), "BOSTON, BOSTON HARBOR, MASSACHUSETTS");
    // The week's table: highs and lows of seven days, with sun and moon.
    const rows = await page.$$eval("#week-table tbody tr", (trs) =>
      trs.map((tr) => [tr.className, ...[...tr.cells].map((c) => c.textContent)]));
    const highs = rows.filter((r) => r[0] === "high"), lows = rows.filter((r) => r[0] === "low");
    assert.ok(highs.length >= 12 && highs.length <= 15, `highs: ${highs.length}`);
    assert.ok(lows.length >= 12 && lows.length <= 15, `lows: ${lows.length}`);
    assert.equal(rows.filter((r) => r[0] === "sunrise").length, 7);
    assert.equal(rows[0][1], "2027-01-01");
    for (const r of highs) assert.match(r[2], /^\d\d:\d\d$/);
    assert.ok(highs.every((r) => Number(r[4]) > 7 && Number(r[4]) < 13), JSON.stringify(highs));
    // Its first high is the command line's: 05:52, 9.72 ft (--highs-lows, 2027-01-01).
    assert.deepEqual(highs[0].slice(2), ["05:52", "High tide 9.7 ft", "9.72"]);
    // The curve: an inline SVG with a drawn path, laid out at the page's width.
    const curve = await page.$eval(".curve svg", (svg) => ({
      width: svg.getBoundingClientRect().width,
      paths: svg.querySelectorAll("path").length,
    }));
    assert.ok(curve.width > 600, JSON.stringify(curve));
    assert.ok(curve.paths > 10, JSON.stringify(curve));
    // The links to the same as data.
    const csv = await page.$eval("#csv", (a) => a.href);
    const text = await (await fetch(csv)).text();
    assert.match(text, /^station,time,kind,value,units,datum\nBOSTON.TD4,2027-01-01T05:52:02-05:00,high,9.715,ft,MLLW\n/);
    assert.match(await (await fetch(await page.$eval("#ics", (a) => a.href))).text(), /^BEGIN:VCALENDAR\r\n/);
    assert.deepEqual(page.outside, []);
    await page.screenshot({ path: join(shots, "station-desktop.png"), fullPage: true });
    await page.close();
  });

  await check("the map has a marker for every station, coloured by kind, each a link", async () => {
    const page = await newPage();
    await page.goto(server.origin + "/", { waitUntil: "load" });
    const listed = (await (await fetch(server.origin + "/api/stations")).json()).stations;
    const markers = await page.$$eval("svg.station-map a", (as) =>
      as.map((a) => [a.getAttribute("href"), a.querySelector("circle").getAttribute("class")]));
    assert.equal(markers.length, listed.length);
    const tides = markers.filter((m) => m[1] === "marker tide").length;
    assert.equal(tides, listed.filter((s) => s.kind === "tide").length);
    assert.ok(markers.length - tides > 100, "current markers: " + (markers.length - tides));
    const colours = await page.$$eval("svg.station-map circle.tide, svg.station-map circle.current", (cs) =>
      [...new Set(cs.map((c) => getComputedStyle(c).fill))]);
    assert.equal(colours.length, 2, JSON.stringify(colours));
    // The land is drawn: its path covers a good part of the map.
    const land = await page.$eval("svg.station-map .land", (p) => { const b = p.getBBox(); return { width: b.width, height: b.height }; });
    assert.ok(land.width > 300 && land.height > 120, JSON.stringify(land));
    // A marker is a link to its station's page: the first one not covered
    // by another, clicked at its centre.
    const href = await page.$$eval("svg.station-map a", (as) => {
      for (const a of as) {
        const r = a.querySelector("circle").getBoundingClientRect();
        const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
        if (top && top.closest("a") === a) {
          a.querySelector("circle").setAttribute("id", "clicked");
          return a.getAttribute("href");
        }
      }
      return null;
    });
    assert.ok(href);
    await Promise.all([page.waitForNavigation(), page.click("#clicked")]);
    assert.equal(new URL(page.url()).pathname, href);
    assert.deepEqual(page.outside, []);
    await page.close();
  });

  await check("near me with a mocked position", async () => {
    const context = await browser.createBrowserContext();
    await context.overridePermissions(server.origin, ["geolocation"]);
    const page = await context.newPage();
    await page.setViewport(phone);
    await page.setGeolocation({ latitude: 32.7567, longitude: -79.87 });
    await page.goto(server.origin + "/", { waitUntil: "load" });
    assert.equal(await page.$eval("#locate", (b) => b.hidden), false);
    await page.screenshot({ path: join(shots, "home-phone.png"), fullPage: true });
    await Promise.all([page.waitForNavigation(), page.click("#locate")]);
    const url = new URL(page.url());
    assert.equal(url.pathname, "/near");
    assert.equal(url.searchParams.get("lat"), "32.7567");
    assert.equal(url.searchParams.get("lon"), "-79.8700");
    const first = await page.$eval("#results li", (li) => li.textContent);
    assert.match(first, /^CHARLESTON HBR \(OFF FT SUMTER\) CURRENT current, 0\.0 km/);
    await context.close();
  });

  await check("a typed position when the browser gives none", async () => {
    const page = await newPage();
    await page.goto(server.origin + "/", { waitUntil: "load" });
    await page.type("#lat", "21.3");
    await page.type("#lon", "-157.87");
    await Promise.all([page.waitForNavigation(), page.click("#near button[type=submit]")]);
    const names = await page.$$eval("#results a", (as) => as.map((a) => a.textContent));
    assert.ok(names.includes("HONOLULU, OAHU, HAWAII"), JSON.stringify(names));
    await page.close();
  });

  await check("the pages work without JavaScript", async () => {
    const page = await newPage(phone);
    await page.setJavaScriptEnabled(false);
    await page.goto(server.origin + "/", { waitUntil: "load" });
    assert.equal(await page.$eval("#locate", (b) => b.hidden), true);
    await page.type("#q", "seattle");
    await Promise.all([page.waitForNavigation(), page.click("#search button[type=submit]")]);
    await Promise.all([page.waitForNavigation(), page.click("#results a")]);
    assert.match(await page.$eval("#station-name", (h) => h.textContent), /SEATTLE/);
    await page.close();
  });

  await check("phone and desktop screenshots, the station page fits a phone", async () => {
    const page = await newPage(phone);
    await page.goto(server.origin + "/station/boston", { waitUntil: "load" });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, "the page is wider than the phone by " + overflow + " px");
    await page.screenshot({ path: join(shots, "station-phone.png"), fullPage: true });
    await page.setViewport(desktop);
    await page.goto(server.origin + "/", { waitUntil: "load" });
    await page.screenshot({ path: join(shots, "home-desktop.png"), fullPage: true });
    await page.close();
  });

  await check("errors are pages with their status", async () => {
    const page = await newPage();
    let response = await page.goto(server.origin + "/station/atlantis");
    assert.equal(response.status(), 404);
    assert.match(await page.$eval("h1", (h) => h.textContent), /Not found/);
    response = await page.goto(server.origin + "/station/boston?from=2027-02-30");
    assert.equal(response.status(), 400);
    await page.close();
  });
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  await server.stop();
}
console.log(failures.length ? `${failures.length} failed: ${failures.join("; ")}` : "all passed");
process.exit(failures.length ? 1 : 0);
