/*
 * Checks which pages the send and receive flows open by recording every fake UI call, every home
 * tab shown and every event fired, then comparing them as text lines. Screens renders each UI call
 * as kind, name and the JSON dump of its arguments. nlohmann's default object keeps its keys
 * sorted, so the expected strings list the keys alphabetically. PIN cases run the askPin coroutine
 * on an io_context. Receive cases use holdDialogs to keep the receive page open and invoke its
 * held callback later, which tests that answerOffer's choice wins over the page's closing answer
 * and that a callback outliving its flow is dropped.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <string>
#include <vector>

#include "core/features/transfer/receive_flow.h"
#include "core/features/transfer/send_flow.h"
#include "support/fake_ui_port.h"
#include "support/tab_recorder.h"

namespace kestrow {
namespace {

// What the screens were asked, one line per call: the kind, the route and the exact argument text
// the pages read.
struct Screens {
  testing::FakeUiPort ui;
  testing::TabRecorder tabs;
  std::vector<AnyEvent> events;
  // Passed to each flow as its event sink; it only appends, so tests can check both event names
  // and payloads afterwards.
  std::function<void(AnyEvent)> fire = [this](AnyEvent e) { events.push_back(std::move(e)); };

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& c : ui.calls) {
      // The argument text is left off when args is null, so a call such as popUntil renders as
      // kind and route alone.
      out.push_back(c.kind + " " + c.name + (c.args.is_null() ? "" : " " + c.args.dump()));
    }
    return out;
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.name);
    return out;
  }
};

using Lines = std::vector<std::string>;

// One scenario: a trace name, an action run on a fresh flow, and the exact lines it must record.
struct SendCase {
  const char* name;
  std::function<void(SendFlow&)> act;
  Lines expected;
};

TEST(SendScreens, each_step_of_a_send_opens_the_page_the_user_expects) {
  // Single mode pops back to home before pushing progress, with the app bar hidden and closeOnExit
  // on. Multiple mode pushes over the current stack, with the app bar visible and closeOnExit off.
  const std::vector<SendCase> cases = {
      {"offer on its way shows the send page",
       [](SendFlow& f) { f.sessionOpened("s1"); },
       {R"(push /SendPage {"appBarVisible":false,"closeOnExit":true,"sessionId":"s1","transition":"fade"})"}},
      {"single mode goes home first, then shows progress",
       [](SendFlow& f) { f.transferStarted("s1", SendMode::single, false); },
       {"popUntil /HomePage",
        R"(push /ProgressPage {"appBarVisible":false,"autoFinish":false,"closeOnExit":true,"sessionId":"s1","transition":"fade"})"}},
      {"multiple mode with auto finish keeps the stack and the app bar",
       [](SendFlow& f) { f.transferStarted("s2", SendMode::multiple, true); },
       {R"(push /ProgressPage {"appBarVisible":true,"autoFinish":true,"closeOnExit":false,"sessionId":"s2","transition":"fade"})"}},
      {"a peer that took nothing leaves the user on the home page",
       [](SendFlow& f) { f.transferEndedWithoutFiles(); },
       {"popUntil /HomePage"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Screens and flow for each case keeps one case's recorded calls out of the next
    // case's comparison.
    Screens screens;
    SendFlow flow(screens.ui, screens.tabs, screens.fire);
    c.act(flow);
    EXPECT_EQ(screens.lines(), c.expected);
  }
}

TEST(SendScreens, a_peer_that_took_nothing_brings_back_the_send_tab) {
  Screens screens;
  SendFlow flow(screens.ui, screens.tabs, screens.fire);
  flow.transferEndedWithoutFiles();
  EXPECT_EQ(screens.tabs.shown, std::vector<HomeTab>{HomeTab::send});
}

TEST(SendScreens, giving_up_at_the_pin_closes_the_send_page_of_that_session_only) {
  Screens screens;
  SendFlow flow(screens.ui, screens.tabs, screens.fire);
  flow.pinEntryAbandoned("s7");
  // Giving up at the PIN fires exactly one closeTransferPage event, whose payload is the session
  // id as a std::string, and touches no page.
  ASSERT_EQ(screens.eventNames(), Lines{events::closeTransferPage});
  const auto* session = std::any_cast<std::string>(&screens.events.front().payload);
  ASSERT_NE(session, nullptr) << "the event names the session whose pages close";
  EXPECT_EQ(*session, "s7");
  EXPECT_TRUE(screens.ui.calls.empty());
}

TEST(SendScreens, the_pin_typed_is_sent_and_anything_else_counts_as_giving_up) {
  struct Case {
    nlohmann::json answer;
    bool invalidShown;
    std::optional<std::string> pin;
    const char* shown;
  };
  // Only a JSON string counts as a typed PIN. An empty string comes back as "", not as a give-up,
  // while null and the number 1234 both give nullopt. invalidShown passes straight through as
  // invalidPinShown.
  const std::vector<Case> cases = {
      {"1234", false, "1234", R"(dialog PinDialog {"hideDigits":true,"invalidPinShown":false})"},
      {"", true, "", R"(dialog PinDialog {"hideDigits":true,"invalidPinShown":true})"},
      {nullptr, false, std::nullopt, R"(dialog PinDialog {"hideDigits":true,"invalidPinShown":false})"},
      {1234, false, std::nullopt, R"(dialog PinDialog {"hideDigits":true,"invalidPinShown":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    Screens screens;
    screens.ui.answers.push_back(c.answer);
    SendFlow flow(screens.ui, screens.tabs, screens.fire);
    boost::asio::io_context io;
    // Starts as "unset" rather than nullopt, so if the completion handler never ran, every case
    // fails, including those that expect nullopt.
    std::optional<std::string> typed = "unset";
    // The handler gets the coroutine's exception_ptr and result. An exception fails the case, and
    // the PIN is kept for the check after io.run.
    boost::asio::co_spawn(io, flow.askPin(c.invalidShown), [&](std::exception_ptr error, auto pin) {
      ASSERT_FALSE(error);
      typed = pin;
    });
    io.run();
    EXPECT_EQ(typed, c.pin);
    EXPECT_EQ(screens.lines(), Lines{c.shown});
  }
}

TEST(ReceiveScreens, an_offer_opens_the_receive_page_with_what_the_sender_asked) {
  struct Case {
    std::optional<bool> autoFinish;
    const char* shown;
  };
  // A nullopt autoFinish leaves the key out of the page arguments, while false and true are
  // written as booleans.
  for (const auto& c :
       std::vector<Case>{{std::nullopt, R"(dialog /ReceivePage {"sessionId":"r1"})"},
                         {false, R"(dialog /ReceivePage {"autoFinish":false,"sessionId":"r1"})"},
                         {true, R"(dialog /ReceivePage {"autoFinish":true,"sessionId":"r1"})"}}) {
    SCOPED_TRACE(c.shown);
    Screens screens;
    // Keeps the receive page open, so only its opening call is recorded and the decide callback is
    // never reached.
    screens.ui.holdDialogs = true;
    ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
    flow.offerAwaitsDecision("r1", c.autoFinish, [](OfferDecision) { return true; });
    EXPECT_EQ(screens.lines(), Lines{c.shown});
  }
}

TEST(ReceiveScreens, the_receive_page_answer_becomes_a_choice_or_a_decline) {
  struct Case {
    const char* name;
    nlohmann::json answer;
    OfferDecision decision;
  };
  // An object turns into the chosen map; values that are not strings are dropped, and an empty
  // object still accepts. Null (dismissed) and an array both become a nullopt decline.
  const std::vector<Case> cases = {
      {"chosen files keep their names",
       {{"a", "a.txt"}, {"b", "dir/b.txt"}},
       OrderedMap<std::string>{{"a", "a.txt"}, {"b", "dir/b.txt"}}},
      {"an empty choice takes nothing but accepts", nlohmann::json::object(), OrderedMap<std::string>{}},
      {"entries that are not names are left out",
       {{"a", "a.txt"}, {"b", 3}, {"c", nullptr}},
       OrderedMap<std::string>{{"a", "a.txt"}}},
      {"dismissed is a decline", nullptr, std::nullopt},
      {"a list is a decline", nlohmann::json::array({"a"}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screens screens;
    screens.ui.answers.push_back(c.answer);
    ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
    std::vector<OfferDecision> heard;
    flow.offerAwaitsDecision("r1", std::nullopt, [&](OfferDecision d) {
      heard.push_back(std::move(d));
      return true;
    });
    // The decide callback must run exactly once for a single answer.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front(), c.decision);
  }
}

TEST(ReceiveScreens, an_answer_that_takes_files_opens_the_progress_page_and_no_other_answer_does) {
  struct Case {
    const char* name;
    nlohmann::json answer;
    std::optional<bool> autoFinish;
    bool stillWaiting;
    Lines after;  // what follows the receive page
  };
  // stillWaiting is what the decide callback returns. False stands for a sender who withdrew, and
  // then no page follows even for an accepted file.
  const std::vector<Case> cases = {
      {"accepted files: the progress page is the only page above home",
       {{"a", "a.txt"}},
       std::nullopt,
       true,
       {"popUntil /HomePage",
        R"(push /ProgressPage {"appBarVisible":false,"closeOnExit":true,"sessionId":"r1"})"}},
      {"from the chat the progress page goes over it and back to it",
       {{"a", "a.txt"}},
       true,
       true,
       {R"(push /ProgressPage {"appBarVisible":false,"autoFinish":true,"closeOnExit":true,"sessionId":"r1"})"}},
      {"a text taken with Copy, Open or Close opens nothing",
       nlohmann::json::object(),
       std::nullopt,
       true,
       {}},
      {"a decline opens nothing", nullptr, std::nullopt, true, {}},
      {"an accept after the sender withdrew opens nothing", {{"a", "a.txt"}}, std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screens screens;
    screens.ui.answers.push_back(c.answer);
    ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
    flow.offerAwaitsDecision("r1", c.autoFinish, [&](OfferDecision) { return c.stillWaiting; });
    // The first recorded line is always the receive page dialog, so it is copied and the case's
    // lines are appended after it.
    Lines expected = {screens.lines().front()};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(screens.lines(), expected);
  }
}

// The receive page posts the person's choice to the core; the page's own dialog answer comes after it
// and must not turn an accepted offer into a declined one.
TEST(ReceiveScreens, the_choice_posted_by_the_page_decides_the_offer_and_the_closing_answer_does_not) {
  Screens screens;
  screens.ui.holdDialogs = true;
  ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
  std::vector<OfferDecision> heard;
  flow.offerAwaitsDecision("r1", std::nullopt, [&](OfferDecision d) {
    heard.push_back(std::move(d));
    return true;
  });
  const OrderedMap<std::string> chosen{{"a", "a.txt"}};
  // answerOffer returns false for another session's id and for a second answer on the same
  // session; only the first answer for r1 is taken.
  EXPECT_FALSE(flow.answerOffer("r0", std::nullopt)) << "another offer's answer";
  EXPECT_TRUE(flow.answerOffer("r1", chosen));
  EXPECT_FALSE(flow.answerOffer("r1", std::nullopt)) << "answered once";
  ASSERT_EQ(screens.ui.held.size(), 1u);
  // The held dialog answers null as the page closes. This must not replace the choice already
  // posted.
  screens.ui.held.front()(nullptr);  // the page closes
  // Exactly one decision reaches the callback, and it is the posted map, so the progress page
  // follows as for an accepted offer.
  EXPECT_EQ(heard, std::vector<OfferDecision>{chosen});
  EXPECT_EQ(screens.lines(),
            (Lines{R"(dialog /ReceivePage {"sessionId":"r1"})", "popUntil /HomePage",
                   R"(push /ProgressPage {"appBarVisible":false,"closeOnExit":true,"sessionId":"r1"})"}));
}

TEST(ReceiveScreens,
     a_receive_page_dismissed_without_a_choice_declines_and_an_answer_after_the_flow_is_gone_is_dropped) {
  Screens screens;
  screens.ui.holdDialogs = true;
  std::vector<OfferDecision> heard;
  {
    ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
    flow.offerAwaitsDecision("r1", std::nullopt, [&](OfferDecision d) {
      heard.push_back(std::move(d));
      return true;
    });
    // Closing r1's page with no posted choice delivers a nullopt decline.
    screens.ui.held.front()(nullptr);
    EXPECT_EQ(heard, std::vector<OfferDecision>{std::nullopt});
    flow.offerAwaitsDecision("r2", std::nullopt, [&](OfferDecision d) {
      heard.push_back(std::move(d));
      return true;
    });
  }
  // held.back() is r2's dialog. Calling it after the flow is gone must not reach heard, which
  // keeps only r1's decline.
  screens.ui.held.back()(nullptr);
  EXPECT_EQ(heard.size(), 1u);
}

TEST(ReceiveScreens, each_step_of_a_receive_opens_the_page_the_user_expects) {
  // showWindow has an empty route, so its line keeps a trailing space. Finishing a quick save
  // returns to home outside the chat and closes the progress page from the chat.
  const std::vector<std::pair<std::function<void(ReceiveFlow&)>, Lines>> cases = {
      {[](ReceiveFlow& f) { f.bringWindowForward(); }, {"showWindow "}},
      {[](ReceiveFlow& f) { f.senderCancelledWhileWaiting(); }, {"popUntil /ReceivePage"}},
      {[](ReceiveFlow& f) { f.quickSaveStarted("r1", std::nullopt); },
       {R"(push /ProgressPage {"appBarVisible":false,"closeOnExit":true,"sessionId":"r1"})"}},
      {[](ReceiveFlow& f) { f.quickSaveStarted("r1", true); },
       {R"(push /ProgressPage {"appBarVisible":false,"autoFinish":true,"closeOnExit":true,"sessionId":"r1"})"}},
      {[](ReceiveFlow& f) { f.quickSaveFinished(false, TransferredFiles::of({})); }, {"popUntil /HomePage"}},
      {[](ReceiveFlow& f) { f.quickSaveFinished(true, TransferredFiles::of({})); }, {"close /ProgressPage"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The cases carry no names, so the index identifies a failing case.
    SCOPED_TRACE(i);
    Screens screens;
    ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
    cases[i].first(flow);
    EXPECT_EQ(screens.lines(), cases[i].second);
  }
}

TEST(ReceiveScreens, a_finished_quick_save_shows_the_files_in_the_history_tab) {
  Screens screens;
  ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
  FileDto file;
  file.id = "f1";
  file.fileName = "photo.jpg";
  flow.quickSaveFinished(false, TransferredFiles::of({file}));
  EXPECT_EQ(screens.tabs.shown, std::vector<HomeTab>{HomeTab::history});
  ASSERT_EQ(screens.eventNames(), Lines{events::showHistoryPage});
  // The event payload is a shared_ptr to const TransferredFiles. The check also requires it to be
  // non-null and to hold the file passed in.
  const auto* files = std::any_cast<std::shared_ptr<const TransferredFiles>>(&screens.events.front().payload);
  ASSERT_TRUE(files && *files);
  EXPECT_EQ((*files)->list(), std::vector<FileDto>{file});
}

TEST(ReceiveScreens, a_quick_save_from_the_chat_refreshes_the_chat_and_stays_there) {
  Screens screens;
  ReceiveFlow flow(screens.ui, screens.tabs, screens.fire);
  // From the chat, no home tab is switched and only refreshChatPage fires.
  flow.quickSaveFinished(true, TransferredFiles::of({}));
  EXPECT_TRUE(screens.tabs.shown.empty());
  EXPECT_EQ(screens.eventNames(), Lines{events::refreshChatPage});
}

}  // namespace
}  // namespace kestrow
