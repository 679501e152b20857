#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, then
# the pinned npm packages of the data and fixture steps. Installs only what is
# missing or changed; with everything there it changes nothing.
set -euo pipefail

packages=(
  g++ cmake make pkgconf                         # the build
  libncursesw5-dev                               # the terminal front end
  libtcd-dev xtide-data tzdata                   # the harmonics database, its reader, time zones
  libhowardhinnant-date-dev                      # time zones by name (--tz, the import)
  libcli11-dev nlohmann-json3-dev                # the command line, JSON output
  libcairo2-dev fonts-dejavu-core                # SVG and PNG pictures, their font
  libsleef-dev                                   # vector sine and cosine
  libgtest-dev libgmock-dev libbenchmark-dev     # tests and benchmarks
  tmux libxml2-utils                             # the terminal smoke test, SVG checks
  clang libclang-rt-14-dev                       # the fuzz targets
  help2man                                       # the man pages
  libsqlite3-dev sqlite3                         # the world catalogue (TideBase files)
  libnova-dev                                    # sun and moon
  chromium wrk                                   # browser and load tests of the web server
  python3-ephem python3-icalendar poppler-utils  # independent checks in tests (Debian's python3)
  libboost-dev zlib1g-dev                        # the web server's HTTP (Beast, Asio) and its gzip
  libeigen3-dev                                  # least squares of the harmonic analysis
  pybind11-dev python3-dev python3-numpy python3-pytest  # the Python module and its tests
  lintian                                        # checks of the Debian packages
  iso-codes                                      # country and region names of the search
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -y
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Node.js and npm, only for the data and fixture steps (the programs never run
# them): the ones on the PATH when they are Node 18 or later, else Debian's.
node_major=$(node --version 2>/dev/null | sed -n 's/^v\([0-9]*\).*/\1/p')
if [ -z "$node_major" ] || [ "$node_major" -lt 18 ] || ! command -v npm >/dev/null 2>&1; then
  echo "setup: installing nodejs npm" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -y
  "${sudo[@]}" apt-get install -y --no-install-recommends nodejs npm
fi

# The npm folders of the repository, each with its package.json and lock file:
# `npm ci` runs only when the lock changed since the last install (a stamp in
# node_modules holds the lock's checksum); no install scripts run.
here=$(cd "$(dirname "$0")" && pwd)
npm_folders=(
  tools/fixtures                                 # independent predictors for test fixtures
  web/assets                                     # the pages' map: Leaflet, its clustering, the land (world-atlas)
  tests/web                                      # browser, OpenAPI and load tests of the web server
  tools/world                                    # the open tide database of the world catalogue
)
for folder in "${npm_folders[@]}"; do
  dir="$here/$folder"
  [ -f "$dir/package-lock.json" ] || continue
  sum=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)
  stamp="$dir/node_modules/.korvel-lock-sha256"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
    echo "setup: npm ci in $folder" >&2
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    echo "$sum" > "$stamp"
  fi
done
