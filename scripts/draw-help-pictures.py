#!/usr/bin/env python3
"""Draws the help pictures of the pairing pages into app/resources/img/<language>/.

Each picture shows, in three steps on a phone, what the person does on the other device. Colours are
the roles of the light scheme of app/resources/theme/color_schemes.json; the program swaps them for the
roles of the scheme it shows (AppTheme::pictureColors, ThemedPictureProvider), so one drawing serves
every theme. Colours that
stay the same in every theme (the logo, the camera's view, a QR code) are written apart from the roles.

Run from the repository's root after a change here: python3 scripts/draw-help-pictures.py
"""

import json
import os
import random
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCHEME = json.load(open(os.path.join(ROOT, "app/resources/theme/color_schemes.json")))["light"]

PRIMARY = SCHEME["primary"]
ON_PRIMARY = SCHEME["onPrimary"]
PRIMARY_CONTAINER = SCHEME["primaryContainer"]
ON_PRIMARY_CONTAINER = SCHEME["onPrimaryContainer"]
SCREEN = SCHEME["surfaceContainerLow"]
BAR = SCHEME["surfaceContainerHigh"]
ON_SURFACE = SCHEME["onSurface"]
ON_SURFACE_VARIANT = SCHEME["onSurfaceVariant"]
OUTLINE = SCHEME["outline"]
OUTLINE_VARIANT = SCHEME["outlineVariant"]
# The same in every theme.
LOGO_LIGHT, LOGO_DARK = "#9A9AF0", "#6464C8"
CAMERA = "#26262C"
PAPER, INK = "#FEFEFE", "#000000"

WIDTH, HEIGHT = 660, 282
PANEL = WIDTH / 3
PHONE_W, PHONE_H = 100, 178
PHONE_Y = 8
FONT = "sans-serif"
CODE = "GX7KQ2"

TEXTS = {
    "en": {
        "app": "Kestrow",
        "receive": "Receive",
        "send": "Send",
        "scan_code": "Scan code",
        "password_code": "Password code",
        "send_qr": "Send QR code",
        "send_password": "Send password",
        "enter_code": "Enter the password code",
        "waiting_code": "Waiting for the code...",
        "waiting_scan": "Waiting for scan...",
        "copy": "Copy",
        "device": "Pixel 8",
        "open_other": ["Open Kestrow on", "the other device"],
        "open_sender": ["Open Kestrow on", "the sender's device"],
        "tap_scan": ["Tap \u201cReceive\u201d, then", "\u201cScan code\u201d"],
        "tap_password": ["Tap \u201cReceive\u201d, then", "\u201cPassword code\u201d"],
        "scan_here": ["Scan the QR code", "shown on this screen"],
        "type_here": ["Type the code shown here,", "then tap \u201cReceive\u201d"],
        "menu_password": ["In \u201cSend\u201d, tap \u22ef and", "choose \u201cSend password\u201d"],
        "menu_qr": ["In \u201cSend\u201d, tap \u22ef and", "choose \u201cSend QR code\u201d"],
        "type_shown": ["Type the code it shows", "on this device"],
        "scan_shown": ["Scan the QR code it", "shows with this device"],
    },
    "zh": {
        "app": "Kestrow",
        "receive": "接收",
        "send": "发送",
        "scan_code": "扫码接收",
        "password_code": "口令码接收",
        "send_qr": "二维码发送",
        "send_password": "口令码发送",
        "enter_code": "输入发送方的口令码",
        "waiting_code": "等待接收方输入口令码",
        "waiting_scan": "等待接收方扫码",
        "copy": "复制",
        "device": "Pixel 8",
        "open_other": ["在对方设备上", "打开Kestrow"],
        "open_sender": ["在发送方设备上", "打开Kestrow"],
        "tap_scan": ["点击\u201c接收\u201d，", "再点\u201c扫码接收\u201d"],
        "tap_password": ["点击\u201c接收\u201d，", "再点\u201c口令码接收\u201d"],
        "scan_here": ["扫描本机屏幕上的", "二维码"],
        "type_here": ["输入本机显示的口令码，", "再点\u201c接收\u201d"],
        "menu_password": ["在\u201c发送\u201d页点\u22ef，", "选择\u201c口令码发送\u201d"],
        "menu_qr": ["在\u201c发送\u201d页点\u22ef，", "选择\u201c二维码发送\u201d"],
        "type_shown": ["在本机输入它显示的", "口令码"],
        "scan_shown": ["用本机扫描它显示的", "二维码"],
    },
}


def text(x, y, words, size, fill, weight="normal", anchor="middle"):
    return (f'<text x="{x:.1f}" y="{y:.1f}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'fill="{fill}" text-anchor="{anchor}">{escape(words)}</text>')


def tap(x, y):
    """Where the finger goes: a filled dot in two rings."""
    return (f'<circle cx="{x:.1f}" cy="{y:.1f}" r="10" fill="{PRIMARY}" fill-opacity="0.18"/>'
            f'<circle cx="{x:.1f}" cy="{y:.1f}" r="6.5" fill="none" stroke="{PRIMARY}" stroke-width="1.4"/>'
            f'<circle cx="{x:.1f}" cy="{y:.1f}" r="3" fill="{PRIMARY}"/>')


def logo(x, y, size):
    s = size / 64
    return (f'<g transform="translate({x:.1f} {y:.1f}) scale({s:.4f})">'
            f'<rect x="2" y="2" width="60" height="60" rx="16" fill="url(#logo)"/>'
            f'<path d="M18 40l14-18 14 18" fill="none" stroke="{PAPER}" stroke-width="5" '
            f'stroke-linecap="round" stroke-linejoin="round"/>'
            f'<circle cx="32" cy="45" r="3.5" fill="{PAPER}"/></g>')


def qr(x, y, size, seed):
    """A drawing of a QR code: its three finder squares and modules at random."""
    n = 21
    cell = size / n
    rng = random.Random(seed)
    out = [f'<rect x="{x - cell:.2f}" y="{y - cell:.2f}" width="{size + 2 * cell:.2f}" '
           f'height="{size + 2 * cell:.2f}" fill="{PAPER}"/>']
    finders = [(0, 0), (n - 7, 0), (0, n - 7)]

    def in_finder(c, r):
        return any(fx - 1 <= c <= fx + 7 and fy - 1 <= r <= fy + 7 for fx, fy in finders)

    path = []
    for r in range(n):
        for c in range(n):
            if not in_finder(c, r) and rng.random() < 0.48:
                path.append(f"M{x + c * cell:.2f} {y + r * cell:.2f}h{cell:.2f}v{cell:.2f}h-{cell:.2f}z")
    for fx, fy in finders:
        ox, oy = x + fx * cell, y + fy * cell
        path.append(f"M{ox:.2f} {oy:.2f}h{7 * cell:.2f}v{7 * cell:.2f}h-{7 * cell:.2f}z"
                    f"M{ox + cell:.2f} {oy + cell:.2f}v{5 * cell:.2f}h{5 * cell:.2f}v-{5 * cell:.2f}z"
                    f"M{ox + 2 * cell:.2f} {oy + 2 * cell:.2f}h{3 * cell:.2f}v{3 * cell:.2f}h-{3 * cell:.2f}z")
    out.append(f'<path d="{"".join(path)}" fill="{INK}" fill-rule="evenodd"/>')
    return "".join(out)


class Phone:
    """A phone of the picture's step `index`; its screen's box in sx, sy, sw, sh."""

    def __init__(self, index):
        self.cx = PANEL * index + PANEL / 2
        self.x = self.cx - PHONE_W / 2
        self.sx, self.sy = self.x + 6, PHONE_Y + 14
        self.sw, self.sh = PHONE_W - 12, PHONE_H - 26

    def frame(self, screen=SCREEN):
        return (f'<rect x="{self.x:.1f}" y="{PHONE_Y}" width="{PHONE_W}" height="{PHONE_H}" rx="16" '
                f'fill="{BAR}" stroke="{OUTLINE}" stroke-width="2"/>'
                f'<rect x="{self.cx - 12:.1f}" y="{PHONE_Y + 6}" width="24" height="3" rx="1.5" fill="{OUTLINE}"/>'
                f'<rect x="{self.sx:.1f}" y="{self.sy:.1f}" width="{self.sw:.1f}" height="{self.sh:.1f}" rx="4" '
                f'fill="{screen}"/>')

    def app_bar(self, title, menu=False):
        out = [f'<rect x="{self.sx:.1f}" y="{self.sy:.1f}" width="{self.sw:.1f}" height="20" rx="4" fill="{BAR}"/>',
               text(self.sx + 7, self.sy + 13.5, title, 8, ON_SURFACE, "bold", "start")]
        if menu:
            mx = self.sx + self.sw - 10
            out += [f'<circle cx="{mx - 5 + 5 * i:.1f}" cy="{self.sy + 10:.1f}" r="1.3" fill="{ON_SURFACE}"/>'
                    for i in range(3)]
        return "".join(out)

    def nav(self, words, chosen):
        """The bar of tabs at the foot of the screen."""
        y = self.sy + self.sh - 18
        out = [f'<rect x="{self.sx:.1f}" y="{y:.1f}" width="{self.sw:.1f}" height="18" fill="{BAR}"/>']
        step = self.sw / len(words)
        for i, word in enumerate(words):
            colour = PRIMARY if i == chosen else ON_SURFACE_VARIANT
            x = self.sx + step * i + step / 2
            out.append(f'<circle cx="{x:.1f}" cy="{y + 6:.1f}" r="2.6" fill="{colour}"/>')
            out.append(text(x, y + 15, word, 5.5, colour, "bold" if i == chosen else "normal"))
        return "".join(out)

    def lines(self, y, count, width=None):
        """Grey lines that stand for text the step does not need."""
        width = width or self.sw - 20
        return "".join(f'<rect x="{self.sx + 10:.1f}" y="{y + i * 9:.1f}" width="{width - (i % 2) * 18:.1f}" '
                       f'height="4" rx="2" fill="{OUTLINE_VARIANT}"/>' for i in range(count))

    def button(self, y, words, filled, height=17):
        x, w = self.sx + 8, self.sw - 16
        if filled:
            return (f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{height}" rx="{height / 2}" fill="{PRIMARY}"/>'
                    + text(self.cx, y + height / 2 + 2.6, words, 7, ON_PRIMARY, "bold"))
        return (f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{height}" rx="{height / 2}" fill="none" '
                f'stroke="{OUTLINE}" stroke-width="1"/>' + text(self.cx, y + height / 2 + 2.6, words, 7, PRIMARY))


def open_app(phone, t):
    """The phone's home screen, the program's icon tapped."""
    out = [phone.frame()]
    size, gap = 18, 7
    cols = 3
    left = phone.cx - (cols * size + (cols - 1) * gap) / 2
    for r in range(4):
        for c in range(cols):
            x, y = left + c * (size + gap), phone.sy + 14 + r * (size + 14)
            if (r, c) == (1, 1):
                out.append(logo(x - 3, y - 3, size + 6))
                out.append(text(x + size / 2, y + size + 9, t["app"], 6, ON_SURFACE, "bold"))
                out.append(tap(x + size + 1, y + 1))
            else:
                out.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{size}" height="{size}" rx="5" '
                           f'fill="{OUTLINE_VARIANT}"/>')
    return "".join(out)


def receive_tab(phone, t, option):
    """The receive tab: the device's name and the two other ways to receive, `option` tapped."""
    out = [phone.frame(), phone.app_bar(t["receive"])]
    y = phone.sy + 28
    out.append(f'<circle cx="{phone.cx:.1f}" cy="{y + 14:.1f}" r="13" fill="{PRIMARY_CONTAINER}"/>')
    out.append(f'<rect x="{phone.cx - 6:.1f}" y="{y + 5:.1f}" width="12" height="18" rx="2.5" fill="none" '
               f'stroke="{ON_PRIMARY_CONTAINER}" stroke-width="1.6"/>')
    out.append(text(phone.cx, y + 40, t["device"], 7, ON_SURFACE, "bold"))
    out.append(phone.lines(y + 46, 1, phone.sw - 36).replace(f'x="{phone.sx + 10:.1f}"', f'x="{phone.sx + 18:.1f}"'))
    first = y + 60
    for i, key in enumerate(("scan_code", "password_code")):
        by = first + i * 22
        out.append(phone.button(by, t[key], key == option))
        if key == option:
            out.append(tap(phone.sx + phone.sw - 10, by + 14))
    out.append(phone.nav([t["receive"], t["send"]], 0))
    return "".join(out)


def send_menu(phone, t, item):
    """The send tab with its menu open, `item` tapped."""
    out = [phone.frame(), phone.app_bar(t["send"], menu=True)]
    out.append(phone.lines(phone.sy + 30, 6))
    out.append(phone.nav([t["receive"], t["send"]], 1))
    # The menu, a card over the tab.
    mx, my, mw, mh = phone.sx + 8, phone.sy + 18, phone.sw - 10, 42
    out.append(f'<rect x="{mx:.1f}" y="{my:.1f}" width="{mw:.1f}" height="{mh}" rx="5" fill="{SCREEN}" '
               f'stroke="{OUTLINE}" stroke-width="0.8"/>')
    for i, key in enumerate(("send_qr", "send_password")):
        iy = my + 3 + i * 19
        if key == item:
            out.append(f'<rect x="{mx + 3:.1f}" y="{iy:.1f}" width="{mw - 6:.1f}" height="17" rx="4" '
                       f'fill="{PRIMARY_CONTAINER}"/>')
        colour = ON_PRIMARY_CONTAINER if key == item else ON_SURFACE
        out.append(text(mx + 7, iy + 11.5, t[key], 6.5, colour, "bold" if key == item else "normal", "start"))
        if key == item:
            out.append(tap(mx + mw - 9, iy + 12))
    return "".join(out)


def camera(phone, t):
    """Scanning: the camera's view with the aiming frame round this device's code."""
    out = [phone.frame(CAMERA), phone.app_bar(t["scan_code"])]
    size = 46
    x, y = phone.cx - size / 2, phone.sy + 46
    out.append(qr(x, y, size, 7))
    # The aiming frame's corners.
    m, arm = 10, 12
    left, top, right, bottom = x - m, y - m, x + size + m, y + size + m
    corners = (f"M{left:.1f} {top + arm:.1f}V{top:.1f}H{left + arm:.1f}"
               f"M{right - arm:.1f} {top:.1f}H{right:.1f}V{top + arm:.1f}"
               f"M{right:.1f} {bottom - arm:.1f}V{bottom:.1f}H{right - arm:.1f}"
               f"M{left + arm:.1f} {bottom:.1f}H{left:.1f}V{bottom - arm:.1f}")
    out.append(f'<path d="{corners}" fill="none" stroke="{PAPER}" stroke-width="2.4" stroke-linecap="round"/>')
    out.append(f'<rect x="{left + 4:.1f}" y="{(top + bottom) / 2:.1f}" width="{right - left - 8:.1f}" '
               f'height="1.6" fill="{LOGO_LIGHT}"/>')
    return "".join(out)


def type_code(phone, t):
    """The code typed on the receiving side, receive tapped."""
    out = [phone.frame(), phone.app_bar(t["password_code"])]
    y = phone.sy + 34
    out.append(text(phone.cx, y, t["enter_code"], 6, ON_SURFACE_VARIANT))
    out.append(f'<rect x="{phone.sx + 8:.1f}" y="{y + 8:.1f}" width="{phone.sw - 16:.1f}" height="28" rx="6" '
               f'fill="{BAR}"/>')
    out.append(text(phone.cx, y + 27, CODE, 12.5, ON_SURFACE, "bold"))
    out.append(f'<rect x="{phone.cx + 27:.1f}" y="{y + 14:.1f}" width="1.2" height="16" fill="{PRIMARY}"/>')
    by = y + 52
    out.append(phone.button(by, t["receive"], True))
    out.append(tap(phone.sx + phone.sw - 10, by + 14))
    return "".join(out)


def shown_code(phone, t):
    """The sending side showing its password code."""
    out = [phone.frame(), phone.app_bar(t["send_password"])]
    y = phone.sy + 32
    out.append(f'<rect x="{phone.sx + 6:.1f}" y="{y:.1f}" width="{phone.sw - 12:.1f}" height="74" rx="8" '
               f'fill="{BAR}"/>')
    out.append(text(phone.cx, y + 15, t["waiting_code"], 5.5, ON_SURFACE_VARIANT))
    out.append(text(phone.cx, y + 39, CODE, 14, ON_SURFACE, "bold"))
    out.append(f'<rect x="{phone.cx - 18:.1f}" y="{y + 50:.1f}" width="36" height="15" rx="7.5" '
               f'fill="{PRIMARY_CONTAINER}"/>')
    out.append(text(phone.cx, y + 60, t["copy"], 6.5, ON_PRIMARY_CONTAINER, "bold"))
    out.append(phone.lines(y + 88, 2))
    return "".join(out)


def shown_qr(phone, t):
    """The sending side showing its QR code."""
    out = [phone.frame(), phone.app_bar(t["send_qr"])]
    y = phone.sy + 30
    out.append(f'<rect x="{phone.sx + 6:.1f}" y="{y:.1f}" width="{phone.sw - 12:.1f}" height="84" rx="8" '
               f'fill="{BAR}"/>')
    out.append(text(phone.cx, y + 13, t["waiting_scan"], 5.5, ON_SURFACE_VARIANT))
    out.append(qr(phone.cx - 25, y + 22, 50, 11))
    out.append(phone.lines(y + 98, 2))
    return "".join(out)


def caption(index, number, lines):
    cx = PANEL * index + PANEL / 2
    y = PHONE_Y + PHONE_H + 22
    out = [f'<circle cx="{cx:.1f}" cy="{y:.1f}" r="11" fill="{PRIMARY}"/>',
           text(cx, y + 4.5, str(number), 12, ON_PRIMARY, "bold")]
    for i, line in enumerate(lines):
        out.append(text(cx, y + 32 + i * 19, line, 14, ON_SURFACE))
    return "".join(out)


def arrow(index):
    """The chevron between step `index` and the next."""
    x, y = PANEL * (index + 1), PHONE_Y + PHONE_H / 2
    return (f'<path d="M{x - 5:.1f} {y - 10:.1f}l9 10-9 10" fill="none" stroke="{OUTLINE}" stroke-width="2.4" '
            f'stroke-linecap="round" stroke-linejoin="round"/>')


def picture(steps, t):
    body = []
    for i, (draw, words) in enumerate(steps):
        body.append(draw(Phone(i), t))
        body.append(caption(i, i + 1, t[words]))
        if i < len(steps) - 1:
            body.append(arrow(i))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
            f'viewBox="0 0 {WIDTH} {HEIGHT}">'
            f'<defs><linearGradient id="logo" x1="0" y1="0" x2="1" y2="1">'
            f'<stop offset="0" stop-color="{LOGO_LIGHT}"/><stop offset="1" stop-color="{LOGO_DARK}"/>'
            f'</linearGradient></defs>' + "".join(body) + "</svg>\n")


PICTURES = {
    # Under this device's QR code: the other device scans it.
    "help_receive_scan_code_pc": [(open_app, "open_other"),
                                  (lambda p, t: receive_tab(p, t, "scan_code"), "tap_scan"),
                                  (camera, "scan_here")],
    # Under this device's password code: the other device types it.
    "help_receive_password_code_pc": [(open_app, "open_other"),
                                      (lambda p, t: receive_tab(p, t, "password_code"), "tap_password"),
                                      (type_code, "type_here")],
    # Where this device types a code: the sender shows its own.
    "help_send_password_code_pc": [(open_app, "open_sender"),
                                   (lambda p, t: send_menu(p, t, "send_password"), "menu_password"),
                                   (shown_code, "type_shown")],
    # Where this device scans: the sender shows its QR code.
    "help_send_qr_code": [(open_app, "open_sender"),
                          (lambda p, t: send_menu(p, t, "send_qr"), "menu_qr"),
                          (shown_qr, "scan_shown")],
}


def main():
    for language, t in TEXTS.items():
        folder = os.path.join(ROOT, "app/resources/img", language)
        os.makedirs(folder, exist_ok=True)
        for name, steps in PICTURES.items():
            with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as out:
                out.write(picture(steps, t))


if __name__ == "__main__":
    main()
