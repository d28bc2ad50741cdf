/*
 * Renders a QR code as a Qt Quick painted item. Setting the text encodes it once with libqrencode
 * into a flat, row-by-row matrix of dark and light modules plus its side length, and paint draws
 * that cached matrix scaled to the smaller of the item's width and height, with kQuietModules of
 * margin on each side. Changing the text or the colour schedules a repaint. A text that is empty
 * or fails to encode leaves the side at 0, and paint then draws nothing.
 */
#include "pages/webshare/web_share/qr_code_item.h"

#include <qrencode.h>

#include <QPainter>
#include <cmath>
#include <memory>

namespace kestrow {

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // Modules are drawn as pixel-aligned rectangles, so smoothing would only soften their edges.
  setAntialiasing(false);
}

std::vector<bool> QrCodeItem::encode(const QByteArray& text, int& size) {
  size = 0;
  if (text.isEmpty()) return {};
  // Version 0 lets libqrencode pick the smallest symbol that fits at level M, and the unique_ptr
  // frees the symbol on every return path.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) return {};
  size = code->width;
  std::vector<bool> modules(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  // Bit 0 of each libqrencode byte is the dark flag; the other bits are ignored.
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i] = (code->data[i] & 1) != 0;
  return modules;
}

void QrCodeItem::setText(const QString& text) {
  if (text == _text) return;
  _text = text;
  _modules = encode(text.toUtf8(), _size);
  emit textChanged();
  update();
}

void QrCodeItem::setColor(const QColor& color) {
  if (color == _color) return;
  _color = color;
  emit colorChanged();
  update();
}

void QrCodeItem::paint(QPainter* painter) {
  if (_size == 0) return;
  const double side = std::min(width(), height());
  // Example: a 25-module code on a 330-pixel side gives 330 / (25 + 2 * 4) = 10 pixels per module.
  const double module = side / (_size + 2 * kQuietModules);
  // Dark modules on a light square, the quiet zone included, whatever the page behind: many scanners
  // read no inverted code, and none reads one without its light margin.
  painter->setPen(Qt::NoPen);
  painter->fillRect(QRectF(0, 0, std::floor(side), std::floor(side)), Qt::white);
  // A light colour would give too little contrast against the white square, so black is drawn
  // instead.
  painter->setBrush(_color.lightnessF() < 0.5 ? _color : QColor(Qt::black));
  for (int row = 0; row < _size; ++row) {
    for (int col = 0; col < _size; ++col) {
      if (!_modules[static_cast<std::size_t>(row * _size + col)]) continue;
      // Edges on whole pixels, so neighbouring modules meet without seams.
      const double x0 = std::floor((col + kQuietModules) * module),
                   y0 = std::floor((row + kQuietModules) * module);
      const double x1 = std::floor((col + kQuietModules + 1) * module),
                   y1 = std::floor((row + kQuietModules + 1) * module);
      painter->drawRect(QRectF(x0, y0, x1 - x0, y1 - y0));
    }
  }
}

}  // namespace kestrow
