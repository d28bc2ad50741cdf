#include "content_drop_handler.h"

#include <QMimeData>
#include <QUrl>

#include "file_bookmark.h"
#include "pending_items.h"

namespace kestrow {

bool ContentDropHandler::perform(const QMimeData& mime) {
  const auto urls = mime.hasUrls() ? mime.urls() : QList<QUrl>{};

  bool readFiles = false;
  ByteList bookmarks;
  for (const auto& url : urls) {
    if (!url.isLocalFile()) continue;
    readFiles = true;
    if (auto bookmark = createBookmarkForFile(url.toLocalFile().toStdString())) {
      bookmarks.push_back(std::move(*bookmark));
    }
  }
  if (readFiles) {
    // One write, also when no bookmark could be made: every dropped file is one change.
    _defaults.update<ByteList>(PendingItems::files(), [&](ByteList& list) {
      list.insert(list.end(), bookmarks.begin(), bookmarks.end());
    });
  }

  // A file manager puts the same files as plain text beside the URLs: the URLs stand for both.
  TextList texts;
  for (const auto& url : urls) {
    if (url.isValid()) texts.push_back(url.toString(QUrl::FullyEncoded).toStdString());
  }
  if (urls.isEmpty() && mime.hasText() && !mime.text().isEmpty()) texts.push_back(mime.text().toStdString());
  if (!texts.empty()) {
    _defaults.update<TextList>(PendingItems::strings(),
                               [&](TextList& list) { list.insert(list.end(), texts.begin(), texts.end()); });
  }
  return readFiles || !texts.empty();
}

}  // namespace kestrow
