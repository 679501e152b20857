// The pages in a real browser: headless Chromium (Debian's) driven by
// puppeteer-core opens the home page, searches, follows a result, checks
// the week's table, the curve's SVG, the map's markers and "near me" with a
// mocked position, and that the pages work without JavaScript and never
// reach beyond the server. Screenshots of the home page and a station page,
// at phone and desktop sizes, go to the folder given.
//   node tests/web/browser_test.mjs KORVEL_BINARY SCREENSHOT_FOLDER
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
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

// A fixed now: 2027-01-01 at 14:05 in Boston.
const server = await startServer(korvel, ["--quiet"], { KORVEL_NOW: "2027-01-01T19:05:00Z" });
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

// Moves the map and waits for it to settle: its moveend and, when the zoom
// level changes, each cluster layer's animationend (the clusters split or
// merged).
async function moveMap(page, centre, zoom) {
  await page.evaluate((centre, zoom) => new Promise((done) => {
    const map = window.korvelMap, waits = [];
    const settled = (target, event) => waits.push(new Promise((fired) => target.once(event, fired)));
    settled(map, "moveend");
    if (Math.round(map.getZoom()) !== Math.round(zoom))
      map.eachLayer((layer) => { if (layer.options.iconCreateFunction) settled(layer, "animationend"); });
    Promise.all(waits).then(done);
    map.setView(centre, zoom, { animate: false });
  }), centre, zoom);
}
const mapView = (page) => page.evaluate(() => {
  const c = window.korvelMap.getCenter();
  return { zoom: window.korvelMap.getZoom(), lat: c.lat, lon: c.lng, hash: location.hash };
});
// The map shows a view: its zoom, and its centre within two pixels (the
// map may shift its centre by a fraction of a pixel when its box changes).
function assertView(view, zoom, lat, lon) {
  assert.equal(view.zoom, zoom, JSON.stringify(view));
  const pixel = 360 / (256 * 2 ** zoom);
  assert.ok(Math.abs(view.lat - lat) < 2 * pixel && Math.abs(view.lon - lon) < 2 * pixel, JSON.stringify(view));
}
// The address holds the view shown, its centre to as many decimals as given.
function assertAddress(view, decimals) {
  const m = new RegExp(`^#map=(\\d+(?:\\.5)?)/(-?\\d+\\.\\d{${decimals}})/(-?\\d+\\.\\d{${decimals}})$`).exec(view.hash);
  assert.ok(m, JSON.stringify(view));
  assertView({ zoom: Number(m[1]), lat: Number(m[2]), lon: Number(m[3]) }, view.zoom, view.lat, view.lon);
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
    // The week's table: highs and lows of seven days, one height a row.
    const rows = await page.$$eval("#week-table tbody tr", (trs) =>
      trs.map((tr) => [tr.className.split(" ")[0], ...[...tr.cells].map((c) => c.textContent)]));
    const highs = rows.filter((r) => r[0] === "high"), lows = rows.filter((r) => r[0] === "low");
    assert.ok(highs.length >= 12 && highs.length <= 15, `highs: ${highs.length}`);
    assert.ok(lows.length >= 12 && lows.length <= 15, `lows: ${lows.length}`);
    assert.equal(rows[0][1], "Fri 1 Jan");
    for (const r of highs) assert.match(r[2], /^\d\d:\d\d$/);
    assert.ok(highs.every((r) => Number(r[4]) > 7 && Number(r[4]) < 13), JSON.stringify(highs));
    // Its first high is the command line's: 05:52, 9.72 ft (--highs-lows, 2027-01-01).
    assert.deepEqual(highs[0].slice(2), ["05:52", "High", "9.7"]);
    // Today's curve: an inline SVG with its line, laid out at the page's width.
    const curve = await page.$eval(".curve svg", (svg) => ({
      width: svg.getBoundingClientRect().width,
      line: svg.querySelector("path.line").getAttribute("d").length,
      now: !!svg.querySelector("line.now"),
    }));
    assert.ok(curve.width > 300, JSON.stringify(curve));
    assert.ok(curve.line > 1000 && curve.now, JSON.stringify(curve));
    // The links to the same as data.
    const csv = await page.$eval("#csv", (a) => a.href);
    const text = await (await fetch(csv)).text();
    assert.match(text, /^station,time,kind,value,units,datum\nBOSTON.TD4,2027-01-01T05:52:02-05:00,high,9.715,ft,MLLW\n/);
    assert.match(await (await fetch(await page.$eval("#ics", (a) => a.href))).text(), /^BEGIN:VCALENDAR\r\n/);
    assert.deepEqual(page.outside, []);
    await page.screenshot({ path: join(shots, "station-desktop.png"), fullPage: true });
    await page.close();
  });

  await check("the first screen at 390 x 844: name and place, the value now at 14:05, the curve, today's highs and lows, sun and moon", async () => {
    const page = await newPage(phone);
    await page.goto(server.origin + "/station/boston", { waitUntil: "load" });
    const screen = await page.evaluate(() => {
      const bottom = (selector) => document.querySelector(selector).getBoundingClientRect().bottom;
      return {
        name: bottom("#station-name"), now: bottom("#now-value"), curve: bottom(".curve svg"),
        today: bottom("#today"), sky: bottom("#sky"), height: window.innerHeight,
        time: document.getElementById("now-time").textContent, state: document.getElementById("now-state").textContent,
        rows: [...document.querySelectorAll("#today tr")].map((tr) => tr.textContent),
        sky_text: document.getElementById("sky").textContent,
        place: document.querySelector(".place").textContent,
        licence: document.getElementById("licence").getBoundingClientRect().height > 0,
        folded: !document.getElementById("attribution").open,
      };
    });
    for (const part of ["name", "now", "curve", "today", "sky"])
      assert.ok(screen[part] <= screen.height, `${part} ends at ${screen[part]} px, below the first screen`);
    // KORVEL_NOW is 19:05 UTC: 14:05 in Boston, the tide rising to its 18:27 high.
    assert.equal(screen.time, "14:05");
    assert.equal(screen.state, "rising");
    assert.deepEqual(screen.rows, ["05:52High9.7 ft", "12:12Low0.7 ft", "18:27High8.6 ft"]);
    assert.match(screen.sky_text, /^Sunrise 07:13 · Sunset 16:2\d · Moon: waning crescent, \d+% lit$/);
    assert.match(screen.place, /Massachusetts, United States/);
    assert.ok(screen.licence && screen.folded, "the licence's name shows, the attribution folded");
    await page.screenshot({ path: join(shots, "station-phone-first-screen.png") });
    await page.close();
  });

  await check("today's curve is drawn for the width it is shown at: labels of one size at 390 px and on a desktop, now on the curve", async () => {
    const drawn = {};
    for (const [name, viewport] of [["phone", phone], ["desktop", desktop]]) {
      const page = await newPage(viewport);
      await page.goto(server.origin + "/station/boston", { waitUntil: "load" });
      drawn[name] = await page.evaluate(() => {
        const svg = document.querySelector(".curve svg.day-curve");
        const box = svg.getBoundingClientRect(), c = svg.parentElement.getBoundingClientRect();
        const column = { left: c.left, right: c.right, width: c.width };
        const labels = [...svg.querySelectorAll("text")].map((t) => {
          const r = t.getBoundingClientRect();
          return { text: t.textContent, left: r.left, right: r.right, top: r.top, bottom: r.bottom, height: r.height };
        });
        // The curve's line in the page's pixels, where the mark at now stands.
        const path = svg.querySelector("path.line"), ctm = path.getScreenCTM();
        const now = svg.querySelector("line.now").getBoundingClientRect(), dot = svg.querySelector("circle.now").getBoundingClientRect();
        let onCurve = null;
        for (let s = 0, length = path.getTotalLength(); s <= length; s += 0.5) {
          const p = path.getPointAtLength(s).matrixTransform(ctm);
          if (!onCurve || Math.abs(p.x - now.left) < Math.abs(onCurve.x - now.left)) onCurve = { x: p.x, y: p.y };
        }
        return {
          width: box.width, left: box.left, column, top: box.top, bottom: box.bottom,
          labels, now: now.left + now.width / 2, dot: { x: dot.left + dot.width / 2, y: dot.top + dot.height / 2 }, onCurve,
        };
      });
      await (await page.$(".curve")).screenshot({ path: join(shots, `curve-${name}.png`) });
      await page.close();
    }
    const { phone: small, desktop: wide } = drawn;
    for (const d of [small, wide]) {
      // As wide as its column but for the values' gutter, the day across
      // it: 14:05 at 58.7 % of the width.
      assert.ok(d.width >= d.column.width - 40, JSON.stringify(d));
      assert.ok(Math.abs(d.now - (d.left + d.width * (14 + 5 / 60) / 24)) < 2, `now at ${d.now}: ${JSON.stringify(d)}`);
      assert.ok(Math.abs(d.dot.x - d.onCurve.x) < 2 && Math.abs(d.dot.y - d.onCurve.y) < 3, "the mark off the curve: " + JSON.stringify(d));
      // Every label inside the column and the picture's height, none over another.
      for (const l of d.labels)
        assert.ok(l.left >= d.column.left - 0.5 && l.right <= d.column.right + 0.5 && l.top >= d.top && l.bottom <= d.bottom, JSON.stringify(l));
      for (const [i, a] of d.labels.entries())
        for (const b of d.labels.slice(i + 1))
          assert.ok(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top, `${a.text} over ${b.text}`);
    }
    assert.ok(wide.width > 2 * small.width, `${small.width} and ${wide.width} px wide`);
    // The labels are the same size at both widths, and readable.
    assert.deepEqual(wide.labels.map((l) => l.text), small.labels.map((l) => l.text));
    for (const [i, l] of small.labels.entries()) {
      assert.ok(l.height >= 12, `${l.text}: ${l.height} px high on a phone`);
      assert.ok(Math.abs(wide.labels[i].height - l.height) < 0.5, `${l.text}: ${l.height} px on a phone, ${wide.labels[i].height} px on a desktop`);
    }
    assert.deepEqual(small.labels.map((l) => l.text).filter((t) => t.endsWith(":00")), ["00:00", "06:00", "12:00", "18:00", "24:00"]);
  });

  await check("the switches change units, datum and clock and say so, in the address", async () => {
    const page = await newPage(phone);
    await page.goto(server.origin + "/station/boston", { waitUntil: "load" });
    const before = await page.$eval("#today tr td.num", (td) => td.textContent);
    await page.select("#switches select[name=units]", "metres");
    await page.select("#switches select[name=datum]", "MSL");
    await page.select("#switches select[name=tz]", "utc");
    await Promise.all([page.waitForNavigation(), page.click("#switches button[type=submit]")]);
    const url = new URL(page.url());
    assert.equal(url.searchParams.get("units"), "metres");
    assert.equal(url.searchParams.get("datum"), "MSL");
    assert.equal(url.searchParams.get("tz"), "utc");
    assert.equal(await page.$eval("#shown-as", (p) => p.textContent), "heights in m above MSL; times UTC.");
    const after = await page.$$eval("#today tr", (trs) => trs.map((tr) => tr.textContent));
    // 9.72 ft above MLLW is 4.51 ft above MSL (5.21 below it): 1.4 m, at 10:52 UTC.
    assert.equal(before, "9.7 ft");
    assert.ok(after.includes("10:52High1.4 m"), JSON.stringify(after));
    // The address is the whole state: opened anew it shows the same.
    const again = await newPage(phone);
    await again.goto(page.url(), { waitUntil: "load" });
    assert.equal(await again.$eval("#shown-as", (p) => p.textContent), "heights in m above MSL; times UTC.");
    await again.close();
    await page.close();
  });

  await check("a favourite survives a reload and shows on the home page", async () => {
    const page = await newPage(phone);
    await page.goto(server.origin + "/station/tcd/ACT6651_1", { waitUntil: "load" });
    assert.equal(await page.$eval("#favourite", (b) => b.getAttribute("aria-pressed")), "false");
    await page.click("#favourite");
    await page.reload({ waitUntil: "load" });
    assert.equal(await page.$eval("#favourite", (b) => b.getAttribute("aria-pressed")), "true");
    await page.goto(server.origin + "/", { waitUntil: "load" });
    assert.equal(await page.$eval("#favourites", (s) => s.hidden), false);
    const kept = await page.$$eval("#favourites a", (as) => as.map((a) => [a.textContent, a.getAttribute("href")]));
    assert.deepEqual(kept, [["Charleston Harbor (off Fort Sumter), South Carolina Current", "/station/tcd/ACT6651_1"]]);
    await page.screenshot({ path: join(shots, "home-phone-favourites.png") });
    // Unkept again.
    await page.goto(server.origin + "/station/tcd/ACT6651_1", { waitUntil: "load" });
    await page.click("#favourite");
    await page.goto(server.origin + "/", { waitUntil: "load" });
    assert.equal(await page.$eval("#favourites", (s) => s.hidden), true);
    await page.close();
  });

  await check("share copies the page's address, its whole state, where the browser has no share sheet", async () => {
    const context = await browser.createBrowserContext();
    await context.overridePermissions(server.origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
    const page = await context.newPage();
    await page.setViewport(phone);
    const address = server.origin + "/station/boston?units=metres&tz=utc";
    await page.goto(address, { waitUntil: "load" });
    assert.equal(await page.evaluate(() => typeof navigator.share), "undefined", "this test is for a browser without a share sheet");
    assert.equal(await page.$eval("#share", (b) => b.hidden), false);
    await page.click("#share");
    await page.waitForFunction(() => document.getElementById("share-status").textContent !== "", { timeout: 60000 });
    assert.equal(await page.$eval("#share-status", (s) => s.textContent), "Link copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), page.url());
    assert.match(page.url(), /units=metres/);
    await context.close();
  });

  await check("a subordinate station names its reference and offsets; a current its directions and next slack", async () => {
    const page = await newPage(phone);
    await page.goto(server.origin + "/station/tcd/ACT8931_1-sub", { waitUntil: "load" });
    const facts = await page.$$eval("#station dt", (dts) => dts.map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
    const fact = Object.fromEntries(facts);
    assert.equal(fact.Reference, "Vieques Passage, Puerto Rico Current");
    assert.match(fact.Offsets, /^max flood −1 h 16 min, × 0\.70; max ebb −1 h 05 min, × 0\.90; slack before flood −44 min/);
    assert.equal(fact.Directions, "flood 180° true, ebb 355° true");
    assert.match(await page.$eval(".next", (p) => p.textContent), /^Next: Slack, flood begins 15:46/);
    await page.screenshot({ path: join(shots, "station-phone-subordinate-current.png"), fullPage: true });
    await Promise.all([page.waitForNavigation(), page.click("#reference")]);
    assert.equal(new URL(page.url()).pathname, "/station/tcd/ACT8926_1");
    await page.close();
  });

  await check("no serious or critical accessibility violation (axe-core) on the home, search and station pages", async () => {
    const axe = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "node_modules/axe-core/axe.min.js"), "utf8");
    const found = [];
    for (const target of ["/", "/search?q=boston", "/search?q=brst", "/station/boston", "/station/tcd/ACT6651_1", "/station/tcd/ACT8931_1-sub",
                          "/station/tcd/8444162-sub", "/station/ticon/brest-822-fra-uhslc_fd"]) {
      for (const viewport of [phone, desktop]) {
        const page = await newPage(viewport);
        await page.goto(server.origin + target, { waitUntil: "load" });
        if (target === "/") await page.waitForSelector("#map-view[data-ready]");
        await page.addScriptTag({ content: axe });
        const violations = await page.evaluate(async () =>
          (await window.axe.run(document, { resultTypes: ["violations"] })).violations
            .filter((v) => v.impact === "serious" || v.impact === "critical")
            .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`));
        for (const v of violations) found.push(`${target} at ${viewport.width} px: ${v}`);
        await page.close();
      }
    }
    assert.deepEqual(found, []);
  });

  await check("the map: clusters split into current markers on the US east coast, a tap reaches the page", async () => {
    const page = await newPage(phone);
    await page.goto(server.origin + "/", { waitUntil: "load" });
    await page.waitForSelector("#map-view[data-ready]");
    const geojson = (await (await fetch(server.origin + "/api/stations.geojson")).json()).features;
    // Both kinds are layers of their own, every station in one of them.
    const counts = await page.evaluate(() => {
      const n = { tide: 0, current: 0 };
      window.korvelMap.eachLayer((layer) => {
        if (layer.getLayers && layer.options.iconCreateFunction)
          n[layer.getLayers()[0].options.icon.options.className.split(" ")[1]] += layer.getLayers().length;
      });
      return n;
    });
    assert.equal(counts.tide + counts.current, geojson.length);
    assert.equal(counts.current, geojson.filter((f) => f.properties.kind !== "tide").length);
    assert.ok(counts.current > 1000, JSON.stringify(counts));
    // The whole world: clusters, hardly a lone current marker.
    const world = await page.$$eval(".map-marker.current", (m) => m.length);
    assert.ok((await page.$$(".map-cluster.current")).length > 0);
    // Into the US east coast: New York Harbor.
    await moveMap(page, [40.68, -74.02], 12);
    const near = await page.$$eval(".map-marker.current", (ms) => ms.map((m) => {
      const r = m.getBoundingClientRect();
      return { width: r.width, height: r.height, top: r.top, left: r.left };
    }));
    assert.ok(near.length > world + 5, `current markers: ${world} over the world, ${near.length} zoomed in`);
    for (const r of near) assert.ok(r.width >= 24 && r.height >= 24, "a tap target: " + JSON.stringify(r));
    await page.screenshot({ path: join(shots, "map-phone-east-coast.png") });
    // A tap on a marker opens its popup: name, kind, source and the link.
    const target = await page.evaluate(() => {
      const box = document.getElementById("map-view").getBoundingClientRect();
      for (const m of document.querySelectorAll(".map-marker.current")) {
        const r = m.getBoundingClientRect();
        const x = r.left + r.width / 2, y = r.top + r.height / 2;
        if (x > box.left + 60 && x < box.right - 60 && y > box.top + 60 && y < box.bottom - 60 &&
            document.elementFromPoint(x, y)?.closest(".map-marker") === m) return { x, y };
      }
      return null;
    });
    assert.ok(target, "a current marker in view");
    await page.touchscreen.tap(target.x, target.y);
    await page.waitForSelector(".leaflet-popup-content a");
    // The popup has faded in.
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".leaflet-popup")).opacity === "1", { timeout: 60000 });
    const popup = await page.$eval(".leaflet-popup-content", (p) => ({
      text: p.textContent, href: p.querySelector("a").getAttribute("href"),
    }));
    assert.match(popup.text, /current/);
    assert.match(popup.href, /^\/station\//);
    await page.screenshot({ path: join(shots, "map-phone-popup.png") });
    await Promise.all([page.waitForNavigation(), page.tap(".leaflet-popup-content a")]);
    assert.equal(new URL(page.url()).pathname, popup.href);
    assert.equal(await page.$eval("#station-name", (h) => h.textContent),
      popup.text.slice(0, (await page.$eval("#station-name", (h) => h.textContent)).length));
    assert.deepEqual(page.outside, []);
    await page.close();
  });

  await check("the map's view is kept in the address: a reload, a shared link and the back button open the same view", async () => {
    const page = await newPage(phone);
    await page.goto(server.origin + "/search?q=boston", { waitUntil: "load" });
    await page.goto(server.origin + "/", { waitUntil: "load" });
    await page.waitForSelector("#map-view[data-ready]");
    assert.equal(new URL(page.url()).hash, "", "the address holds no view before the map moves");
    await moveMap(page, [40.68, -74.02], 12);
    const harbor = await mapView(page);
    assertView(harbor, 12, 40.68, -74.02);
    assertAddress(harbor, 4);
    await moveMap(page, [42.36, -71.05], 10);
    const boston = await mapView(page);
    assertView(boston, 10, 42.36, -71.05);
    assertAddress(boston, 3);
    // Reloaded, the page opens where it was.
    await page.reload({ waitUntil: "load" });
    await page.waitForSelector("#map-view[data-ready]");
    assertView(await mapView(page), 10, 42.36, -71.05);
    // Away to a station and back: the same view; the moves made no steps
    // of their own in the history, so back again leaves the map.
    await page.goto(server.origin + "/station/boston", { waitUntil: "load" });
    await page.goBack({ waitUntil: "load" });
    await page.waitForFunction(() => window.korvelMap, { timeout: 60000 });
    assertView(await mapView(page), 10, 42.36, -71.05);
    await page.goBack({ waitUntil: "load" });
    assert.equal(new URL(page.url()).pathname, "/search");
    // A view typed into the address moves the map there.
    await page.goto(server.origin + "/", { waitUntil: "load" });
    await page.waitForSelector("#map-view[data-ready]");
    await page.evaluate(() => new Promise((done) => {
      window.korvelMap.once("moveend", done);
      location.hash = "#map=5/-33.9/18.4";
    }));
    assertView(await mapView(page), 5, -33.9, 18.4);
    await page.close();
    // Shared links, opened in a fresh page: a view, one beyond the zooms
    // the map has, and addresses that hold no view (the world shown).
    for (const [hash, zoom, lat, lon] of [["#map=9/51.5/-3.2", 9, 51.5, -3.2], ["#map=40/10/20", 16, 10, 20],
                                          ["#map=3/95/0", 2, 25, -40], ["#map=x", 2, 25, -40], ["#favourites", 2, 25, -40]]) {
      const shared = await newPage();
      await shared.goto(server.origin + "/" + hash, { waitUntil: "load" });
      await shared.waitForSelector("#map-view[data-ready]");
      assertView(await mapView(shared), zoom, lat, lon);
      assert.deepEqual(shared.outside, []);
      await shared.close();
    }
  });

  await check("without scripts the server-drawn map stands in, each marker a link", async () => {
    const page = await newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(server.origin + "/map.svg", { waitUntil: "load" });
    const listed = (await (await fetch(server.origin + "/api/stations.geojson")).json()).features;
    const markers = await page.$$eval("a", (as) => as.map((a) => a.querySelector("circle").getAttribute("class")));
    assert.equal(markers.length, listed.length);
    assert.ok(markers.filter((m) => m === "marker current").length > 1000);
    const home = await newPage();
    await home.setJavaScriptEnabled(false);
    await home.goto(server.origin + "/", { waitUntil: "load" });
    assert.equal(await home.$eval("#map-view", (v) => v.hidden), true);
    assert.ok(await home.$("object.station-map[data='/map.svg']"));
    await home.close();
    await page.close();
  });

  await check("search ranks and places, offers the nearest name, and searches again from its results", async () => {
    const page = await newPage(phone);
    for (const [query, first, place] of [["sydney", "Sydney Fort Denison", "Australia"], ["cape town", "Cape Town", "South Africa"],
                                         ["boston", "BOSTON, BOSTON HARBOR", "Massachusetts"]]) {
      await page.goto(server.origin + "/search?q=" + encodeURIComponent(query), { waitUntil: "load" });
      const result = await page.$eval("#results li", (li) => [li.querySelector("a").textContent, li.textContent]);
      assert.ok(result[0].startsWith(first), query + ": " + result[0]);
      assert.match(result[1], new RegExp(place));
    }
    await page.goto(server.origin + "/search?q=brst", { waitUntil: "load" });
    assert.equal(await page.$eval("#q", (q) => q.value), "brst");
    await Promise.all([page.waitForNavigation(), page.click("#did-you-mean a")]);
    assert.equal(await page.$eval("#results a", (a) => a.textContent), "Brest");
    await page.screenshot({ path: join(shots, "search-phone.png"), fullPage: true });
    // The box on the results page searches again.
    await page.$eval("#q", (q) => { q.value = ""; });
    await page.type("#q", "seattle");
    await Promise.all([page.waitForNavigation(), page.click("#search button[type=submit]")]);
    assert.match(await page.$eval("#results a", (a) => a.textContent), /SEATTLE/i);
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
    // The map's own "Near me" centres the map on the position.
    await page.waitForSelector("#map-view[data-ready]");
    await page.evaluate(() => new Promise((done) => {
      window.korvelMap.once("moveend", done);
      document.querySelector(".map-near-me").click();
    }));
    assertView(await mapView(page), 10, 32.7567, -79.87);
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

  await check("phone and desktop screenshots, the station page fits a phone, the week a line a row", async () => {
    const page = await newPage(phone);
    for (const station of ["tcd/ACT6651_1", "ticon/brest-822-fra-uhslc_fd", "boston"]) {
      await page.goto(server.origin + "/station/" + station, { waitUntil: "load" });
      const fit = await page.evaluate(() => ({
        overflow: document.documentElement.scrollWidth - window.innerWidth,
        rows: [...document.querySelectorAll("#week-table tbody tr")].map((tr) => [tr.textContent, tr.getBoundingClientRect().height]),
      }));
      assert.ok(fit.overflow <= 0, `${station}: the page is wider than the phone by ${fit.overflow} px`);
      // A day's first row, a moon's phase: no row wraps onto a second line.
      const line = Math.min(...fit.rows.map(([, height]) => height));
      for (const [text, height] of fit.rows) assert.ok(height < line + 4, `${station}: "${text}" is ${height} px high, a line ${line} px`);
    }
    await page.screenshot({ path: join(shots, "station-phone.png"), fullPage: true });
    await page.setViewport(desktop);
    await page.goto(server.origin + "/", { waitUntil: "load" });
    await page.waitForSelector("#map-view[data-ready]");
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
