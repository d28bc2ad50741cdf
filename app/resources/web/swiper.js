// A small carousel: slides side by side in a track, moved by the dots, by a swipe or a drag, and
// on their own every few seconds while the pointer is away. Written for this page, without
// dependencies.
"use strict";

(function (global) {
  function Swiper(root, options) {
    var track = root.querySelector(".swiper-track");
    var slides = track ? Array.prototype.slice.call(track.children) : [];
    var dots = root.querySelector(".swiper-dots");
    var interval = (options && options.interval) || 6000;
    var index = 0, timer = null, startX = null, deltaX = 0;
    if (!track || slides.length === 0) return null;

    function show(next, animate) {
      index = (next + slides.length) % slides.length;
      track.style.transition = animate === false ? "none" : "";
      track.style.transform = "translateX(" + -index * 100 + "%)";
      if (dots) {
        Array.prototype.forEach.call(dots.children, function (dot, i) {
          dot.setAttribute("aria-current", i === index ? "true" : "false");
        });
      }
    }

    function restart() {
      if (timer) clearInterval(timer);
      timer = setInterval(function () { show(index + 1); }, interval);
    }

    if (dots) {
      slides.forEach(function (_, i) {
        var dot = document.createElement("button");
        dot.type = "button";
        dot.className = "swiper-dot";
        dot.setAttribute("aria-label", String(i + 1));
        dot.addEventListener("click", function () { show(i); restart(); });
        dots.appendChild(dot);
      });
    }

    root.addEventListener("pointerdown", function (e) {
      startX = e.clientX;
      deltaX = 0;
      track.style.transition = "none";
    });
    root.addEventListener("pointermove", function (e) {
      if (startX === null) return;
      deltaX = e.clientX - startX;
      track.style.transform = "translateX(calc(" + -index * 100 + "% + " + deltaX + "px))";
    });
    function end() {
      if (startX === null) return;
      startX = null;
      var width = root.clientWidth || 1;
      show(Math.abs(deltaX) > width / 5 ? index + (deltaX < 0 ? 1 : -1) : index);
      restart();
    }
    root.addEventListener("pointerup", end);
    root.addEventListener("pointercancel", end);
    root.addEventListener("pointerleave", end);
    root.addEventListener("mouseenter", function () { if (timer) clearInterval(timer); });
    root.addEventListener("mouseleave", restart);

    show(0, false);
    restart();
    return { show: show, get index() { return index; } };
  }

  global.KestrowSwiper = Swiper;
})(window);
