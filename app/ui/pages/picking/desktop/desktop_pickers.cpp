/*
 * Implements the picking flow's file dialog and clipboard ports on the desktop. Each request
 * arrives on the core loop and is moved to the GUI thread through guiExecutor. Its answer is
 * posted back to the core loop, so the done callbacks run there. Dialogs open without blocking and
 * delete themselves on close. _lastFolder, used only on the GUI thread, carries the last accepted
 * directory to the next dialog. Clipboard content prefers local files and text, then encoded image
 * bytes.
 */
#include "pages/picking/desktop/desktop_pickers.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include "bridge/gui_executor.h"
#include "core/runtime/core_loop.h"

namespace kestrow {
namespace {

// Copies the Qt buffer into a new byte vector handed to SharedBytes.
SharedBytes toBytes(const QByteArray& data) {
  return SharedBytes(std::vector<std::uint8_t>(data.begin(), data.end()));
}

}  // namespace

void DesktopPickers::openFiles(Filter filter, std::function<void(FileDialogAnswer)> done) {
  openDialog(false, filter, std::move(done));
}

void DesktopPickers::pickDirectory(std::function<void(FileDialogAnswer)> done) {
  openDialog(true, Filter::any, std::move(done));
}

void DesktopPickers::openDialog(bool folder, Filter filter, std::function<void(FileDialogAnswer)> done) {
  guiExecutor()([this, folder, filter, done = std::move(done)]() mutable {
    // The first dialog starts in the user's home folder.
    if (_lastFolder.isEmpty()) _lastFolder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // Not modal to the event loop: the window keeps drawing while the dialog is open.
    auto* dialog = new QFileDialog(nullptr, QString(), _lastFolder);
    // The dialog frees itself when it closes, so nothing else owns it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    if (folder) dialog->setOption(QFileDialog::ShowDirsOnly);
    if (filter == Filter::images)
      dialog->setMimeTypeFilters(
          {"image/jpeg", "image/png", "image/gif", "image/bmp", "image/webp", "image/heic"});
    if (filter == Filter::videos)
      dialog->setNameFilter(QStringLiteral("Videos (*.mp4 *.mov *.mkv *.avi *.webm *.m4v)"));
    // The callback sits behind a shared_ptr so the finished handler and the posted answer share
    // one callback instead of copying it.
    auto answer = std::make_shared<std::function<void(FileDialogAnswer)>>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [this, dialog, answer, &loop = _loop](int result) {
                       FileDialogAnswer out;
                       // A cancelled dialog answers with no paths and leaves the start folder
                       // unchanged.
                       if (result == QDialog::Accepted) {
                         for (const auto& file : dialog->selectedFiles())
                           out.paths.push_back(file.toStdString());
                         _lastFolder = dialog->directory().absolutePath();
                       }
                       loop.post([answer, out = std::move(out)]() mutable { (*answer)(std::move(out)); });
                     });
    // open() returns at once; the answer comes later through finished.
    dialog->open();
  });
}

void DesktopPickers::read(std::function<void(ClipboardContent)> done) {
  guiExecutor()([&loop = _loop, done = std::move(done)]() mutable {
    // readClipboard runs here on the GUI thread while the lambda is built; only the content
    // travels to the core loop.
    loop.post([done = std::move(done), content = readClipboard()]() mutable { done(std::move(content)); });
  });
}

ClipboardContent DesktopPickers::readClipboard() {
  ClipboardContent content;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // Without clipboard data the content stays empty.
  if (!mime) return content;
  for (const auto& url : mime->urls()) {
    if (url.isLocalFile()) content.filePaths.push_back(url.toLocalFile().toStdString());
  }
  if (mime->hasText()) content.text = mime->text().toStdString();
  // Files or text win: an image is looked for only when neither is present.
  if (!content.filePaths.empty() || content.text) return content;
  // The image's own encoded bytes when the clipboard offers one of the types a paste names; else the
  // picture encoded as PNG.
  for (const char* type : {"image/png", "image/jpeg", "image/gif", "image/bmp"}) {
    if (mime->hasFormat(type)) {
      const QByteArray data = mime->data(type);
      // An empty payload for an offered type falls through to the next type.
      if (!data.isEmpty()) {
        content.image = toBytes(data);
        return content;
      }
    }
  }
  // Otherwise the picture is encoded as PNG; a null image or a failed encoding leaves no image.
  if (mime->hasImage()) {
    const auto image = qvariant_cast<QImage>(mime->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
      content.image = toBytes(png);
  }
  return content;
}

}  // namespace kestrow
