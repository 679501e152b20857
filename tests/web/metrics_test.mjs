// /metrics read by an independent reader of the Prometheus text format
// (parse-prometheus-text-format, from npm): the document parses, and its
// counters match the requests sent (by route and status), its histogram
// counts them all, the cache's hits and misses are those of the requests,
// and /healthz tells the status and version.
//   node tests/web/metrics_test.mjs KORVEL_BINARY
import assert from "node:assert/strict";
import http from "node:http";
import parsePrometheusTextFormat from "parse-prometheus-text-format";
import { startServer } from "./server_process.mjs";

const [korvel] = process.argv.slice(2);
const server = await startServer(korvel, ["--quiet"]);
let failed = 0;
const check = (name, fn) => {
  try {
    fn();
    console.log(`ok - ${name}`);
  } catch (e) {
    failed = 1;
    console.log(`not ok - ${name}\n${e.stack}`);
  }
};
// Every request on one keep-alive connection, in turn: the server counts a
// request once its answer is written, so a request on another connection
// could be read before the answer just received has been counted.
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
const get = (path) =>
  new Promise((resolve, reject) => {
    http
      .get(server.origin + path, { agent }, (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString() }));
        res.on("error", reject);
      })
      .on("error", reject);
  });
try {
  const sent = [
    ["/api/stations/boston", 200, 5],
    ["/api/stations/nosuch", 404, 3],
    ["/api/stations/boston/extremes?from=2027-01-01", 200, 4],
    ["/api/stations/boston/extremes?form=2027-01-01", 400, 2],
    ["/station/boston?fbclid=abc", 301, 2],
    ["/assets/style.css", 200, 1],
    ["/healthz", 200, 1],
  ];
  for (const [path, status, times] of sent)
    for (let i = 0; i < times; ++i) {
      const res = await get(path);
      assert.equal(res.status, status, path);
    }
  const health = JSON.parse((await get("/healthz")).text);
  const res = await get("/metrics");
  const text = res.text;
  check("/metrics is the text format", () => assert.match(res.headers["content-type"], /^text\/plain; version=0\.0\.4/));
  const families = Object.fromEntries(parsePrometheusTextFormat(text).map((f) => [f.name, f]));
  const requests = (route, status) =>
    Number(
      families.korvel_http_requests_total.metrics.find((m) => m.labels.route === route && m.labels.status === String(status))
        ?.value ?? 0,
    );
  check("the requests by route and status match those sent", () => {
    assert.equal(families.korvel_http_requests_total.type, "COUNTER");
    assert.equal(requests("api_station", 200), 5);
    assert.equal(requests("api_station", 404), 3);
    assert.equal(requests("api_report", 200), 4);
    assert.equal(requests("api_report", 400), 2);
    assert.equal(requests("station_page", 301), 2);
    assert.equal(requests("assets", 200), 1);
    assert.equal(requests("operations", 200), 2);  // both /healthz; /metrics counts once answered
  });
  check("the latency histogram counts every request", () => {
    const h = families.korvel_http_request_duration_seconds;
    assert.equal(h.type, "HISTOGRAM");
    assert.equal(Number(h.metrics[0].count), 5 + 3 + 4 + 2 + 2 + 1 + 2);
    assert.equal(Number(h.metrics[0].buckets["+Inf"]), Number(h.metrics[0].count));
  });
  check("the cache's hits and misses are those of the reports asked for", () => {
    assert.equal(Number(families.korvel_cache_misses_total.metrics[0].value), 1);
    assert.equal(Number(families.korvel_cache_hits_total.metrics[0].value), 3);
    assert.ok(Number(families.korvel_cache_bytes.metrics[0].value) > 0);
  });
  check("the open connections are counted", () => {
    assert.equal(families.korvel_open_connections.type, "GAUGE");
    assert.ok(Number(families.korvel_open_connections.metrics[0].value) >= 1);
  });
  check("/healthz tells the status and version", () => {
    assert.equal(health.status, "serving");
    assert.match(health.version, /^\d+\.\d+\.\d+$/);
  });
} finally {
  agent.destroy();
  const code = await server.stop();
  if (code !== 0) {
    console.log(`not ok - the server ended with status ${code}`);
    failed = 1;
  }
}
process.exit(failed);
