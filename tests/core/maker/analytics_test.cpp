/*
 * Drives BuriedPointHelper against a scripted HTTP server through AnalyticsRig. The helper lives
 * on the rig's event loop, so every call into it goes through onLoop. Events are kept in a queue
 * that is mirrored to the AnalyticsData file. The queue is sent as one batch to the action-handle
 * route when a tenth event is queued or the upload timer fires, and it stays queued when the
 * answer does not count as delivered. The rig's clock moves only in tick, which lets tests decide
 * when the timer fires and what times each record carries.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "core/maker/action_base_api.h"
#include "core/maker/buried_point_api.h"
#include "core/maker/buried_point_helper.h"
#include "core/maker/maker_routes.h"
#include "maker_test_support.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace kestrow {
namespace {

using standin::Reply;
using testing::BackendRig;

// Returns the member names in the order the object keeps them, so tests can pin down a body's key
// order.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The analytics client of the app against the stand-in, with its stores in a temporary folder and a
// clock that moves only when the test says.
struct AnalyticsRig {
  // Runs fn on the loop thread and waits for its result, so the helper is used from its own loop
  // and the test sees the finished effect.
  template <class Fn>
  auto onLoop(Fn fn) {
    return rig.loop.callSync(std::move(fn));
  }
  // Passing false leaves the stores unopened, so a test can first write a file into the folder or
  // record events before loading.
  explicit AnalyticsRig(bool open = true) {
    if (open) openStores();
  }
  void openStores() {
    storage.init();
    onLoop([&] { helper.loadStoredQueue(); });
  }
  // The loop is stopped in the destructor body, which runs before any member is destroyed.
  ~AnalyticsRig() { rig.loop.stop(); }

  void click(const std::string& name) {
    onLoop([&] { helper.click("导航栏", name); });
  }
  void start() {
    onLoop([&] { helper.init(rig.standin.baseUrl() + makerRoutes::actionHandle, BuriedPointPlugin()); });
    // The start record goes alone, first.
    ASSERT_TRUE(rig.standin.waitForRequests(makerRoutes::actionHandle, 1));
    // A sleeper means the upload timer is waiting on the rig's clock, so a later advance will wake
    // it.
    ASSERT_TRUE(testing::waitUntil([&] { return rig.clock.sleepers() > 0; }));
  }
  std::vector<Json> batches() const {
    std::vector<Json> out;
    for (const auto& request : rig.standin.requests(makerRoutes::actionHandle)) out.push_back(request.json());
    return out;
  }
  std::vector<BuriedPointModel> queue() {
    return onLoop([&] { return helper.queue(); });
  }
  Json stored() const {
    // Reads the queue as persisted on disk rather than the in-memory copy.
    return Json::parse(testing::readFile(dir / "AnalyticsData"))[AnalyticsStorageManager::queueKey];
  }
  // Moves the clock one upload period on, once the timer waits for it.
  void tick() {
    ASSERT_TRUE(testing::waitUntil([&] { return rig.clock.sleepers() > 0; }));
    // Each tick moves the clock 100 seconds, which is also the gap seen between resent realTime
    // values.
    rig.clock.advance(std::chrono::seconds(100));
  }
  // Lets every piece of work that is ready on the loop run.
  void settle() {
    // Three empty round trips let work that was posted by earlier work also run before the test
    // checks.
    for (int i = 0; i < 3; ++i) onLoop([] {});
  }
  // Waits until the answer to the upload in flight has been taken in.
  void awaitAnswer() {
    // uploading is read on the loop at each poll and turns false once the answer has been handled.
    ASSERT_TRUE(testing::waitUntil([&] { return !onLoop([&] { return helper.uploading(); }); }));
  }

  // Declaration order is construction order: the folder and rig exist before the clients that use
  // them, and storage, api and action exist before the helper that holds them.
  testing::TempDir dir;
  BackendRig rig;
  ActionBaseApi action{MakerTransportDeps{.config = rig.config,
                                          .isNetConnected = [this] { return rig.online.load(); },
                                          .showToast = [this](const std::string& t) { rig.output.toast(t); },
                                          .debugLine = [this](const std::string& l) { rig.output.line(l); },
                                          .clock = rig.clock},
                       rig.standin.baseUrl() + makerRoutes::unitedSend};
  BuriedPointApi api{action, rig.clock, rig.standin.baseUrl() + makerRoutes::traceHandle};
  AnalyticsStorageManager storage{dir.path()};
  BuriedPointHelper helper{rig.loop.context().get_executor(), api, action, storage, rig.config, rig.clock};
};

TEST(Analytics, the_tenth_queued_event_sends_one_batch_of_all_ten_without_credentials) {
  AnalyticsRig a;
  UserInfoBean user;
  user.userCode = "U-1";
  user.accessToken = "TOKEN-1";
  a.rig.user.set(user);
  a.start();
  // appstart is queued alongside the start record, so eight clicks make nine queued events and no
  // upload yet.
  for (int i = 1; i <= 8; ++i) a.click("tab" + std::to_string(i));
  a.settle();
  ASSERT_EQ(a.batches().size(), 1u);
  // The ninth click is the tenth queued event and sends the whole queue at once.
  a.click("tab9");
  ASSERT_TRUE(a.rig.standin.waitForRequests(makerRoutes::actionHandle, 2));
  const auto batches = a.batches();

  const auto& start = batches[0];
  ASSERT_EQ(start["data"].size(), 1u);
  EXPECT_EQ(start["data"][0]["type"], 0);
  // The start record's eventTime is the clock's current time, which has not moved.
  EXPECT_EQ(start["data"][0]["eventTime"], a.rig.clock.nowMillis());

  const auto& batch = batches[1];
  EXPECT_EQ(keysOf(batch),
            (std::vector<std::string>{"messageId", "productId", "channelNo", "platform", "timeStamp",
                                      "innerVersion", "deviceId", "deviceNumber", "data", "operate", "code",
                                      "systemVer", "appVer", "wxVer", "phoneModel", "brand", "versionType"}));
  EXPECT_EQ(batch["operate"], "");
  EXPECT_EQ(batch["code"], "vorl");
  EXPECT_EQ(batch["appVer"], 100);
  ASSERT_EQ(batch["data"].size(), 10u);
  EXPECT_EQ(batch["data"][0]["eventType"], "appstart");
  EXPECT_EQ(keysOf(batch["data"][1]),
            (std::vector<std::string>{"type", "scriptVer", "eventType", "pageName", "clickName", "eventTime",
                                      "realTime", "extraJson", "prevPage", "prevClick"}));
  EXPECT_EQ(batch["data"][1]["eventType"], "click");
  EXPECT_EQ(batch["data"][1]["pageName"], "导航栏");
  EXPECT_EQ(batch["data"][9]["clickName"], "tab9");
  // The raw body is searched so the code and token cannot hide in any field.
  const auto raw = a.rig.standin.requests(makerRoutes::actionHandle)[1].body;
  EXPECT_EQ(raw.find("U-1"), std::string::npos);
  EXPECT_EQ(raw.find("TOKEN-1"), std::string::npos);

  a.awaitAnswer();
  EXPECT_TRUE(a.queue().empty());
  // A delivered batch also empties the queue in the file, leaving an empty array.
  EXPECT_EQ(a.stored(), Json::array());
}

TEST(Analytics, events_before_start_are_stored_and_sent_by_the_first_tick) {
  AnalyticsRig a;
  a.click("early");
  a.settle();
  // Before start no request is made at all, yet the click is already persisted.
  EXPECT_TRUE(a.rig.standin.requests().empty());
  EXPECT_EQ(a.stored().size(), 1u);
  a.start();
  a.settle();
  EXPECT_EQ(a.batches().size(), 1u);
  a.tick();
  ASSERT_TRUE(a.rig.standin.waitForRequests(makerRoutes::actionHandle, 2));
  const auto batch = a.batches()[1];
  // The first tick sends the early click first and then the appstart event, in the order they were
  // queued.
  ASSERT_EQ(batch["data"].size(), 2u);
  EXPECT_EQ(batch["data"][0]["clickName"], "early");
  EXPECT_EQ(batch["data"][1]["eventType"], "appstart");
}

TEST(Analytics, answers_decide_whether_a_batch_was_delivered) {
  struct Case {
    const char* name;
    Reply reply;
    bool delivered;
    std::vector<std::string> toasts;
  };
  Reply httpError = Reply::envelope(Json::object());
  httpError.status = 502;
  // A batch counts as delivered on any success envelope, with or without data, and on status -2,
  // whose message is shown as a toast. A refusal, another status, an HTTP error or a dropped
  // connection keeps the events both in memory and on disk.
  const std::vector<Case> cases = {
      {"data", Reply::envelope(Json{{"n", 1}}), true, {}},
      {"null data", Reply::envelope(nullptr), true, {}},
      {"status -2", Reply::envelope(nullptr, -2, false, "slow down"), true, {"slow down"}},
      {"refused", Reply::envelope(nullptr, 200, false, "no"), false, {}},
      {"other status", Reply::envelope(nullptr, 500, false, "no"), false, {}},
      {"HTTP error", httpError, false, {}},
      {"dropped", Reply::dropped(), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnalyticsRig a;
    a.start();
    a.rig.standin.script(makerRoutes::actionHandle, {c.reply});
    a.tick();
    ASSERT_TRUE(a.rig.standin.waitForRequests(makerRoutes::actionHandle, 2));
    a.awaitAnswer();
    EXPECT_EQ(a.queue().empty(), c.delivered);
    EXPECT_EQ(a.stored().empty(), c.delivered);
    EXPECT_EQ(a.rig.output.allToasts(), c.toasts);
  }
}

TEST(Analytics, a_failed_batch_goes_again_with_its_event_times_and_new_sending_times) {
  AnalyticsRig a;
  a.start();
  a.rig.standin.script(makerRoutes::actionHandle, {Reply::dropped()});
  a.click("one");
  a.tick();
  ASSERT_TRUE(a.rig.standin.waitForRequests(makerRoutes::actionHandle, 2));
  a.awaitAnswer();
  // The failed batch, appstart plus one click, stays queued.
  EXPECT_EQ(a.queue().size(), 2u);
  a.tick();
  ASSERT_TRUE(a.rig.standin.waitForRequests(makerRoutes::actionHandle, 3));
  const auto batches = a.batches();
  ASSERT_EQ(batches[1]["data"].size(), 2u);
  ASSERT_EQ(batches[2]["data"].size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(batches[1]["data"][i]["eventTime"], batches[2]["data"][i]["eventTime"]);
    // Resent events keep their eventTime but get a new realTime: the clock moved 100 s between the
    // ticks, so the gap is 100'000 ms.
    EXPECT_EQ(batches[2]["data"][i]["realTime"].get<std::int64_t>() -
                  batches[1]["data"][i]["realTime"].get<std::int64_t>(),
              100'000);
  }
  a.awaitAnswer();
  EXPECT_TRUE(a.queue().empty());
}

TEST(Analytics, events_recorded_during_an_upload_stay_queued_and_no_second_upload_starts) {
  AnalyticsRig a;
  a.start();
  auto gate = std::make_shared<standin::Gate>();
  Reply held = Reply::envelope(nullptr);
  // The gate holds the server's answer, so the first upload stays in flight until release.
  held.gate = gate;
  a.rig.standin.script(makerRoutes::actionHandle, {held});
  for (int i = 1; i <= 9; ++i) a.click("first" + std::to_string(i));
  ASSERT_TRUE(a.rig.standin.waitForRequests(makerRoutes::actionHandle, 2));
  for (int i = 1; i <= 12; ++i) a.click("later" + std::to_string(i));
  // Neither the twelve later clicks nor a timer tick may start a second upload while one is
  // pending.
  a.tick();
  a.settle();
  EXPECT_EQ(a.batches().size(), 2u) << "one upload in flight at a time";
  gate->release();
  // The twelve recorded meanwhile make a batch of their own as soon as the first is delivered.
  ASSERT_TRUE(a.rig.standin.waitForRequests(makerRoutes::actionHandle, 3));
  const auto batches = a.batches();
  ASSERT_EQ(batches[1]["data"].size(), 10u);
  // The second batch has twelve events, so a batch is not limited to ten.
  ASSERT_EQ(batches[2]["data"].size(), 12u);
  EXPECT_EQ(batches[2]["data"][0]["clickName"], "later1");
  ASSERT_TRUE(testing::waitUntil([&] { return a.queue().empty(); }));
}

TEST(Analytics, a_corrupt_store_is_moved_aside_and_unknown_kinds_are_dropped) {
  {
    AnalyticsRig a(false);
    // An unterminated JSON document cannot be parsed when the stores open.
    testing::writeFile(a.dir / "AnalyticsData", "{\"kBuriedPointDataList\": [");
    a.openStores();
    a.click("after");
    // The unreadable file is kept byte for byte as AnalyticsData.corrupt, and a fresh store
    // receives the new event.
    EXPECT_EQ(testing::readFile(a.dir / "AnalyticsData.corrupt"), "{\"kBuriedPointDataList\": [");
    ASSERT_EQ(a.stored().size(), 1u);
    EXPECT_EQ(a.stored()[0]["clickName"], "after");
    // Opening the stores also writes ExceptionData as an empty object.
    EXPECT_EQ(testing::readFile(a.dir / "ExceptionData"), "{}");
  }
  {
    AnalyticsRig a(false);
    // Of three stored records only the first survives: shake is no known kind and the last has a
    // text eventTime. A null createdAt is accepted.
    testing::writeFile(
        a.dir / "AnalyticsData",
        R"({"kBuriedPointDataList": [)"
        R"({"eventType":"click","pageName":"p","clickName":"kept","createdAt":null,"eventTime":5},)"
        R"({"eventType":"shake","pageName":"p","clickName":"unknown","eventTime":6},)"
        R"({"eventType":"click","eventTime":"7"}]})");
    // This click happens before openStores, yet after loading it sits behind the stored record.
    a.click("new");
    a.openStores();
    const auto queue = a.queue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].clickName, "kept");
    EXPECT_EQ(queue[0].eventTime, 5);
    EXPECT_EQ(queue[1].clickName, "new");
    EXPECT_EQ(a.stored().size(), 2u);
  }
}

TEST(Analytics, the_queue_is_capped_oldest_first) {
  AnalyticsRig a(false);  // in memory only: the cap is about the queue
  // maxPending plus five clicks drop the five oldest, so the front is click 5.
  a.onLoop([&] {
    for (std::size_t i = 0; i < BuriedPointHelper::maxPending + 5; ++i)
      a.helper.click("p", std::to_string(i));
  });
  const auto queue = a.queue();
  ASSERT_EQ(queue.size(), BuriedPointHelper::maxPending);
  EXPECT_EQ(queue.front().clickName, "5");
}

TEST(Analytics, events_keep_their_stored_form) {
  BuriedPointModel event{BuriedPointEventType::PAGE_HIDE, "首页", "", "2026-01-02 03:04:05", 42};
  EXPECT_EQ(
      event.toJson().dump(),
      R"({"eventType":"pagehide","pageName":"首页","clickName":"","createdAt":"2026-01-02 03:04:05","eventTime":42})");
  EXPECT_EQ(BuriedPointModel::fromJson(event.toJson()), event);
  // buriedPointEventTypeText gives the qualified enum text, which differs from the short name used
  // in storage.
  EXPECT_EQ(buriedPointEventTypeText(BuriedPointEventType::APP_START), "BuriedPointEventType.APP_START");
  const std::vector<std::pair<BuriedPointEventType, const char*>> names = {
      {BuriedPointEventType::APP_START, "appstart"},
      {BuriedPointEventType::APP_STOP, "appstop"},
      {BuriedPointEventType::PAGE_SHOW, "pageshow"},
      {BuriedPointEventType::PAGE_HIDE, "pagehide"},
      {BuriedPointEventType::CLICK, "click"}};
  for (const auto& [type, name] : names) {
    EXPECT_EQ(buriedPointEventTypeName(type), name);
    EXPECT_EQ(buriedPointEventTypeFromName(name), type);
  }
  EXPECT_EQ(buriedPointEventTypeFromName("shake"), std::nullopt);
}

}  // namespace
}  // namespace kestrow
