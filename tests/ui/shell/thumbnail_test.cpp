#include <gtest/gtest.h>

#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "app_qml.h"
#include "support/temp_dir.h"
#include "widgets/thumbnail_provider.h"

namespace kestrow {
namespace {

using testing::TempDir;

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
  for (const auto& c :
       {Case{wide, {64, 64}, {128, 64}}, Case{wide, {54, 0}, {54, 27}},
        Case{wide, {}, {ThumbnailProvider::kDefaultWidth, 32}}, Case{wide, {5000, 5000}, {2000, 1000}},
        Case{wide, {1500, 0}, {1024, 512}}, Case{small, {64, 64}, {10, 10}}}) {
    QString error;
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
  for (const char* name : {"garbage.png", "cut.png", "empty.jpg", "missing.png"}) {
    QString error;
    const auto image =
        ThumbnailProvider::decode(QString::fromStdString((dir / name).string()), {64, 64}, &error);
    EXPECT_TRUE(image.isNull()) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
  }
  EXPECT_EQ(ThumbnailProvider::pathFromId("relative%2Fpath.png"), QString());
}

// The real widget in a window, over the provider the app registers.
class FileThumbnailTest : public ::testing::Test {
 protected:
  QQuickItem* show(const QString& path, const QString& fileType) {
    QQmlComponent component(&appQml().engine);
    component.setData("import QtQuick\nimport Kestrow\nFileThumbnail {}", QUrl("qrc:/thumbnail_test.qml"));
    item.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"path", path}, {"fileType", fileType}, {"size", 40}})));
    EXPECT_NE(item, nullptr) << component.errorString().toStdString();
    item->setParentItem(window.contentItem());
    return item.get();
  }
  QQuickItem* child(const char* name) { return item->findChild<QQuickItem*>(name); }
  // Waits until the picture has loaded or failed.
  void settle() {
    auto* picture = child("thumbnailPicture");
    ASSERT_TRUE(QTest::qWaitFor(
        [picture] {
          return picture->property("status").toInt() != 2; /* Loading */
        },
        5000));
  }

  TempDir dir;
  QQuickWindow window;
  std::unique_ptr<QQuickItem> item;
};

TEST_F(FileThumbnailTest, an_image_file_shows_itself_decoded_small_whatever_its_name) {
  const auto path = saveImage(dir / "holiday 100% #1?ü.png", {800, 400});
  show(path, "image");
  settle();
  EXPECT_TRUE(item->property("showsPicture").toBool());
  EXPECT_FALSE(child("thumbnailIcon")->isVisible());
  auto* picture = child("thumbnailPicture");
  EXPECT_EQ(picture->property("implicitWidth").toInt(), 64) << "decoded 64 wide, not at the file's 800";
  EXPECT_EQ(picture->property("implicitHeight").toInt(), 32);
}

TEST_F(FileThumbnailTest, undecodable_bytes_and_other_types_show_the_type_icon_without_a_warning) {
  testing::writeFile(dir / "broken.png", "not an image at all");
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

}  // namespace
}  // namespace kestrow
