// The OpenAPI document of the server validates with an independent
// validator (@apidevtools/swagger-parser), lists every endpoint the server
// answers, and each endpoint it lists answers with the status and content
// type it says, its JSON with the fields its schema requires.
//   node tests/web/openapi_test.mjs KORVEL_BINARY
import assert from "node:assert/strict";
import SwaggerParser from "@apidevtools/swagger-parser";
import { startServer } from "./server_process.mjs";

const [korvel] = process.argv.slice(2);
const server = await startServer(korvel, ["--quiet"]);
let failed = 0;
try {
  const doc = await (await fetch(server.origin + "/api/openapi.json")).json();
  const api = await SwaggerParser.validate(structuredClone(doc));  // throws on an invalid document
  console.log(`ok - the document validates (${api.openapi}, ${Object.keys(api.paths).length} paths)`);

  // Every endpoint the server answers is in the document.
  const served = [
    "/api/stations", "/api/stations.geojson", "/api/stations/{id}", "/api/stations/{id}/extremes", "/api/stations/{id}/extremes.csv",
    "/api/stations/{id}/hourly", "/api/stations/{id}/hourly.csv", "/api/stations/{id}/at", "/api/stations/{id}/at.csv",
    "/api/stations/{id}/now", "/api/stations/{id}/now.csv", "/api/stations/{id}/events", "/api/stations/{id}/events.csv",
    "/api/stations/{id}/events.ics", "/api/stations/{id}/plot.svg", "/api/stations/{id}/datums",
    "/api/stations/{id}/datums.csv", "/api/openapi.json",
  ];
  assert.deepEqual(Object.keys(api.paths).sort(), served.sort());
  console.log("ok - it lists every endpoint");

  // Each listed endpoint answers as the document says.
  const example = { id: "boston", time: "2027-01-01T12:00", from: "2027-01-01", to: "2027-01-02" };
  for (const [path, item] of Object.entries(api.paths)) {
    const op = item.get;
    const query = new URLSearchParams();
    for (const p of op.parameters ?? []) if (p.in === "query" && (p.required || p.name === "from" || p.name === "to"))
      if (example[p.name]) query.set(p.name, example[p.name]);
    const url = server.origin + path.replace("{id}", example.id) + (query.size ? "?" + query : "");
    const response = await fetch(url);
    const [type] = Object.keys(op.responses["200"].content);
    try {
      assert.equal(response.status, 200, url);
      assert.ok(response.headers.get("content-type").startsWith(type), `${url}: ${response.headers.get("content-type")}`);
      if (type === "application/json") {
        const body = await response.json();
        const schema = op.responses["200"].content[type].schema;
        for (const field of schema.required ?? []) assert.ok(field in body, `${url}: no ${field}`);
        if (schema.properties?.rows) assert.ok(body.rows.length > 0, `${url}: no rows`);
      }
      console.log(`ok - ${path}`);
    } catch (e) {
      failed++;
      console.log(`not ok - ${path}\n${e.stack}`);
    }
  }
  // A limit's answer is the Error schema with the limit named.
  const limit = await fetch(server.origin + "/api/stations/boston/hourly?from=2000-01-01&to=2000-12-31");
  assert.equal(limit.status, 400);
  const error = await limit.json();
  for (const field of api.components.schemas.Error.required) assert.ok(field in error);
  assert.equal(error.limit, "range_days");
  console.log("ok - a limit answers the Error schema");
} catch (e) {
  failed++;
  console.log(`not ok - ${e.stack}`);
} finally {
  await server.stop();
}
process.exit(failed ? 1 : 0);
