#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "app_qml.h"
#include "support/temp_dir.h"
#include "widgets/memory_pictures.h"
#include "widgets/thumbnail_provider.h"

namespace kestrow {
namespace {

using testing::TempDir;

// Writes a solid RGB32 picture of `size` as PNG and returns its path as a QString; a failed save
// fails the calling test without stopping it.
QString saveImage(const std::filesystem::path& path, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const auto file = QString::fromStdString(path.string());
  EXPECT_TRUE(image.save(file, "PNG"));
  return file;
}

TEST(Thumbnails, decoded_size_covers_the_request_and_never_exceeds_the_file_or_the_cap) {
  TempDir dir;
  const auto wide = saveImage(dir / "wide.png", {2000, 1000});
  const auto small = saveImage(dir / "small.png", {10, 10});
  struct Case {
    QString path;
    QSize requested;
    QSize decoded;
  };
  // Traced on the 2000x1000 file: 64x64 gives 128x64, so the height reaches the request and the
  // width follows the 2:1 ratio. 54x0 takes the width alone and gives 54x27. An empty request uses
  // the default width. 5000x5000 stops at the file's own 2000x1000. 1500x0 is held to a 1024x512
  // cap. The 10x10 file is never enlarged.
  for (const auto& c :
       {Case{wide, {64, 64}, {128, 64}}, Case{wide, {54, 0}, {54, 27}},
        Case{wide, {}, {ThumbnailProvider::kDefaultWidth, 32}}, Case{wide, {5000, 5000}, {2000, 1000}},
        Case{wide, {1500, 0}, {1024, 512}}, Case{small, {64, 64}, {10, 10}}}) {
    QString error;
    // The error text goes into the failure message, so a failed decode shows its reason.
    const auto image = ThumbnailProvider::decode(c.path, c.requested, &error);
    EXPECT_EQ(image.size(), c.decoded)
        << c.requested.width() << "x" << c.requested.height() << error.toStdString();
  }
}

TEST(Thumbnails, bytes_that_do_not_decode_fail_cleanly_with_a_reason) {
  TempDir dir;
  testing::writeFile(dir / "garbage.png", std::string(4096, '\x5a'));
  // A real header with its pixel data cut off.
  const auto whole = saveImage(dir / "whole.png", {300, 300});
  std::string bytes = testing::readFile(dir / "whole.png");
  testing::writeFile(dir / "cut.png", bytes.substr(0, 60));
  testing::writeFile(dir / "empty.jpg", "");
  // "missing.png" is never written, so that case covers a file that does not exist.
  for (const char* name : {"garbage.png", "cut.png", "empty.jpg", "missing.png"}) {
    QString error;
    const auto image =
        ThumbnailProvider::decode(QString::fromStdString((dir / name).string()), {64, 64}, &error);
    EXPECT_TRUE(image.isNull()) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
  }
  // The id percent-decodes to a relative path, and that is refused with an empty string.
  EXPECT_EQ(ThumbnailProvider::pathFromId("relative%2Fpath.png"), QString());
}

QByteArray pngBytes(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkMagenta);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  EXPECT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
  return bytes;
}

// Copies each byte of the QByteArray into the vector that `SharedBytes` holds.
SharedBytes shared(const QByteArray& bytes) {
  return SharedBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(Thumbnails, a_picture_held_in_memory_decodes_as_a_file_does_and_is_named_while_it_lives) {
  const auto picture = shared(pngBytes({2000, 1000}));
  const QString source = ThumbnailProvider::source(picture);
  ASSERT_TRUE(source.startsWith("image://thumbnail/memory/")) << source.toStdString();
  // Its copies (a selection's next state) keep the name; the same bytes held apart get one of their own.
  const SharedBytes copy = picture;
  EXPECT_EQ(ThumbnailProvider::source(copy), source);
  const auto twin = shared(pngBytes({2000, 1000}));
  EXPECT_NE(ThumbnailProvider::source(twin), source);
  // Default-constructed `SharedBytes` holds nothing and gets no source at all.
  EXPECT_EQ(ThumbnailProvider::source(SharedBytes()), QString());

  // The last '/'-separated segment of the source is the number the registry is keyed by.
  const QString number = source.section('/', -1);
  const auto found = MemoryPictures::find(number);
  ASSERT_TRUE(found);
  QString error;
  // The held 2000x1000 picture decodes to the same 128x64 as the file of that size.
  EXPECT_EQ(ThumbnailProvider::decode(*found, {64, 64}, &error).size(), QSize(128, 64))
      << error.toStdString();
  // Damaged bytes are no picture, with a reason.
  const auto cut = shared(pngBytes({300, 300}).left(60));
  EXPECT_TRUE(ThumbnailProvider::decode(cut, {64, 64}, &error).isNull());
  EXPECT_FALSE(error.isEmpty());
}

TEST(Thumbnails, a_picture_dropped_by_its_owners_is_not_kept_by_its_name) {
  QString number;
  {
    const auto picture = shared(pngBytes({20, 20}));
    number = ThumbnailProvider::source(picture).section('/', -1);
    EXPECT_TRUE(MemoryPictures::find(number));
  }
  // Once the block ends, the only owner of the bytes is gone, so the number no longer finds them;
  // a name that is not a number finds nothing either.
  EXPECT_FALSE(MemoryPictures::find(number));
  EXPECT_FALSE(MemoryPictures::find("not a number"));
}

// The real widget in a window, over the provider the app registers.
class FileThumbnailTest : public ::testing::Test {
 protected:
  QQuickItem* show(const QString& path, const QString& fileType) {
    QQmlComponent component(&appQml().engine);
    // The component is built from inline source, and the qrc URL serves as its base.
    component.setData("import QtQuick\nimport Kestrow\nFileThumbnail {}", QUrl("qrc:/thumbnail_test.qml"));
    item.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"path", path}, {"fileType", fileType}, {"size", 40}})));
    EXPECT_NE(item, nullptr) << component.errorString().toStdString();
    item->setParentItem(window.contentItem());
    return item.get();
  }
  // Finds a descendant of the current item by object name; null when it has none.
  QQuickItem* child(const char* name) { return item->findChild<QQuickItem*>(name); }
  // Waits until the picture has loaded or failed.
  void settle() {
    auto* picture = child("thumbnailPicture");
    ASSERT_TRUE(QTest::qWaitFor(
        [picture] {
          // QtQuick Image status 2 is Loading, so both Ready and Error end the wait; qWaitFor
          // keeps processing events for up to 5000 ms.
          return picture->property("status").toInt() != 2; /* Loading */
        },
        5000));
  }

  TempDir dir;
  QQuickWindow window;
  std::unique_ptr<QQuickItem> item;
};

TEST_F(FileThumbnailTest, an_image_file_shows_itself_decoded_small_whatever_its_name) {
  // Space, '%', '#', '?' and a non-ASCII letter all carry meaning in a URL, so the path must reach
  // the image provider intact despite them.
  const auto path = saveImage(dir / "holiday 100% #1?ü.png", {800, 400});
  show(path, "image");
  settle();
  EXPECT_TRUE(item->property("showsPicture").toBool());
  EXPECT_FALSE(child("thumbnailIcon")->isVisible());
  auto* picture = child("thumbnailPicture");
  // The 800x400 file decodes to 64x32.
  EXPECT_EQ(picture->property("implicitWidth").toInt(), 64) << "decoded 64 wide, not at the file's 800";
  EXPECT_EQ(picture->property("implicitHeight").toInt(), 32);
}

TEST_F(FileThumbnailTest, undecodable_bytes_and_other_types_show_the_type_icon_without_a_warning) {
  testing::writeFile(dir / "broken.png", "not an image at all");
  // Cleared first, so only warnings raised by these cases fail the final check.
  appQml().warnings.clear();
  struct Case {
    std::string file;
    const char* type;
  };
  for (const auto& c :
       {Case{"broken.png", "image"}, Case{"missing.png", "image"}, Case{"broken.png", "pdf"}}) {
    show(QString::fromStdString((dir / c.file).string()), c.type);
    settle();
    EXPECT_FALSE(item->property("showsPicture").toBool()) << c.file << " " << c.type;
    EXPECT_TRUE(child("thumbnailIcon")->isVisible()) << c.file << " " << c.type;
    EXPECT_FALSE(child("thumbnailIcon")->property("source").toUrl().isEmpty());
  }
  // A file named as a picture that is none is an everyday file, not a fault of the screen.
  EXPECT_TRUE(appQml().warnings.isEmpty()) << appQml().warningText();
}

TEST_F(FileThumbnailTest, a_pasted_picture_shows_itself_and_damaged_bytes_show_the_type_icon) {
  const auto picture = shared(pngBytes({90, 60}));
  const auto damaged = shared(QByteArray(5000, 'x'));
  appQml().warnings.clear();
  // Each pass replaces `item`, which destroys the previous thumbnail before the next is built.
  for (const auto& [bytes, shows] : {std::pair{picture, true}, std::pair{damaged, false}}) {
    QQmlComponent component(&appQml().engine);
    component.setData("import QtQuick\nimport Kestrow\nItemThumbnail { width: 44; height: 44 }",
                      QUrl("qrc:/item_thumbnail_test.qml"));
    item.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"thumbnail", ThumbnailProvider::source(bytes)}, {"icon", "qrc:/kestrow/img/ic_type_pic.svg"}})));
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    item->setParentItem(window.contentItem());
    settle();
    EXPECT_EQ(child("thumbnailPicture")->isVisible(), shows);
    EXPECT_EQ(child("thumbnailIcon")->isVisible(), !shows);
  }
  EXPECT_TRUE(appQml().warnings.isEmpty()) << appQml().warningText();
}

}  // namespace
}  // namespace kestrow
