// Writes every station of the pinned open tide database (@neaps/tide-database,
// the stations that pass its quality checks) as one JSON document, for the
// C++ tool that makes the world catalogue's TideBase file. Run by the build:
//   node dump_stations.mjs OUTPUT.json
// The document is written beside OUTPUT and renamed into place, so a failed
// run leaves no half-written file.
import { writeFileSync, renameSync } from "node:fs";
import { createRequire } from "node:module";
import { stations } from "@neaps/tide-database";

const output = process.argv[2];
if (!output) {
  console.error("usage: node dump_stations.mjs OUTPUT.json");
  process.exit(2);
}
const require = createRequire(import.meta.url);
const version = require("@neaps/tide-database/package.json").version;

// The fields the catalogue keeps. A subordinate station's constituents and
// datums are its reference station's copies, so they are left out.
const record = (s) => {
  const r = {
    id: s.id,
    name: s.name,
    kind: s.kind,
    type: s.type,
    latitude: s.latitude,
    longitude: s.longitude,
    continent: s.continent,
    country: s.country,
    country_code: s.country_code,
    region: s.region ?? null,
    timezone: s.timezone,
    disclaimers: s.disclaimers ?? null,
    source: s.source,
    license: s.license,
    attribution: s.attribution,
    epoch: s.epoch ?? null,
    chart_datum: s.chart_datum ?? null,
  };
  if (s.type === "reference") {
    r.harmonic_constituents = s.harmonic_constituents.map((h) => ({
      name: h.name,
      amplitude: h.amplitude,
      phase: h.phase,
    }));
    r.datums = s.datums;
  }
  if (s.offsets) r.offsets = s.offsets;
  if (s.current) r.current = s.current;
  return r;
};

const document = {
  package: "@neaps/tide-database",
  version,
  stations: stations.map(record),
};
const temporary = `${output}.tmp`;
writeFileSync(temporary, JSON.stringify(document));
renameSync(temporary, output);
