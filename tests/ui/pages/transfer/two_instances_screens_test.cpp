/*
 * End-to-end UI test with two Kestrow cores: Alice sends files to the fixture's core, whose
 * receive dialog is intercepted and served by a real ReceivePageViewModel loaded from QML. The
 * dialog hook keeps the core's answer callback and builds the page on the GUI executor. It also
 * forwards the page's answered signal back onto the core's loop. pushed() reads each core's
 * recorded UI calls to find progress-page arguments, from which the test builds progress view
 * models and waits for both to finish.
 */
#include <QSignalSpy>

#include "bridge/gui_executor.h"
#include "bridge/ui_port_impl.h"
#include "pages/transfer/progress_page/progress_page_view_model.h"
#include "pages/transfer/receive_page/receive_page_view_model.h"
#include "transfer_screen_fixture.h"

namespace kestrow::testing {
namespace {

// The arguments of the last page of this name that the core opened, once it has.
std::optional<QVariantMap> pushed(e2e::KestrowInstance& instance, const std::string& name) {
  // The recorded calls are searched inside the instance's loop through callSync, and the result is
  // handed back to the caller.
  return instance.loop.callSync([&]() -> std::optional<QVariantMap> {
    // Walking backwards returns the most recent push of that name, so a page pushed twice yields
    // its latest arguments.
    for (auto it = instance.ui.calls.rbegin(); it != instance.ui.calls.rend(); ++it) {
      if (it->kind == "push" && it->name == name) return toVariantMap(it->args);
    }
    return std::nullopt;
  });
}

// Two Kestrow cores on 127.0.0.1: Alice sends, and Bob (the fixture's core, quick save off) answers on
// the real receive page; both sides then follow the transfer on their real progress pages.
class TwoInstancesScreens : public TransferScreenTest {
 protected:
  void SetUp() override {
    TransferScreenTest::SetUp();
    core.startServer(false);
    alice.startServer(false);
    // Bob's receive page is the real one: the click on Accept is the answer.
    core.ui.onDialog = [this](const std::string& name, UiPort::Answer& answer) {
      // Returning false leaves any other dialog to be handled elsewhere.
      if (name != transferRoutes::receivePage.id.name()) return false;
      // The session id is read here, before the hop to the GUI executor, and captured by value.
      const std::string session = (*core.server->state())->session->sessionId;
      // Kept so the decline test can answer null, as the root view would after Escape.
      pageAnswer = answer;
      guiExecutor()([this, session, answer] {
        auto model = std::make_unique<ReceivePageViewModel>(deps, QString::fromStdString(session));
        QObject::connect(model.get(), &ReceivePageViewModel::answered, [this, answer](const QVariant& reply) {
          // The reply is converted to JSON and posted onto the core's loop, so the answer runs
          // there rather than on the GUI thread.
          core.loop.post([answer, json = fromVariant(reply)] { answer(json); });
        });
        // The raw pointer is what the tests poll, while vm owns the model for as long as the
        // loaded page lives.
        receivePage = model.get();
        vm = std::move(model);
        load("pages/transfer/receive_page/ReceivePage.qml", receivePage);
      });
      return true;
    };
  }

  std::unique_ptr<ProgressPageViewModel> progressPage(e2e::KestrowInstance& instance,
                                                      const QVariantMap& args) {
    auto page =
        std::make_unique<ProgressPageViewModel>(appDeps(instance), ProgressPageViewModel::Args::from(args));
    page->firstFrame();
    return page;
  }

  e2e::KestrowInstance alice{"Alice", 1};
  ReceivePageViewModel* receivePage = nullptr;
  UiPort::Answer pageAnswer;  // what the root view answers when the dialog is dismissed
};

TEST_F(TwoInstancesScreens, accept_on_the_receive_page_and_both_progress_pages_reach_finished) {
  // Its size is checked against the downloaded copy at the end of the test.
  writeFile(alice.outbox() / "notes.txt", std::string(700'000, 'n'));
  writeFile(alice.outbox() / "photo.jpg", "jpeg bytes");
  auto items = alice.select({alice.outbox() / "notes.txt", alice.outbox() / "photo.jpg"});
  auto sent = alice.sendAsync(items, core.asPeer());

  // The page is built asynchronously on the GUI executor, so the test waits until the pointer is
  // set and the page has content.
  ASSERT_TRUE(waitWithEvents([&] { return receivePage && !receivePage->empty(); }, 10000));
  settle();
  EXPECT_EQ(textOf("senderName"), "Alice");
  EXPECT_EQ(textOf("subtitle"), "wants to send you 2 files");
  // Accept is clicked only once the page allows it.
  ASSERT_TRUE(waitWithEvents([&] { return receivePage->canAccept(); }));
  settle();
  click("acceptButton");

  std::optional<QVariantMap> bobArgs, aliceArgs;
  ASSERT_TRUE(waitWithEvents([&] { return (bobArgs = pushed(core, "/ProgressPage")).has_value(); }, 10000));
  auto bob = progressPage(core, *bobArgs);
  ASSERT_TRUE(
      waitWithEvents([&] { return (aliceArgs = pushed(alice, "/ProgressPage")).has_value(); }, 10000));
  auto alicePage = progressPage(alice, *aliceArgs);
  // Alice's send page and her progress page must belong to the same session.
  EXPECT_EQ(pushed(alice, "/SendPage")->value("sessionId"), aliceArgs->value("sessionId"));

  ASSERT_EQ(sent.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // get() rethrows any exception the send raised.
  sent.get();
  EXPECT_TRUE(
      waitWithEvents([&] { return bob->status() == "finished" && alicePage->status() == "finished"; }, 10000))
      << bob->status().toStdString() << " / " << alicePage->status().toStdString();
  EXPECT_TRUE(bob->receiving());
  EXPECT_FALSE(alicePage->receiving());
  EXPECT_EQ(bob->finishedCount(), 2);
  EXPECT_EQ(alicePage->finishedCount(), 2);
  EXPECT_TRUE(bob->showView());
  EXPECT_TRUE(alicePage->showSendAgain());
  EXPECT_EQ(readFile(core.downloads() / "notes.txt").size(), 700'000u);
}

TEST_F(TwoInstancesScreens, back_on_the_receive_page_declines_and_the_sender_hears_it) {
  writeFile(alice.outbox() / "a.txt", "a");
  auto sent = alice.sendAsync(alice.select({alice.outbox() / "a.txt"}), core.asPeer());
  ASSERT_TRUE(waitWithEvents([&] { return receivePage && !receivePage->empty(); }, 10000));
  settle();
  // Escape should reject the view; the spy counts that signal.
  QSignalSpy dismissed(view.get(), SIGNAL(rejected()));
  QTest::keyClick(&window, Qt::Key_Escape);
  ASSERT_TRUE(waitWithEvents([&] { return dismissed.count() == 1; }));
  // As the root view does for a dismissed dialog: the answer is null.
  core.loop.post([answer = pageAnswer] { answer(nullptr); });
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(alice.onlySendSession().status, SessionStatus::declined) << "the sender was answered 403";
  // After the decline, Bob keeps no receive session.
  EXPECT_FALSE(core.receiveSession());
}

}  // namespace
}  // namespace kestrow::testing
