#pragma once

#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

namespace kestrow {

// "image://themed/<colours>/<picture>": one of the program's drawings ("img/en/help_send_qr_code.svg"
// under qrc:/kestrow/) in the colours of the theme shown, drawn at the size the view asks for. The
// drawings are made in the roles of the light scheme; <colours> names, for each role, its colour there
// and in the scheme shown (AppTheme::pictureColors). A name that is no drawing of the program is
// answered with an empty picture. Drawn where the view asks, as Qt draws the program's other SVG
// pictures: a drawing takes a few milliseconds, and no thread of its own can outlive the program.
class ThemedPictureProvider final : public QQuickImageProvider {
 public:
  static constexpr const char* kId = "themed";
  // No picture is drawn larger than this on either side, whatever the view asks.
  static constexpr int kMaxSide = 2400;

  ThemedPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  // "595992C2C1FF-FFFFFF2A2A60": each pair the colour drawn and the colour shown, in hexadecimal;
  // pairs that cannot be read are passed over.
  static QHash<QRgb, QRgb> parseColors(const QString& colors);
  // The drawing's text with every colour of `colors` swapped at once (a colour swapped for another
  // that is swapped too is not swapped twice).
  static QByteArray recolored(const QByteArray& svg, const QHash<QRgb, QRgb>& colors);
  // The drawing at `picture` (below qrc:/kestrow/) in `colors`, fitted into `requested` with its
  // proportions (its own size when none is asked); null when there is no such drawing.
  static QImage draw(const QString& picture, const QHash<QRgb, QRgb>& colors, QSize requested);
};

}  // namespace kestrow
