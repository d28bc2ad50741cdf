#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <vector>

namespace kestrow {

// A QR code of `text` drawn with libqrencode's modules: square, unrounded, dark modules (`color`, or
// black when `color` is light) on a white square that fills the item with a quiet zone of four
// modules, in every theme.
class QrCodeItem : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(int modules READ modules NOTIFY textChanged)

 public:
  explicit QrCodeItem(QQuickItem* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  QColor color() const { return _color; }
  void setColor(const QColor& color);
  // Modules per side; 0 when the text could not be encoded.
  int modules() const { return _size; }

  void paint(QPainter* painter) override;

  static constexpr int kQuietModules = 4;

  // The module matrix (row by row, true = dark) of the text at level M; empty on failure.
  static std::vector<bool> encode(const QByteArray& text, int& size);

 signals:
  void textChanged();
  void colorChanged();

 private:
  QString _text;
  QColor _color = Qt::black;
  std::vector<bool> _modules;
  int _size = 0;
};

}  // namespace kestrow
