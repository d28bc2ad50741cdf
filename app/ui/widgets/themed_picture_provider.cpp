#include "widgets/themed_picture_provider.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cctype>
#include <climits>

namespace kestrow {

QImage ThemedPictureProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  const auto slash = id.indexOf('/');
  // The first slash separates the parts, so "595992C2C1FF-FFFFFF2A2A60/img/en/x.svg" gives colours
  // "595992C2C1FF-FFFFFF2A2A60" and picture "img/en/x.svg". A colour part of "-" parses to no
  // pairs.
  QImage image = slash < 0 ? QImage() : draw(id.mid(slash + 1), parseColors(id.left(slash)), requestedSize);
  if (size) *size = image.size();
  return image;
}

QHash<QRgb, QRgb> ThemedPictureProvider::parseColors(const QString& colors) {
  QHash<QRgb, QRgb> out;
  for (const auto& pair : colors.split('-', Qt::SkipEmptyParts)) {
    bool drawnOk = false, shownOk = false;
    const uint drawn = pair.left(6).toUInt(&drawnOk, 16);
    const uint shown = pair.mid(6).toUInt(&shownOk, 16);
    // Only exactly twelve hex characters count: "595992C2C1FF" maps 0x595992 to 0xC2C1FF. If the
    // same drawn colour appears again, the later pair replaces the earlier one.
    if (pair.size() == 12 && drawnOk && shownOk) out.insert(drawn & 0xFFFFFF, shown & 0xFFFFFF);
  }
  return out;
}

QByteArray ThemedPictureProvider::recolored(const QByteArray& svg, const QHash<QRgb, QRgb>& colors) {
  if (colors.isEmpty()) return svg;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  QByteArray out;
  out.reserve(svg.size());
  for (qsizetype at = 0; at < svg.size();) {
    // A colour is '#' plus exactly six hex digits with no seventh, so "#FFF" and "#11223344" pass
    // through unchanged. One left-to-right pass never rereads what it wrote.
    const bool colour = svg[at] == '#' && at + 7 <= svg.size() &&
                        std::all_of(svg.begin() + at + 1, svg.begin() + at + 7, hex) &&
                        (at + 7 == svg.size() || !hex(svg[at + 7]));
    if (!colour) {
      out += svg[at++];
      continue;
    }
    // Upper and lower case give the same key. The output is padded: 0x00FF00 prints "ff00", which
    // becomes "#00FF00".
    const QRgb drawn = svg.mid(at + 1, 6).toUInt(nullptr, 16);
    const auto shown = colors.constFind(drawn);
    out += shown == colors.cend()
               ? svg.mid(at, 7)
               : QByteArray("#") + QByteArray::number(*shown, 16).rightJustified(6, '0').toUpper();
    at += 7;
  }
  return out;
}

QImage ThemedPictureProvider::draw(const QString& picture, const QHash<QRgb, QRgb>& colors, QSize requested) {
  // Only the program's own drawings: nothing a name could lead outside them to.
  if (!picture.startsWith(QLatin1String("img/")) || !picture.endsWith(QLatin1String(".svg")) ||
      picture.contains(QLatin1String("..")))
    return {};
  QFile file(QStringLiteral(":/kestrow/") + picture);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QSvgRenderer renderer(recolored(file.readAll(), colors));
  if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return {};

  QSize size = renderer.defaultSize();
  // For a default size of 100x50 and a request of 0x200, the box is INT_MAX x 200, so the size
  // becomes 400x200.
  if (requested.width() > 0 || requested.height() > 0) {
    // A missing side follows the drawing's proportions.
    const QSize box(requested.width() > 0 ? requested.width() : INT_MAX,
                    requested.height() > 0 ? requested.height() : INT_MAX);
    size = size.scaled(box, Qt::KeepAspectRatio);
  }
  // This only shrinks: 4800x1200 becomes 2400x600, while 100x50 stays as it is. The 1x1 floor
  // keeps a rounded-away side from giving a null image.
  size = size.boundedTo(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio)).expandedTo(QSize(1, 1));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new ARGB image holds undefined pixels, so it is cleared before painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return image;
}

}  // namespace kestrow
