// The web share page: asks the sharing device for a session (with a PIN when it wants one), waits
// while its user decides, then lists the shared files for download. Every text the page shows comes
// from "/i18n.json"; names from the share are only ever set as text, never as markup.
"use strict";

(function () {
  var API = "/api/Zephrin/v2/";
  var texts = {};
  var session = { id: sessionStorage.getItem("kestrow.sessionId"), pin: null, files: [] };

  function $(id) { return document.getElementById(id); }
  function text(key) { return texts[key] || ""; }

  function applyTexts() {
    Array.prototype.forEach.call(document.querySelectorAll("[data-text]"), function (el) {
      el.textContent = text(el.getAttribute("data-text"));
    });
    document.documentElement.lang = texts.language === "1" ? "zh" : "en";
  }

  // Shows one of the panel's states and hides the others.
  function show(state) {
    Array.prototype.forEach.call(document.querySelectorAll("[data-state]"), function (el) {
      el.hidden = el.getAttribute("data-state") !== state;
    });
    document.body.setAttribute("data-shown", state);
    if (state === "pin") $("pin").focus();
  }

  function readableSize(bytes) {
    var units = ["B", "KB", "MB", "GB", "TB"], value = Number(bytes) || 0, unit = 0;
    while (value >= 1024 && unit < units.length - 1) { value /= 1024; unit++; }
    return (unit === 0 ? value : value.toFixed(value < 10 ? 2 : 1)) + " " + units[unit];
  }

  function downloadUrl(file) {
    return API + "download?sessionId=" + encodeURIComponent(session.id) +
      "&fileId=" + encodeURIComponent(file.id);
  }

  function startDownload(file, row) {
    var link = document.createElement("a");
    link.href = downloadUrl(file);
    link.download = file.fileName;
    link.rel = "noopener";
    document.body.appendChild(link);
    link.click();
    link.remove();
    if (row) row.classList.add("done");
  }

  function fileRow(file) {
    var row = document.createElement("li");
    row.className = "file";
    var icon = document.createElement("img");
    icon.src = "/img/file.png";
    icon.alt = "";
    icon.className = "file-icon";
    var info = document.createElement("div");
    info.className = "file-info";
    var name = document.createElement("span");
    name.className = "file-name";
    name.textContent = file.fileName;
    name.title = file.fileName;
    var size = document.createElement("span");
    size.className = "file-size";
    size.textContent = readableSize(file.size);
    info.appendChild(name);
    info.appendChild(size);
    var button = document.createElement("button");
    button.type = "button";
    button.className = "icon-button download";
    button.setAttribute("aria-label", file.fileName);
    button.setAttribute("data-file-id", file.id);
    var load = document.createElement("img");
    load.src = "/img/load.png";
    load.alt = "";
    load.className = "light-only";
    var loadDark = document.createElement("img");
    loadDark.src = "/img/load1.png";
    loadDark.alt = "";
    loadDark.className = "dark-only";
    var got = document.createElement("img");
    got.src = "/img/got.png";
    got.alt = "";
    got.className = "got";
    button.appendChild(load);
    button.appendChild(loadDark);
    button.appendChild(got);
    button.addEventListener("click", function () { startDownload(file, row); });
    row.appendChild(icon);
    row.appendChild(info);
    row.appendChild(button);
    return row;
  }

  function showFiles(answer) {
    session.id = answer.sessionId;
    sessionStorage.setItem("kestrow.sessionId", session.id);
    var files = answer.files || {};
    session.files = Object.keys(files).map(function (id) { return files[id]; });
    var list = $("files");
    list.textContent = "";
    session.files.forEach(function (file) { list.appendChild(fileRow(file)); });
    $("file-count").textContent = String(session.files.length);
    $("all-count").textContent = String(session.files.length);
    $("sender").textContent = answer.info && answer.info.alias ? answer.info.alias : "";
    show("files");
    keepSession();
  }

  // The sharing device ends a session whose browser has gone quiet: while the list is shown the page
  // says every 20 s that it is still there. A session that ended meanwhile (the computer slept, the
  // share was renewed) is asked for anew, as a reload would.
  var keeping = null;
  function keepSession() {
    if (keeping) return;
    keeping = setInterval(function () {
      if (!session.id) return;
      fetch(API + "prepare-download?keep=1&sessionId=" + encodeURIComponent(session.id), {
        method: "POST",
        cache: "no-store",
      }).then(function (response) {
        if (response.status === 200 || response.status === 429) return;
        clearInterval(keeping);
        keeping = null;
        session.id = null;
        sessionStorage.removeItem("kestrow.sessionId");
        requestSession();
      }, function () {});
    }, 20000);
  }

  // Every file, one after the other: a browser takes one download at a time more kindly.
  function downloadAll() {
    var rows = document.querySelectorAll("#files .file");
    session.files.forEach(function (file, i) {
      setTimeout(function () { startDownload(file, rows[i]); }, i * 1200);
    });
  }

  function requestSession() {
    var query = [];
    if (session.pin) query.push("pin=" + encodeURIComponent(session.pin));
    if (session.id) query.push("sessionId=" + encodeURIComponent(session.id));
    // "Waiting" only once the answer takes a moment: usually it is the user deciding.
    var waiting = setTimeout(function () { show("waiting"); }, 300);
    return fetch(API + "prepare-download" + (query.length ? "?" + query.join("&") : ""), {
      method: "POST",
      cache: "no-store",
    }).then(function (response) {
      clearTimeout(waiting);
      if (response.status === 200) return response.json().then(showFiles);
      if (response.status === 401) {
        $("pin-error").textContent = session.pin ? text("invalidPin") : "";
        session.pin = null;
        show("pin");
        return;
      }
      if (response.status === 429) {
        show("locked");
        return;
      }
      session.id = null;
      sessionStorage.removeItem("kestrow.sessionId");
      show("rejected");
    }, function () {
      clearTimeout(waiting);
      show("rejected");
    });
  }

  function renderQr() {
    var holder = $("qr");
    if (!holder || !window.KestrowQr) return;
    var address = location.origin + "/";
    var matrix = window.KestrowQr.encode(address);
    if (!matrix) return;
    holder.textContent = "";
    holder.appendChild(window.KestrowQr.toSvg(matrix));
    $("qr-address").textContent = address;
  }

  function start() {
    $("pin-form").addEventListener("submit", function (e) {
      e.preventDefault();
      var value = $("pin").value.trim();
      if (!value) return;
      session.pin = value;
      $("pin").value = "";
      requestSession();
    });
    $("retry").addEventListener("click", function () { requestSession(); });
    $("all").addEventListener("click", downloadAll);
    renderQr();
    if (window.KestrowSwiper) window.KestrowSwiper($("swiper"), { interval: 6000 });

    var params = new URLSearchParams(location.search);
    session.pin = params.get("pin");
    if (session.pin !== null) {
      // The PIN of a scanned code is used once and kept out of the address bar and the history.
      history.replaceState(null, "", "/");
    }
    fetch("/i18n.json", { cache: "no-store" })
      .then(function (r) { return r.ok ? r.json() : {}; })
      .catch(function () { return {}; })
      .then(function (loaded) {
        texts = loaded || {};
        applyTexts();
        requestSession();
      });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
