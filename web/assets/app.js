// Adds to the pages what needs a script; every page works without it.
// "Near me": the browser's position, when the user allows it, fills the
// near form's fields and sends it.
document.addEventListener("DOMContentLoaded", () => {
  const button = document.getElementById("locate");
  const form = document.getElementById("near");
  const status = document.getElementById("locate-status");
  if (!button || !form || !("geolocation" in navigator)) return;
  button.hidden = false;
  button.addEventListener("click", () => {
    status.textContent = "Finding your position…";
    navigator.geolocation.getCurrentPosition(
      (position) => {
        document.getElementById("lat").value = position.coords.latitude.toFixed(4);
        document.getElementById("lon").value = position.coords.longitude.toFixed(4);
        status.textContent = "";
        form.submit();
      },
      (error) => {
        status.textContent = "No position (" + error.message + "): type a latitude and a longitude.";
      },
      { timeout: 10000, maximumAge: 600000 });
  });
});

// The map's view in the page's address, "#map=ZOOM/LAT/LON": a shared or
// reloaded link opens the same view, and coming back to the page (the back
// button after following a marker) finds the map where it was left. A move
// replaces the address rather than adding to the history, so that the back
// button leaves the page instead of stepping through every pan; an address
// changed by hand (or by forward and back between such links) moves the map.
function parseMapView(hash) {
  const m = /^#map=(\d+(?:\.\d+)?)\/(-?\d+(?:\.\d+)?)\/(-?\d+(?:\.\d+)?)$/.exec(hash);
  if (!m) return null;
  const [zoom, lat, lon] = m.slice(1).map(Number);
  if (lat < -90 || lat > 90 || lon < -540 || lon > 540) return null;
  return { zoom, centre: [lat, lon] };
}
function keepViewInAddress(map, centre, zoom) {
  const fromAddress = () => {
    const view = parseMapView(location.hash);
    if (!view) return false;
    const zoom = Math.min(Math.max(view.zoom, map.getMinZoom()), map.getMaxZoom());
    map.setView(view.centre, zoom, { animate: false });
    return true;
  };
  if (!fromAddress()) map.setView(centre, zoom);
  // The address of the view shown: the decimals a zoom level needs to
  // place the centre within a pixel or so.
  const address = () => {
    const c = map.getCenter().wrap(), z = map.getZoom();
    const places = Math.max(2, Math.ceil(Math.log10(256 * Math.pow(2, z) / 360)));
    return "#map=" + z + "/" + c.lat.toFixed(places) + "/" + c.lng.toFixed(places);
  };
  map.on("moveend", () => {
    const hash = address();
    if (hash !== location.hash) history.replaceState(history.state, "", hash);
    map.getContainer().dataset.view = hash;
  });
  window.addEventListener("hashchange", () => {
    if (location.hash !== address()) fromAddress();
  });
}

// The map of the home page: Leaflet with the land as a vector layer and the
// stations from /api/stations.geojson (cached by the browser), tides and
// currents as two clustered layers with a switch. Without a script the page
// offers the server-drawn map at /map.svg instead.
document.addEventListener("DOMContentLoaded", () => {
  const view = document.getElementById("map-view");
  if (!view || typeof L === "undefined" || !L.markerClusterGroup) return;
  view.hidden = false;
  const map = L.map(view, { worldCopyJump: true, minZoom: 1, maxZoom: 16, zoomSnap: 0.5 });
  keepViewInAddress(map, [25, -40], 2);
  map.attributionControl.setPrefix(false);
  map.attributionControl.addAttribution("Land: Natural Earth");
  fetch("/assets/land.geojson")
    .then((r) => r.json())
    .then((land) => {
      L.geoJSON(land, {
        interactive: false,
        style: { color: "#a89f86", weight: 0.6, fillColor: "#e9e4d6", fillOpacity: 1 },
      }).addTo(map).bringToBack();
    })
    .catch(() => {});

  // The map is ready once both layers have taken in all their markers (they
  // do so in chunks, between frames, so that the page stays responsive).
  const loading = new Set(["tide", "current"]);
  const clusters = (kind) =>
    L.markerClusterGroup({
      showCoverageOnHover: false,
      chunkProgress: (done, total) => {
        if (done < total || !loading.delete(kind)) return;
        if (loading.size === 0) view.dataset.ready = "true";
      },
      maxClusterRadius: (zoom) => (zoom >= 9 ? 30 : 45),
      disableClusteringAtZoom: 13,
      chunkedLoading: true,
      iconCreateFunction: (cluster) => {
        const n = cluster.getChildCount();
        const size = n < 10 ? 30 : n < 100 ? 36 : n < 1000 ? 42 : 48;
        return L.divIcon({
          html: "<span>" + n + "</span>",
          className: "map-cluster " + kind,
          iconSize: [size, size],
        });
      },
    });
  const layers = { tide: clusters("tide"), current: clusters("current") };
  const escape = (text) =>
    String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
  fetch("/api/stations.geojson")
    .then((r) => r.json())
    .then((stations) => {
      const markers = { tide: [], current: [] };
      for (const f of stations.features) {
        const p = f.properties;
        const kind = p.kind === "tide" ? "tide" : "current";
        const [lon, lat] = f.geometry.coordinates;
        const marker = L.marker([lat, lon], {
          icon: L.divIcon({ className: "map-marker " + kind, iconSize: [24, 24], html: "<span></span>" }),
          title: p.name + " (" + p.kind + ")",
          alt: p.name,
          keyboard: false,
        });
        marker.stationId = p.id;
        marker.bindPopup(
          "<p class=\"popup-name\"><a href=\"/station/" + p.id.split("/").map(encodeURIComponent).join("/") + "\">" + escape(p.name) + "</a></p>" +
          "<p>" + escape(p.kind) + (p.subordinate ? ", subordinate" : "") + "</p>" +
          "<p class=\"note\">" + escape(p.source) + "</p>");
        markers[kind].push(marker);
      }
      layers.tide.addLayers(markers.tide);
      layers.current.addLayers(markers.current);
      layers.tide.addTo(map);
      layers.current.addTo(map);
    })
    .catch((e) => { view.dataset.error = String(e); });
  L.control.layers(null, {
    "<span class=\"key tide\">Tides</span>": layers.tide,
    "<span class=\"key current\">Currents</span>": layers.current,
  }, { collapsed: false }).addTo(map);

  // "Near me": the map centred on the browser's position.
  if ("geolocation" in navigator) {
    const NearMe = L.Control.extend({
      onAdd: () => {
        const button = L.DomUtil.create("button", "map-near-me");
        button.type = "button";
        button.textContent = "Near me";
        L.DomEvent.disableClickPropagation(button);
        button.addEventListener("click", () => {
          navigator.geolocation.getCurrentPosition(
            (position) => map.setView([position.coords.latitude, position.coords.longitude], 10),
            () => { button.textContent = "No position"; },
            { timeout: 10000, maximumAge: 600000 });
        });
        return button;
      },
    });
    new NearMe({ position: "topleft" }).addTo(map);
  }
  window.korvelMap = map;
});

// Favourites, kept in this browser only (nothing goes to the server): the
// star on a station's page keeps the station, the home page lists them.
const favouritesKey = "korvel-favourites";
function readFavourites() {
  try {
    const list = JSON.parse(localStorage.getItem(favouritesKey) || "[]");
    return Array.isArray(list) ? list.filter((f) => f && typeof f.id === "string") : [];
  } catch (e) {
    return [];
  }
}
document.addEventListener("DOMContentLoaded", () => {
  const star = document.getElementById("favourite");
  if (star) {
    const show = () => {
      const kept = readFavourites().some((f) => f.id === star.dataset.id);
      star.setAttribute("aria-pressed", kept ? "true" : "false");
      star.textContent = kept ? "★ Kept" : "☆ Keep";
      star.title = kept ? "Kept on the home page: select to remove it" : "Keep this station on the home page";
    };
    star.hidden = false;
    show();
    star.addEventListener("click", () => {
      let list = readFavourites();
      if (list.some((f) => f.id === star.dataset.id)) list = list.filter((f) => f.id !== star.dataset.id);
      else list.push({ id: star.dataset.id, name: star.dataset.name, place: star.dataset.place });
      localStorage.setItem(favouritesKey, JSON.stringify(list));
      show();
    });
  }
  // Share: the page's address holds its whole state (station, range,
  // units, datum, clock); the phone's share sheet where there is one, else
  // the address copied.
  const share = document.getElementById("share");
  if (share && (navigator.share || navigator.clipboard)) {
    const status = document.getElementById("share-status");
    share.hidden = false;
    share.addEventListener("click", () => {
      const url = location.href;
      if (navigator.share) {
        navigator.share({ title: document.title, url }).catch(() => {});
        return;
      }
      navigator.clipboard.writeText(url).then(
        () => { status.textContent = "Link copied"; },
        () => { status.textContent = "Copy the address to share this page"; });
    });
  }
  const section = document.getElementById("favourites");
  if (section) {
    const list = readFavourites();
    const ul = section.querySelector("ul");
    for (const f of list) {
      const li = document.createElement("li");
      const a = document.createElement("a");
      a.href = "/station/" + f.id.split("/").map(encodeURIComponent).join("/");
      a.textContent = f.name || f.id;
      li.append(a);
      if (f.place) {
        const note = document.createElement("span");
        note.className = "note";
        note.textContent = " " + f.place;
        li.append(note);
      }
      ul.append(li);
    }
    section.hidden = list.length === 0;
  }
});
