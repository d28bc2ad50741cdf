#include "i18n/tr.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <thread>

#include "core/i18n/locale_settings.h"
#include "core/runtime/build_info.h"

namespace kestrow {
namespace {

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "kestrow_tests_ui_i18n";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

// One engine, one Tr and one view for the whole binary: the QML singleton is registered process-wide.
class TrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    application();
    const auto dir = std::filesystem::path(kestrow::builtResourcesDir()) / "i18n";
    settings =
        new LocaleSettings(LocaleSettings::loadTables(dir), [] { return std::vector<PlatformLocale>{}; });
    settings->initI18n();
    engine = new QQmlEngine;
    tr = new Tr(*settings);
    tr->attach(*engine);
    QQmlComponent component(engine);
    component.setData(R"(
      import QtQuick
      import Kestrow
      Item {
        property string cancel: Tr.t("general.cancel")
        property string files: Tr.t("sendTab.selection.files", {count: 3})
        property string offer: Tr.t("receivePage.subTitle", {count: 1})
        property string viaQsTr: qsTr("general.cancel")
        property string pluralViaQsTr: qsTr("receivePage.subTitle", "", 2)
        property string qtOwn: qsTr("Not one of ours")
        property string images: "img/" + Tr.imageLanguage + "/splash_bg_pc.png"
        property string path: Tr.isolated("/home/me")
        property string size: Tr.t("progressPage.total.size", {curr: "1 KB", n: "2 KB"})
        property string english: Tr.t("find_device_help.ensure_same_wifi")
        property string englishWithValue: Tr.t("pairing_confirm.second_device", {ip: "10.0.0.66"})
        property string englishPlural: Tr.t("pairing_confirm.files", {count: 2})
        property string englishViaQsTr: qsTr("find_device_help.ensure_same_wifi")
        property string englishLine: Tr.line(Tr.t("find_device_help.not_installed") + "<a href='share'>"
                                             + Tr.t("find_device_help.share_link") + "</a>")
        property string spacedLine: Tr.line(Tr.t("find_device_help.title") + " <a href='help'>"
                                            + Tr.t("find_device_help.help_link") + "</a>")
        property string mixedLine: Tr.line(Tr.t("general.cancel") + "<b>" + Tr.t("find_device_help.share_link")
                                           + "</b>")
        LayoutMirroring.enabled: Tr.rightToLeft
        LayoutMirroring.childrenInherit: true
        property bool childMirrored: child.LayoutMirroring.enabled
        Item { id: child }
      })",
                      QUrl());
    view = component.create();
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
  }
  static void TearDownTestSuite() {
    delete view;
    delete engine;
    delete tr;
    delete settings;
  }
  void TearDown() override { settings->setLocale(AppLocale::en); }

  static QString shown(const char* property) { return view->property(property).toString(); }

  static inline LocaleSettings* settings = nullptr;
  static inline QQmlEngine* engine = nullptr;
  static inline Tr* tr = nullptr;
  static inline QObject* view = nullptr;
};

TEST_F(TrTest, screens_flip_to_simplified_chinese_and_back_without_a_restart) {
  settings->setLocale(AppLocale::en);
  EXPECT_EQ(shown("cancel"), "Cancel");
  EXPECT_EQ(shown("files"), "Files: 3");
  EXPECT_EQ(shown("offer"), "wants to send you a file");
  EXPECT_EQ(shown("viaQsTr"), "Cancel");
  EXPECT_EQ(shown("pluralViaQsTr"), "wants to send you 2 files");
  EXPECT_EQ(shown("images"), "img/en/splash_bg_pc.png");

  const int before = tr->revision();
  settings->setLocale(AppLocale::zhCn);
  EXPECT_EQ(tr->revision(), before + 1);
  EXPECT_EQ(tr->language(), "zh-CN");
  EXPECT_EQ(shown("cancel"), QString::fromUtf8("取消"));
  EXPECT_EQ(shown("files"), QString::fromUtf8("文件：3"));
  EXPECT_EQ(shown("offer"), QString::fromUtf8("想要发送给你一个文件..."));
  EXPECT_EQ(shown("viaQsTr"), QString::fromUtf8("取消"));
  EXPECT_EQ(shown("pluralViaQsTr"), QString::fromUtf8("想要发送给你 2 个文件..."));
  EXPECT_EQ(shown("images"), "img/zh/splash_bg_pc.png");

  settings->setLocale(AppLocale::en);
  EXPECT_EQ(shown("cancel"), "Cancel");
  EXPECT_EQ(shown("viaQsTr"), "Cancel");
}

TEST_F(TrTest, right_to_left_languages_mirror_the_layout) {
  auto mirrored = [] { return view->property("childMirrored").toBool(); };
  EXPECT_FALSE(tr->rightToLeft());
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  for (AppLocale locale : {AppLocale::ar, AppLocale::fa, AppLocale::he, AppLocale::ur}) {
    settings->setLocale(locale);
    EXPECT_TRUE(tr->rightToLeft()) << languageTag(locale);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft) << languageTag(locale);
  }
  EXPECT_TRUE(mirrored());
  settings->setLocale(AppLocale::ja);
  EXPECT_FALSE(tr->rightToLeft());
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_FALSE(mirrored());
}

TEST_F(TrTest, values_read_left_to_right_inside_right_to_left_texts_and_follow_a_change_of_language) {
  EXPECT_EQ(shown("path"), "/home/me");
  EXPECT_EQ(shown("size"), "Size: 1 KB / 2 KB");
  settings->setLocale(AppLocale::ar);
  EXPECT_EQ(shown("path"), QString::fromUtf8("\u200F\u2066/home/me\u2069"));
  EXPECT_EQ(shown("size"), QString::fromUtf8("الحجم: \u20661 KB/2 KB\u2069"));
  settings->setLocale(AppLocale::en);
  EXPECT_EQ(shown("path"), "/home/me");
}

// An English line in a right-to-left page stands as a left-to-right run of its own: without it, the
// bidirectional algorithm moved its final stop to its left end beside right-to-left text. The line
// itself reads right to left, so that it aligns as the page's other lines (it stood at the left).
TEST_F(TrTest, english_texts_a_right_to_left_language_lacks_keep_their_stop_at_their_end) {
  const QString wifi =
      "Please ensure that this device and the receiving device are connected to the same "
      "WiFi network.";
  EXPECT_EQ(shown("english"), wifi);
  EXPECT_EQ(shown("englishViaQsTr"), wifi);
  settings->setLocale(AppLocale::ar);
  const QString lri = QString::fromUtf8("\u200F\u2066"), pdi = QString::fromUtf8("\u2069");
  EXPECT_EQ(shown("english"), lri + wifi + pdi);
  EXPECT_EQ(shown("englishViaQsTr"), lri + wifi + pdi);
  EXPECT_EQ(shown("englishWithValue"),
            lri +
                QString::fromUtf8("Another device (\u206810.0.0.66\u2069) asked to pair while one was "
                                  "waiting for your confirmation; it was refused.") +
                pdi);
  EXPECT_EQ(
      shown("englishPlural"),
      lri + QString::fromUtf8("The \u20682\u2069 selected items are sent to it when you confirm.") + pdi);
  // What the language has stays as it is, and so do the names that are no text to read.
  EXPECT_EQ(shown("cancel"), QString::fromUtf8("إلغاء"));
  EXPECT_EQ(shown("images"), "img/en/splash_bg_pc.png");
  EXPECT_EQ(tr->appName(), "Kestrow");
  settings->setLocale(AppLocale::de);
  EXPECT_EQ(shown("english"), wifi) << "English in a left-to-right language stays as it is";
}

// A line put together from several texts, a link or a bold run among them: English texts side by side
// are one left-to-right run, in their own order; as runs of their own, the right-to-left line set them
// from right to left. A text the language has stays a right-to-left text beside its English one.
TEST_F(TrTest, english_texts_put_together_in_one_line_read_as_one_run) {
  const QString question = "Has the other party not installed it?  ", link = "Share it with friends>";
  EXPECT_EQ(shown("englishLine"), question + "<a href='share'>" + link + "</a>");
  settings->setLocale(AppLocale::ar);
  const QString lri = QString::fromUtf8("\u200F\u2066"), pdi = QString::fromUtf8("\u2069");
  EXPECT_EQ(shown("englishLine"), lri + question + "<a href='share'>" + link + pdi + "</a>");
  // A word space the line puts between two texts joins them as the markup does.
  EXPECT_EQ(shown("spacedLine"), lri + "Can't find the device? <a href='help'>Click me>" + pdi + "</a>");
  EXPECT_EQ(shown("mixedLine"), QString::fromUtf8("إلغاء") + "<b>" + lri + link + pdi + "</b>");
}

TEST_F(TrTest, qt_own_strings_are_left_to_qt) {
  EXPECT_EQ(shown("qtOwn"), "Not one of ours");
}

// Qt's own texts (its file dialog, its standard buttons) follow the language chosen, at once, from the
// translations Qt installs: they had stayed English in every language. A language Qt has no texts in
// shows Qt's English, not those of the language before it.
TEST_F(TrTest, qt_own_texts_follow_the_language_from_qts_translations) {
  const auto open = [] { return QCoreApplication::translate("QFileDialog", "Open"); };
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  EXPECT_EQ(open(), "Open");
  settings->setLocale(AppLocale::ar);
  EXPECT_EQ(open(), QString::fromUtf8("افتح"));
  EXPECT_EQ(cancel(), QString::fromUtf8("ألغِ"));
  settings->setLocale(AppLocale::zhCn);
  EXPECT_EQ(open(), QString::fromUtf8("打开"));
  EXPECT_EQ(cancel(), QString::fromUtf8("取消"));
  settings->setLocale(AppLocale::bn);
  EXPECT_EQ(open(), "Open");
  settings->setLocale(AppLocale::en);
  EXPECT_EQ(open(), "Open");
  EXPECT_EQ(cancel(), "Cancel");
}

TEST_F(TrTest, a_locale_change_from_another_thread_reaches_the_screen_on_the_gui_thread) {
  std::thread([] { settings->setLocale(AppLocale::zhTw); }).join();
  EXPECT_EQ(shown("cancel"), "Cancel");  // not yet: the change is queued for the GUI thread
  QCoreApplication::processEvents();
  EXPECT_EQ(shown("cancel"), QString::fromUtf8("取消"));
  EXPECT_EQ(shown("files"), QString::fromUtf8("文件：3"));
  QCoreApplication::processEvents();
}

TEST_F(TrTest, word_lists_and_numbers_reach_qml_as_written) {
  EXPECT_EQ(tr->list("aliasGenerator.fruits").size(), 38);
  EXPECT_EQ(tr->text("progressPage.total.count", {{"done", 2}, {"total", 10.0}}), "Files: 2 / 10");
  EXPECT_EQ(tr->text("sendTab.selection.size", {{"size", "1.5 MB"}}), "Size: 1.5 MB");
  EXPECT_EQ(tr->appName(), "Kestrow");
}

}  // namespace
}  // namespace kestrow
