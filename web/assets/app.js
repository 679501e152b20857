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
