/*
 * Checks HostDelegate, the part of the host that queues opened files and texts in a GroupDefaults
 * file and hands them to the user interface over a method channel. The Host fixture pairs a
 * delegate with a real queue file, fake window and status item ports, and two connected in-memory
 * messengers, one for the host and one for the interface. The interface pulls with getPendingFiles
 * and getPendingStrings and sets up the tray with setupStatusBar. The delegate pushes
 * onPendingFiles and onPendingStrings back to it. Work the delegate posts is only collected, and
 * runPosted runs it, so each test decides when that deferred work happens.
 */
#include "host_delegate.h"

#include <gtest/gtest.h>

#include "pending_items.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using channel::EncodableList;
using channel::EncodableValue;
using channel::MethodResponse;

// Counts how often the delegate asks to bring the window to the front or to quit.
struct FakeWindow : HostWindowPort {
  int fronts = 0;
  int quits = 0;
  void bringToFront() override { ++fronts; }
  void quit() override { ++quits; }
};

// Keeps every pair of menu titles it is given and the last two callbacks, so a test can act as if
// the tray menu was clicked.
struct FakeStatusItem : StatusItemPort {
  std::vector<std::pair<std::string, std::string>> titles;
  std::function<void()> open, quit;
  void setUp(const std::string& o, const std::string& q, std::function<void()> onOpen,
             std::function<void()> onQuit) override {
    titles.emplace_back(o, q);
    open = std::move(onOpen);
    quit = std::move(onQuit);
  }
};

// A host delegate over a real queue file, and the user interface's end of the channel.
struct Host {
  testing::TempDir dir;
  GroupDefaults defaults{dir.path(), PendingItems::suite};
  FakeWindow window;
  FakeStatusItem statusItem;
  std::vector<std::function<void()>> posted;
  std::unique_ptr<HostDelegate> delegate = makeDelegate();
  channel::BinaryMessenger host, app;
  channel::MethodChannel ui{app, HostDelegate::channelName};
  std::vector<std::pair<std::string, EncodableValue>> pushed;  // calls the interface heard

  // Connecting the two messengers lets calls made on ui reach the handler the delegate registers
  // on host.
  Host() { channel::BinaryMessenger::connect(host, app); }
  std::unique_ptr<HostDelegate> makeDelegate() {
    return std::make_unique<HostDelegate>(
        defaults, window, statusItem, [this](std::function<void()> fn) { posted.push_back(std::move(fn)); });
  }
  std::string file(const std::string& name) {
    testing::writeFile(dir / name, name);
    return std::filesystem::canonical(dir / name).string();
  }
  // Returns whatever answer arrived before invokeMethod returned; if nobody answered, the result
  // is a default-constructed MethodResponse.
  MethodResponse call(const std::string& method, EncodableValue args = {}) {
    MethodResponse answer;
    ui.invokeMethod(method, std::move(args), [&](MethodResponse r) { answer = std::move(r); });
    return answer;
  }
  // Plays the interface's handler: it records each call the delegate pushes and answers it with
  // success.
  void listen() {
    ui.setMethodCallHandler(
        [this](const channel::MethodCall& call, std::unique_ptr<channel::MethodResult> result) {
          pushed.emplace_back(call.method, call.arguments);
          result->success();
        });
  }
  void runPosted() {
    // The list is moved out first, so work posted while these functions run waits for the next
    // runPosted instead of running now.
    auto now = std::move(posted);
    for (auto& fn : now) fn();
  }
};

EncodableValue list(std::initializer_list<std::string> items) {
  return EncodableList(items.begin(), items.end());
}

TEST(HostDelegate, answers_the_interface_as_the_queue_says) {
  struct Case {
    const char* name;
    std::function<void(Host&)> run;
  };
  const std::vector<Case> cases = {
      {"an empty queue answers [] and still brings the window forward",
       [](Host& h) {
         h.delegate->applicationDidFinishLaunching(h.host);
         // Each getPendingFiles and getPendingStrings call brings the window forward, even when
         // the queue is empty, hence two fronts.
         EXPECT_EQ(h.call("getPendingFiles"), MethodResponse::success(EncodableList{}));
         EXPECT_EQ(h.call("getPendingStrings"), MethodResponse::success(EncodableList{}));
         EXPECT_EQ(h.window.fronts, 2);
       }},
      {"each call leaves the other key alone",
       [](Host& h) {
         const auto a = h.file("a.txt");
         h.delegate->openFile(a);
         h.delegate->openContents("text");
         h.delegate->applicationDidFinishLaunching(h.host);
         EXPECT_EQ(h.call("getPendingStrings"), MethodResponse::success(list({"text"})));
         EXPECT_EQ(h.defaults.read(PendingItems::files()).size(), 1u);
         h.delegate->openContents("second");
         // Taking the strings did not touch the file queued before, and the text queued afterwards
         // is still waiting after the files were taken.
         EXPECT_EQ(h.call("getPendingFiles"), MethodResponse::success(list({a})));
         EXPECT_EQ(h.defaults.read(PendingItems::strings()), TextList{"second"});
       }},
      {"a name that matches only when case is ignored is not implemented",
       [](Host& h) {
         h.delegate->openFile(h.file("a.txt"));
         h.delegate->applicationDidFinishLaunching(h.host);
         for (const char* m :
              {"GetPendingFiles", "getpendingfiles", "GETPENDINGSTRINGS", "setupstatusbar", ""}) {
           EXPECT_EQ(h.call(m).kind, MethodResponse::Kind::notImplemented) << m;
         }
         EXPECT_EQ(h.defaults.read(PendingItems::files()).size(), 1u);
         EXPECT_EQ(h.window.fronts, 0);
       }},
      {"items queued before start go out once, in order, by the first getPendingFiles",
       [](Host& h) {
         const auto a = h.file("a.txt"), b = h.file("b.txt");
         const auto missing = (h.dir / "missing").string();
         const auto loop = (h.dir / "loop").string();
         // A link pointing to itself can never be opened, so this path is rejected with the
         // system's reason, like the missing one.
         std::filesystem::create_symlink(loop, loop);
         EXPECT_EQ(h.delegate->openFiles({a, missing, loop, b}),
                   (std::vector<std::string>{missing + " (No such file or directory)",
                                             loop + " (Too many levels of symbolic links)"}))
             << "the paths left out are told with their reasons, to be named in the log";
         h.listen();  // even a handler already in place hears nothing before the interface asks
         h.delegate->applicationDidFinishLaunching(h.host);
         EXPECT_TRUE(h.pushed.empty());
         // The answer holds a and b in the order they were opened; the two rejected paths were
         // never queued.
         EXPECT_EQ(h.call("getPendingFiles"), MethodResponse::success(list({a, b})));
         // After the files went out in the answer, the posted work finds nothing to push.
         h.runPosted();
         EXPECT_TRUE(h.pushed.empty());
         EXPECT_EQ(h.call("getPendingFiles"), MethodResponse::success(EncodableList{}));
       }},
      {"only texts queued: onPendingStrings goes out and onPendingFiles does not",
       [](Host& h) {
         h.delegate->openContents("https://example.com");
         // A hand-over with no text queues nothing; only the link is delivered below.
         h.delegate->openContents(std::nullopt);  // a hand-over without text queues nothing
         h.delegate->applicationDidFinishLaunching(h.host);
         EXPECT_EQ(h.call("getPendingFiles"), MethodResponse::success(EncodableList{}));
         h.listen();
         // The posted work delivers the queued string and empties the strings queue. The files
         // queue was empty, so no onPendingFiles is sent.
         h.runPosted();
         ASSERT_EQ(h.pushed.size(), 1u);
         EXPECT_EQ(h.pushed[0],
                   std::make_pair(std::string("onPendingStrings"), list({"https://example.com"})));
         EXPECT_TRUE(h.defaults.read(PendingItems::strings()).empty());
       }},
      {"setupStatusBar makes the tray menu and touches neither queue nor window",
       [](Host& h) {
         h.delegate->openContents("kept");
         h.delegate->applicationDidFinishLaunching(h.host);
         EXPECT_EQ(h.call("setupStatusBar", channel::EncodableMap{{"open", "Öffnen"}, {"quit", "Beenden"}}),
                   MethodResponse::success());
         // An argument that is not a map still succeeds and falls back to the titles "Open" and
         // "Quit".
         EXPECT_EQ(h.call("setupStatusBar", EncodableValue(7)), MethodResponse::success());
         ASSERT_EQ(h.statusItem.titles.size(), 2u);
         EXPECT_EQ(h.statusItem.titles[0], std::make_pair(std::string("Öffnen"), std::string("Beenden")));
         EXPECT_EQ(h.statusItem.titles[1], std::make_pair(std::string("Open"), std::string("Quit")));
         EXPECT_EQ(h.window.fronts, 0);
         EXPECT_EQ(h.defaults.read(PendingItems::strings()), TextList{"kept"});
         // The tray callbacks bring the window forward and quit; setupStatusBar itself did
         // neither.
         h.statusItem.open();
         h.statusItem.quit();
         EXPECT_EQ(h.window.fronts, 1);
         EXPECT_EQ(h.window.quits, 1);
       }},
      {"a queue that cannot be used leaves the files out, throws nothing and the interface hears why",
       [](Host& h) {
         const auto a = h.file("a.txt");
         // A folder at the queue file's path makes every read fail with "Is a directory".
         // openFiles then reports each file with that reason, and openContents returns false.
         std::filesystem::create_directories(h.defaults.file());  // a folder where the queue file goes
         const auto reason = "Cannot read " + h.defaults.file().string() + ": Is a directory";
         EXPECT_EQ(h.delegate->openFiles({a}), std::vector<std::string>{a + " (" + reason + ")"});
         EXPECT_FALSE(h.delegate->openContents("text"));
         h.delegate->applicationDidFinishLaunching(h.host);
         const auto files = h.call("getPendingFiles");
         // The interface receives an UNAVAILABLE error whose message carries the reason, and the
         // window is still brought forward for each call.
         EXPECT_EQ(files, MethodResponse::error("UNAVAILABLE",
                                                "Files opened with Kestrow cannot be added: " + reason));
         EXPECT_EQ(h.call("getPendingStrings").errorCode, "UNAVAILABLE");
         EXPECT_EQ(h.window.fronts, 2);
         // Once the queue works again, what is opened reaches the interface.
         std::filesystem::remove(h.defaults.file());
         h.listen();
         h.runPosted();
         // The queue is now usable but empty, so the posted work has nothing to push.
         EXPECT_TRUE(h.pushed.empty());
         EXPECT_TRUE(h.delegate->openContents("later"));
         // The interface is already listening, so this text is pushed as soon as it is queued,
         // without any posted work.
         ASSERT_EQ(h.pushed.size(), 1u);
         EXPECT_EQ(h.pushed[0], std::make_pair(std::string("onPendingStrings"), list({"later"})));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    // Each case builds its own Host, with a fresh folder and queue file.
    Host host;
    c.run(host);
    ::testing::internal::GetCapturedStdout();
  }
}

TEST(HostDelegate, files_opened_later_reach_the_listening_interface_once_and_wait_while_nobody_answers) {
  Host h;
  h.delegate->applicationDidFinishLaunching(h.host);
  // The first answer and the posted work come before any listener exists; later opens are pushed
  // straight to the interface.
  h.call("getPendingFiles");
  h.runPosted();

  // The interface has no handler yet: the call is not answered and the file stays queued.
  const auto a = h.file("a.txt"), b = h.file("b.txt");
  h.delegate->openFile(a);
  // The push went out but nobody answered, so the file is still queued.
  EXPECT_EQ(h.defaults.read(PendingItems::files()).size(), 1u);

  h.listen();
  h.delegate->openFiles({b});
  ASSERT_EQ(h.pushed.size(), 1u);
  // The next open pushes both files in one call, the waiting one first, and empties the queue.
  EXPECT_EQ(h.pushed[0], std::make_pair(std::string("onPendingFiles"), list({a, b})));
  EXPECT_TRUE(h.defaults.read(PendingItems::files()).empty());
  EXPECT_EQ(h.call("getPendingFiles"), MethodResponse::success(EncodableList{}));
}

TEST(HostDelegate, a_second_start_queues_in_its_own_process_and_the_running_one_delivers_after_reload) {
  Host running;
  running.delegate->applicationDidFinishLaunching(running.host);
  running.call("getPendingFiles");
  running.listen();
  running.runPosted();

  // The second start: its own store and delegate over the same file; its interface never asks.
  const auto a = running.file("a.txt");
  GroupDefaults secondStore(running.dir.path(), PendingItems::suite);
  FakeWindow secondWindow;
  FakeStatusItem secondStatus;
  // This post function drops everything, so the second delegate can only reach the running one
  // through the shared queue file.
  HostDelegate second(secondStore, secondWindow, secondStatus, [](std::function<void()>) {});
  second.openFiles({a});
  EXPECT_TRUE(running.pushed.empty());

  running.defaults.reload();
  running.defaults.reload();
  // Two reloads lead to a single delivery: the second reload finds nothing new.
  ASSERT_EQ(running.pushed.size(), 1u);
  EXPECT_EQ(running.pushed[0], std::make_pair(std::string("onPendingFiles"), list({a})));
  // The window is brought forward for the first answer and again for this delivery.
  EXPECT_EQ(running.window.fronts, 2);  // the first answer, then this delivery
}

TEST(HostDelegate, many_files_opened_at_once_are_one_write_of_the_queue_and_one_delivery) {
  Host running;
  running.delegate->applicationDidFinishLaunching(running.host);
  running.call("getPendingFiles");
  running.listen();
  running.runPosted();

  // A file manager hands a second start many files (one of them gone): its queue file is written once.
  std::vector<std::string> paths;
  EncodableList expected;
  for (int i = 0; i < 500; ++i) {
    paths.push_back(running.file("f" + std::to_string(i) + ".txt"));
    expected.emplace_back(paths.back());
  }
  // A path that does not exist is put at index 250, in the middle of the 500 real files.
  paths.insert(paths.begin() + 250, (running.dir / "gone.txt").string());
  GroupDefaults secondStore(running.dir.path(), PendingItems::suite);
  int writes = 0;
  auto counting = secondStore.observe(PendingItems::files().name, GroupDefaults::Observe::changesOnly,
                                      [&writes] { ++writes; });
  FakeWindow secondWindow;
  FakeStatusItem secondStatus;
  HostDelegate second(secondStore, secondWindow, secondStatus, [](std::function<void()>) {});
  ::testing::internal::CaptureStdout();
  second.openFiles(paths);
  ::testing::internal::GetCapturedStdout();
  // The counting observer heard one change to the files key for all 501 paths. The gone path was
  // left out, so 500 bookmarks are queued.
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(secondStore.read(PendingItems::files()).size(), 500u);

  // The running instance hears the change once and hands all of it over in one call, in order.
  running.defaults.reload();
  running.defaults.reload();
  ASSERT_EQ(running.pushed.size(), 1u);
  // The running side pushes the 500 paths in one call, in the order they were given, and then
  // clears its queue.
  EXPECT_EQ(running.pushed[0], std::make_pair(std::string("onPendingFiles"), EncodableValue(expected)));
  EXPECT_TRUE(running.defaults.read(PendingItems::files()).empty());
}

TEST(HostDelegate, taking_delivered_files_keeps_those_appended_meanwhile_and_repeated_ones) {
  Host h;
  const auto a = h.file("a.txt"), b = h.file("b.txt");
  h.delegate->openFiles({a, b, a});
  h.delegate->applicationDidFinishLaunching(h.host);
  const auto delivered = h.defaults.read(PendingItems::files());
  // Another start appends while the interface is being answered; the answered items leave the
  // queue wherever they are, each as often as it was answered.
  GroupDefaults other(h.dir.path(), PendingItems::suite);
  MethodResponse answer;
  h.ui.invokeMethod("getPendingFiles", {}, [&](MethodResponse r) {
    answer = std::move(r);
    // During the answer another store puts a second copy of b at the front. The queue holds b, a,
    // b, a around the time the answered a, b and a are taken. Taking a twice and b once leaves
    // exactly one b, wherever the insert falls.
    other.update<ByteList>(PendingItems::files(),
                           [&](ByteList& list) { list.insert(list.begin(), delivered[1]); });
  });
  EXPECT_EQ(answer, MethodResponse::success(list({a, b, a})));
  EXPECT_EQ(h.defaults.read(PendingItems::files()), ByteList{delivered[1]});
}

TEST(HostDelegate, a_queue_left_by_a_crash_is_delivered_by_the_next_start) {
  Host h;
  const auto a = h.file("a.txt");
  h.delegate->openFile(a);
  h.delegate->applicationDidFinishLaunching(h.host);
  // Dropping the delegate leaves the queued bookmark in the file, never delivered.
  h.delegate.reset();  // the process ends before the interface asked

  GroupDefaults restarted(h.dir.path(), PendingItems::suite);
  HostDelegate next(restarted, h.window, h.statusItem, [](std::function<void()>) {});
  channel::BinaryMessenger messenger;
  next.applicationDidFinishLaunching(messenger);
  MethodResponse answer;
  // This messenger is not connected to another one, and the call still reaches the handler the new
  // delegate registered on it.
  channel::MethodChannel(messenger, HostDelegate::channelName)
      .invokeMethod("getPendingFiles", {}, [&](MethodResponse r) { answer = std::move(r); });
  EXPECT_EQ(answer, MethodResponse::success(list({a})));
}

}  // namespace
}  // namespace kestrow
