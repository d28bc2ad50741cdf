/*
 * Checks that ContentDropHandler::perform reads a drop into a GroupDefaults store under the
 * PendingItems keys. A local file that still exists becomes one bookmark in the files list, and
 * the text form that comes with it is queued as a text. Web links and plain text become texts, and
 * a drop with nothing readable queues nothing and returns false. Each case starts from a store
 * that already holds "earlier", so the test also shows that new texts are appended after what was
 * queued, not written over it.
 */
#include "content_drop_handler.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "file_bookmark.h"
#include "pending_items.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::TempDir;

TEST(ContentDropHandler, drops_queue_file_bookmarks_and_texts_as_the_drop_view_did) {
  TempDir dir;
  testing::writeFile(dir / "photo.png", "png");
  const auto fileUrl = QUrl::fromLocalFile(QString::fromStdString((dir / "photo.png").string()));
  const auto missingUrl = QUrl::fromLocalFile(QString::fromStdString((dir / "gone.png").string()));

  // One drop: fill builds its mime data, answer is what perform must return, and files and texts
  // are what must be queued after it.
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    bool answer;
    std::size_t files;  // bookmarks queued
    TextList texts;     // texts queued
  };
  const std::vector<Case> cases = {
      {"a file (its text form comes along as the file manager sends it)",
       [&](QMimeData& m) {
         m.setUrls({fileUrl});
         m.setText(fileUrl.toString());
       },
       true,
       1,
       {fileUrl.toString(QUrl::FullyEncoded).toStdString()}},
      {"a web link",
       [](QMimeData& m) { m.setUrls({QUrl("https://example.com/a?b=c d")}); },
       true,
       0,
       {"https://example.com/a?b=c%20d"}},
      {"plain text", [](QMimeData& m) { m.setText("hello 你好"); }, true, 0, {"hello 你好"}},
      {"a file gone before the drop: only its address",
       [&](QMimeData& m) { m.setUrls({missingUrl}); },
       true,
       0,
       {missingUrl.toString(QUrl::FullyEncoded).toStdString()}},
      {"nothing readable", [](QMimeData& m) { m.setData("image/png", "bytes"); }, false, 0, {}},
      {"nothing at all", [](QMimeData&) {}, false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir store;
    // Each case gets a fresh store folder, so nothing queued by one case can show up in the next.
    GroupDefaults defaults(store.path(), PendingItems::suite);
    defaults.write(PendingItems::strings(), {"earlier"});
    QMimeData mime;
    c.fill(mime);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ContentDropHandler(defaults).perform(mime), c.answer);
    ::testing::internal::GetCapturedStdout();

    const auto files = defaults.read(PendingItems::files());
    ASSERT_EQ(files.size(), c.files);
    if (c.files == 1) {
      // The queued bookmark must resolve to the canonical path of the dropped file, not just to
      // any readable path.
      EXPECT_EQ(SecurityScopedResourceManager::shared().startAccessing(files[0]),
                std::filesystem::canonical(dir / "photo.png").string());
    }
    TextList expected{"earlier"};
    expected.insert(expected.end(), c.texts.begin(), c.texts.end());
    EXPECT_EQ(defaults.read(PendingItems::strings()), expected);
  }
  // dragEntered is called without a handler instance and must offer a copy for any drag.
  EXPECT_EQ(ContentDropHandler::dragEntered(), Qt::CopyAction);
}

}  // namespace
}  // namespace kestrow
