// A small QR code encoder (byte mode, error correction level M, versions 1 to 10), drawn as SVG.
// Enough for the page's own address; written for this page, without dependencies.
"use strict";

(function (global) {
  // Per version: [data codewords per block, blocks] groups and EC codewords per block, level M.
  var BLOCKS = [
    null,
    { ec: 10, groups: [[16, 1]] },
    { ec: 16, groups: [[28, 1]] },
    { ec: 26, groups: [[44, 1]] },
    { ec: 18, groups: [[32, 2]] },
    { ec: 24, groups: [[43, 2]] },
    { ec: 16, groups: [[27, 4]] },
    { ec: 18, groups: [[31, 4]] },
    { ec: 22, groups: [[38, 2], [39, 2]] },
    { ec: 22, groups: [[36, 3], [37, 2]] },
    { ec: 26, groups: [[43, 4], [44, 1]] },
  ];
  var ALIGN = [null, [], [6, 18], [6, 22], [6, 26], [6, 30], [6, 34],
    [6, 22, 38], [6, 24, 42], [6, 26, 46], [6, 28, 50]];

  // GF(256) with the polynomial 0x11D.
  var EXP = new Array(512), LOG = new Array(256);
  (function () {
    var x = 1;
    for (var i = 0; i < 255; i++) { EXP[i] = x; LOG[x] = i; x <<= 1; if (x & 0x100) x ^= 0x11d; }
    for (var j = 255; j < 512; j++) EXP[j] = EXP[j - 255];
  })();
  function mul(a, b) { return a && b ? EXP[LOG[a] + LOG[b]] : 0; }

  function generator(degree) {
    var poly = [1];
    for (var i = 0; i < degree; i++) {
      var next = new Array(poly.length + 1).fill(0);
      for (var j = 0; j < poly.length; j++) {
        next[j] ^= poly[j];
        next[j + 1] ^= mul(poly[j], EXP[i]);
      }
      poly = next;
    }
    return poly;
  }

  function remainder(data, degree) {
    var gen = generator(degree), rest = data.concat(new Array(degree).fill(0));
    for (var i = 0; i < data.length; i++) {
      var factor = rest[i];
      if (!factor) continue;
      for (var j = 0; j < gen.length; j++) rest[i + j] ^= mul(gen[j], factor);
    }
    return rest.slice(data.length);
  }

  function utf8(text) {
    var bytes = [], encoded = unescape(encodeURIComponent(text));
    for (var i = 0; i < encoded.length; i++) bytes.push(encoded.charCodeAt(i));
    return bytes;
  }

  function dataCapacity(version) {
    var total = 0;
    BLOCKS[version].groups.forEach(function (g) { total += g[0] * g[1]; });
    return total;
  }

  function codewords(bytes, version) {
    var bits = [], capacity = dataCapacity(version);
    function put(value, length) { for (var i = length - 1; i >= 0; i--) bits.push((value >>> i) & 1); }
    put(4, 4);
    put(bytes.length, version < 10 ? 8 : 16);
    bytes.forEach(function (b) { put(b, 8); });
    put(0, Math.min(4, capacity * 8 - bits.length));
    while (bits.length % 8) bits.push(0);
    var data = [];
    for (var i = 0; i < bits.length; i += 8) {
      var byte = 0;
      for (var k = 0; k < 8; k++) byte = (byte << 1) | bits[i + k];
      data.push(byte);
    }
    for (var pad = 0; data.length < capacity; pad++) data.push(pad % 2 ? 0x11 : 0xec);

    // Split into blocks, add the error correction, and interleave.
    var info = BLOCKS[version], blocks = [], ecs = [], offset = 0;
    info.groups.forEach(function (g) {
      for (var n = 0; n < g[1]; n++) {
        var block = data.slice(offset, offset + g[0]);
        offset += g[0];
        blocks.push(block);
        ecs.push(remainder(block, info.ec));
      }
    });
    var out = [], longest = Math.max.apply(null, blocks.map(function (b) { return b.length; }));
    for (var c = 0; c < longest; c++) blocks.forEach(function (b) { if (c < b.length) out.push(b[c]); });
    for (var e = 0; e < info.ec; e++) ecs.forEach(function (b) { out.push(b[e]); });
    return out;
  }

  function bch(value, poly, shift) {
    var v = value << shift, top = Math.floor(Math.log2(poly));
    while (v && Math.floor(Math.log2(v)) >= top) v ^= poly << (Math.floor(Math.log2(v)) - top);
    return (value << shift) | v;
  }

  var MASKS = [
    function (r, c) { return (r + c) % 2 === 0; },
    function (r) { return r % 2 === 0; },
    function (r, c) { return c % 3 === 0; },
    function (r, c) { return (r + c) % 3 === 0; },
    function (r, c) { return (Math.floor(r / 2) + Math.floor(c / 3)) % 2 === 0; },
    function (r, c) { return ((r * c) % 2) + ((r * c) % 3) === 0; },
    function (r, c) { return (((r * c) % 2) + ((r * c) % 3)) % 2 === 0; },
    function (r, c) { return (((r + c) % 2) + ((r * c) % 3)) % 2 === 0; },
  ];

  function build(version, words, mask) {
    var size = version * 4 + 17, m = [], fixed = [];
    for (var i = 0; i < size; i++) { m.push(new Array(size).fill(false)); fixed.push(new Array(size).fill(false)); }
    function set(r, c, dark) { m[r][c] = dark; fixed[r][c] = true; }

    function finder(r0, c0) {
      for (var r = -1; r <= 7; r++) for (var c = -1; c <= 7; c++) {
        var rr = r0 + r, cc = c0 + c;
        if (rr < 0 || cc < 0 || rr >= size || cc >= size) continue;
        var ring = Math.max(Math.abs(r - 3), Math.abs(c - 3));
        set(rr, cc, ring !== 2 && ring !== 4);
      }
    }
    finder(0, 0); finder(0, size - 7); finder(size - 7, 0);
    for (var t = 8; t < size - 8; t++) { set(6, t, t % 2 === 0); set(t, 6, t % 2 === 0); }
    var centres = ALIGN[version];
    var last = centres.length - 1;
    centres.forEach(function (r, i) {
      centres.forEach(function (c, j) {
        // Not over the three finders.
        if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
        for (var dr = -2; dr <= 2; dr++) for (var dc = -2; dc <= 2; dc++) {
          set(r + dr, c + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
        }
      });
    });

    // Format information (level M is 00), twice; the dark module beside the lower finder.
    var format = bch(mask, 0x537, 10) ^ 0x5412;
    for (var b = 0; b < 15; b++) {
      var bit = ((format >> b) & 1) === 1;
      if (b < 6) set(b, 8, bit); else if (b < 8) set(b + 1, 8, bit); else set(size - 15 + b, 8, bit);
      if (b < 8) set(8, size - b - 1, bit); else if (b < 9) set(8, 15 - b, bit); else set(8, 14 - b, bit);
    }
    set(size - 8, 8, true);
    if (version >= 7) {
      var info = bch(version, 0x1f25, 12);
      for (var v = 0; v < 18; v++) {
        var on = ((info >> v) & 1) === 1, a = Math.floor(v / 3), d = size - 11 + (v % 3);
        set(a, d, on); set(d, a, on);
      }
    }

    // The data, in two-column zigzags from the lower right.
    var index = 0, upward = true;
    for (var col = size - 1; col > 0; col -= 2) {
      if (col === 6) col = 5;
      for (var n = 0; n < size; n++) {
        var row = upward ? size - 1 - n : n;
        for (var k = 0; k < 2; k++) {
          var cc2 = col - k;
          if (fixed[row][cc2]) continue;
          var dark = index < words.length * 8 && ((words[index >> 3] >> (7 - (index & 7))) & 1) === 1;
          index++;
          m[row][cc2] = dark !== MASKS[mask](row, cc2);
        }
      }
      upward = !upward;
    }
    return m;
  }

  function penalty(m) {
    var size = m.length, score = 0, dark = 0, r, c;
    function runs(get) {
      for (var i = 0; i < size; i++) {
        var run = 1;
        for (var j = 1; j <= size; j++) {
          if (j < size && get(i, j) === get(i, j - 1)) { run++; continue; }
          if (run >= 5) score += run - 2;
          run = 1;
        }
      }
    }
    runs(function (i, j) { return m[i][j]; });
    runs(function (i, j) { return m[j][i]; });
    for (r = 0; r < size - 1; r++) for (c = 0; c < size - 1; c++) {
      var v = m[r][c];
      if (v === m[r][c + 1] && v === m[r + 1][c] && v === m[r + 1][c + 1]) score += 3;
    }
    var patterns = ["10111010000", "00001011101"];
    for (r = 0; r < size; r++) {
      var row = "", column = "";
      for (c = 0; c < size; c++) { row += m[r][c] ? "1" : "0"; column += m[c][r] ? "1" : "0"; }
      patterns.forEach(function (p) {
        for (var at = row.indexOf(p); at >= 0; at = row.indexOf(p, at + 1)) score += 40;
        for (var at2 = column.indexOf(p); at2 >= 0; at2 = column.indexOf(p, at2 + 1)) score += 40;
      });
    }
    for (r = 0; r < size; r++) for (c = 0; c < size; c++) if (m[r][c]) dark++;
    score += Math.floor(Math.abs(dark * 20 - size * size * 10) / (size * size)) * 10;
    return score;
  }

  // The module matrix (true = dark) of the text, or null when it is too long for version 10.
  function encode(text) {
    var bytes = utf8(text);
    for (var version = 1; version <= 10; version++) {
      var header = 4 + (version < 10 ? 8 : 16);
      if (header + bytes.length * 8 > dataCapacity(version) * 8) continue;
      var words = codewords(bytes, version), best = null, bestScore = Infinity;
      for (var mask = 0; mask < 8; mask++) {
        var matrix = build(version, words, mask), score = penalty(matrix);
        if (score < bestScore) { best = matrix; bestScore = score; }
      }
      return best;
    }
    return null;
  }

  // An <svg> element of the code, with a quiet zone of four modules, in the current text colour.
  function toSvg(matrix) {
    var ns = "http://www.w3.org/2000/svg", size = matrix.length + 8, path = "";
    for (var r = 0; r < matrix.length; r++) for (var c = 0; c < matrix.length; c++) {
      if (matrix[r][c]) path += "M" + (c + 4) + " " + (r + 4) + "h1v1h-1z";
    }
    var svg = document.createElementNS(ns, "svg");
    svg.setAttribute("viewBox", "0 0 " + size + " " + size);
    svg.setAttribute("shape-rendering", "crispEdges");
    var shape = document.createElementNS(ns, "path");
    shape.setAttribute("d", path);
    shape.setAttribute("fill", "currentColor");
    svg.appendChild(shape);
    return svg;
  }

  global.KestrowQr = { encode: encode, toSvg: toSvg };
})(window);
