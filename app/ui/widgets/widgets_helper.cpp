/*
 * Stateless helpers for QML views: layout checks by window width, text escaping, finding open
 * popups, a spinner's step, and turning asset paths or type names into resource URLs. The icon
 * helpers all pass through asset, which finds the file in resources or returns an empty URL, and
 * themedPicture reroutes SVGs to the themed picture provider.
 */
#include "widgets/widgets_helper.h"

#include <QFileInfo>
#include <QTextDocumentFragment>
#include <functional>

#include "core/model/record_mapper.h"
#include "core/shell/asset_images.h"
#include "core/shell/common_utils.h"
#include "core/shell/sizing_information.h"
#include "core/util/readable_file_size.h"

namespace kestrow {
namespace {

// kFullTurn is one turn in radians, rounded; kTickMs is the time between rotation steps.
constexpr double kFullTurn = 6.28;
constexpr double kTickMs = 33;

}  // namespace

bool WidgetsHelper::isMobile(double width) {
  return SizingInformation::forWidth(width).isMobile;
}

bool WidgetsHelper::isDesktop(double width) {
  return SizingInformation::forWidth(width).isDesktop;
}

// '&' goes first so the entities added for '<' and '>' are not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c".
QString WidgetsHelper::escaped(const QString& text) {
  QString out = text;
  return out.replace('&', QStringLiteral("&amp;"))
      .replace('<', QStringLiteral("&lt;"))
      .replace('>', QStringLiteral("&gt;"));
}

QString WidgetsHelper::plainText(const QString& styled) {
  return QTextDocumentFragment::fromHtml(styled).toPlainText();
}

// Checks the QObject children of every item, depth first from root, for popups. A popup counts
// only while it is opened and its frame, the content item's parent, is visible.
QList<QObject*> WidgetsHelper::shownPopups(QQuickItem* root) {
  QList<QObject*> out;
  if (!root) return out;
  // A popup is an object of the item that declares it, not an item: its frame is what lies in the
  // window's overlay, and Qt leaves a closed popup's frame there, hidden.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (auto* child : item->children()) {
      if (!child->inherits("QQuickPopup") || !child->property("opened").toBool()) continue;
      auto* content = child->property("contentItem").value<QQuickItem*>();
      if (content && content->parentItem() && content->parentItem()->isVisible()) out.push_back(child);
    }
    for (auto* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

// True only for menus and tool tips; false for null.
bool WidgetsHelper::passing(QObject* popup) {
  return popup && (popup->inherits("QQuickMenu") || popup->inherits("QQuickToolTip"));
}

double WidgetsHelper::rotationStep(int turnMs) {
  // This also prevents division by zero. With turnMs 990 there are 30 ticks per turn, so each step
  // is about 0.209.
  if (turnMs <= 0) return 0;  // no turn, no rotation
  return kFullTurn / (turnMs / kTickMs);
}

// "assets/img/en/help.png" tries ":/kestrow/img/en/help.svg", then ".png", and returns
// "qrc:/kestrow/img/en/help.svg" when that file exists. An SVG is preferred.
QUrl WidgetsHelper::asset(const QString& assetPath) {
  const QString base = QFileInfo(assetPath).completeBaseName();
  QString folder = QFileInfo(assetPath).path();  // "assets/img" or "assets/img/<language>"
  folder.replace(QStringLiteral("assets/img"), QStringLiteral("img"));
  if (base.isEmpty() || folder.contains(QStringLiteral(".."))) return {};
  for (const char* extension : {".svg", ".png"}) {
    const QString path = QStringLiteral(":/kestrow/") + folder + '/' + base + QLatin1String(extension);
    if (QFileInfo::exists(path)) return QUrl(QStringLiteral("qrc") + path);
  }
  return {};
}

// Non-SVG and empty URLs come back unchanged. An empty colour list becomes "-" so the id keeps its
// slash and draws the drawing's own colours.
QUrl WidgetsHelper::themedPicture(const QString& assetPath, const QString& colors) {
  const QUrl picture = asset(assetPath);
  const QString path = picture.path();  // ":/kestrow/img/..." is read as "/kestrow/img/..."
  const QString prefix = QStringLiteral("/kestrow/");
  if (!path.endsWith(QLatin1String(".svg")) || !path.startsWith(prefix)) return picture;
  return QUrl(QStringLiteral("image://themed/") + (colors.isEmpty() ? QStringLiteral("-") : colors) + '/' +
              path.mid(prefix.size()));
}

// The name is read as a JSON string into a FileType.
QUrl WidgetsHelper::fileTypeIcon(const QString& fileTypeName) {
  return asset(
      QString::fromLatin1(kestrow::fileTypeIcon(fromJson<FileType>(Json(fileTypeName.toStdString())))));
}

// The file type is taken from the name alone.
QUrl WidgetsHelper::fileIcon(const QString& fileName) {
  return asset(QString::fromLatin1(kestrow::fileTypeIcon(CommonUtils::getFileType(fileName.toStdString()))));
}

QUrl WidgetsHelper::deviceTypeIcon(const QString& deviceTypeName) {
  return asset(
      QString::fromLatin1(kestrow::deviceTypeIcon(fromJson<DeviceType>(Json(deviceTypeName.toStdString())))));
}

QString WidgetsHelper::readableFileSize(qint64 bytes) {
  return QString::fromStdString(asReadableFileSize(bytes));
}

QString WidgetsHelper::remainingTime(qint64 bytesPerSecond, qint64 remainingBytes) {
  return QString::fromStdString(getRemainingTime(bytesPerSecond, remainingBytes));
}

}  // namespace kestrow
