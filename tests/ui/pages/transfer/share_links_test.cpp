// "share it with them >" under the steps of the receive tab, the receive-method page and the four
// pairing pages: a tap is reported as a click on its page, puts the product's download page on the
// clipboard and opens the share dialog.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "pages/pairing/pairing_pages.h"
#include "pages/transfer/transfer_pages.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"

namespace kestrow {
namespace {

// Checks the "share it with them" link on six pages: the receive tab, the receive-method page and
// four pairing pages. Each case is a row of the parameter table at the bottom. The fixture
// registers the transfer and pairing routes and the share dialog. It points analytics at a local
// list and puts other text on the clipboard. open() then builds the page's view model from its
// route and the page's QML over it. The test calls shareApp once through the view model and once
// through the page's link, then compares the clipboard, the requested dialogs and the reported
// clicks.
const QString downloadPage = QStringLiteral("https://download.example/kestrow");

// One row of the parameter table: which route to build, which QML to load, which item carries the
// link and the analytics page name the tap must be reported under.
struct LinkPage {
  const char* route;
  const char* qml;
  const char* link;           // the text item that carries the link
  const char* analyticsPage;  // where the tap is reported
};

// gtest prints a failing parameter through this overload, so a failure names the route and not the
// raw bytes of the struct.
void PrintTo(const LinkPage& page, std::ostream* out) {
  *out << page.route;
}

class ShareLinks : public ::testing::TestWithParam<LinkPage> {
 protected:
  // Runs once before the first fixture is built, so the QQuickWindow member below already has an
  // application object to attach to.
  static void SetUpTestSuite() { testing::ensureGuiOnlyApplication(); }

  void SetUp() override {
    // The dialog is registered before the pages so the navigator can resolve the ShareDialog route
    // that shareApp requests.
    routes.addDialog(QStringLiteral("ShareDialog"), RouteTable::resource("dialogs/send/ShareDialog.qml"));
    TransferPageDeps transfer;
    transfer.navigator = &navigator;
    transfer.downloadPageUrl = downloadPage;
    registerTransferPages(routes, transfer);
    // The download page handed to both page groups is the value every clipboard check below
    // compares against.
    registerPairingPages(
        routes, PairingPagesDeps{.navigator = &navigator, .camera = false, .downloadPageUrl = downloadPage});
    qml.engine.rootContext()->setContextProperty("navigator", &navigator);
    window.resize(1080, 740);
    window.show();
    // The clipboard is seeded with other text so that a later equality with downloadPage proves
    // the page copied it.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    // Each reported click lands in clicks as "page / click", which is the exact form the last
    // expectation of the test matches.
    qml.shell.analytics().setSink([this](std::string pageName, std::string clickName) {
      clicks.push_back(pageName + " / " + clickName);
    });
  }
  void TearDown() override {
    // The sink captures this, so it is cleared before the fixture is destroyed. The page is
    // dropped before its view model because it holds the view model as its vm property.
    qml.shell.analytics().setSink({});
    page.reset();
    vm.reset();
  }

  // The page of the route over the view model its route makes.
  void open(const LinkPage& link) {
    // page() returns nullptr for a route the table does not know. The assertion reports which
    // route that was.
    const auto* route = routes.page(QString::fromUtf8(link.route));
    ASSERT_NE(route, nullptr) << link.route;
    // The view model is made with empty arguments, as the route itself would make it.
    vm = route->viewModel({});
    ASSERT_TRUE(vm);
    QQmlComponent component(&qml.engine, RouteTable::resource(QString::fromUtf8(link.qml)));
    // Setting parent among the initial properties puts the page into the window's content as soon
    // as it is created.
    page.reset(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue(vm.get())}, {"parent", QVariant::fromValue(window.contentItem())}}));
    ASSERT_TRUE(page) << component.errorString().toStdString();
  }

  AppQml& qml = appQml();
  RouteTable routes;
  // Built from routes, so routes must be declared before it; members are constructed in
  // declaration order.
  Navigator navigator{routes};
  QQuickWindow window;
  std::unique_ptr<QObject> vm;
  std::unique_ptr<QObject> page;
  std::vector<std::string> clicks;
};

TEST_P(ShareLinks, the_share_link_copies_the_download_page_and_opens_the_share_dialog) {
  open(GetParam());
  // ASSERT inside open() only returns from open(), so the test checks for a fatal failure itself
  // before using vm or page.
  if (HasFatalFailure()) return;
  QSignalSpy dialogs(&navigator, &Navigator::dialogRequested);

  // Through the view model, as the page's handler calls it.
  ASSERT_TRUE(QMetaObject::invokeMethod(vm.get(), "shareApp"));
  // The dialog signal's second argument carries the URL of the dialog to open, and only its file
  // name is compared.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), downloadPage);
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_TRUE(dialogs.at(0).at(1).toUrl().toString().endsWith("ShareDialog.qml"))
      << dialogs.at(0).at(1).toUrl().toString().toStdString();

  // Through the page: the link of the steps.
  QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
  // The item is looked up by the name in the parameter row: "shareLink" on the two receive pages,
  // "stepInstall" on the four pairing pages.
  auto* link = testing::findItem(qobject_cast<QQuickItem*>(page.get()), GetParam().link);
  ASSERT_NE(link, nullptr) << GetParam().link;
  // A Text item emits linkActivated only for rich text with an anchor, so the text must contain
  // one for a real tap to reach the handler.
  EXPECT_TRUE(link->property("text").toString().contains("<a href=")) << "the link is no link";
  // Emits the item's signal as a tap on the anchor would, so the page's own handler runs.
  QMetaObject::invokeMethod(link, "linkActivated", Q_ARG(QString, QStringLiteral("share")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), downloadPage);
  EXPECT_EQ(dialogs.size(), 2);
  // Exactly one entry is expected, so the direct shareApp call above must report nothing; only the
  // tap on the page reports a click.
  EXPECT_EQ(clicks, std::vector<std::string>{std::string(GetParam().analyticsPage) + " / 分享应用"});
}

INSTANTIATE_TEST_SUITE_P(
    EveryPage, ShareLinks,
    ::testing::Values(
        LinkPage{"ReceiveTab", "pages/transfer/receive_tab/ReceiveTab.qml", "shareLink", "接收文件页"},
        LinkPage{"/ReceiveSelectMethodPage",
                 "pages/transfer/receive_select_method/ReceiveSelectMethodPage.qml", "shareLink",
                 "接收文件页"},
        LinkPage{"/SendQrCodePage", "pages/pairing/send_qr_code/SendQrCodePage.qml", "stepInstall",
                 "二维码发送"},
        LinkPage{"/ReceiveScanCodePage", "pages/pairing/receive_scan_code/ReceiveScanCodePage.qml",
                 "stepInstall", "扫码接收页"},
        LinkPage{"/SendPasswordCodePage", "pages/pairing/send_password_code/SendPasswordCodePage.qml",
                 "stepInstall", "口令码发送"},
        LinkPage{"/ReceivePasswordCodePage",
                 "pages/pairing/receive_password_code/ReceivePasswordCodePage.qml", "stepInstall",
                 "口令码接收页"}),
    [](const ::testing::TestParamInfo<LinkPage>& info) {
      // gtest allows only letters, digits and underscores in test names, so the leading "/" of a
      // route is dropped: "/SendQrCodePage" becomes "SendQrCodePage".
      std::string name;
      for (const char* c = info.param.route; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
}  // namespace kestrow
