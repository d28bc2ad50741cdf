// The message tab over a store of 200 chats and about 50,000 messages, the newest chat holding 5,000
// of them (texts of every length, some files and photos): the time from creating the tab to its
// first frame with that conversation, the frames while it is scrolled from the newest message to the
// oldest, the frame in which a text arrives while it shows older messages, the frames while the
// chats are scrolled, and opening other chats. Runs offscreen with the software scene graph,
// over a headless core with the real chat controller. Prints one line per figure.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software kestrow_bench_msg_tab

#include <fmt/format.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <numeric>
#include <vector>

#include "bridge/route_table.h"
#include "pages/chat/msg_tab/chat_pages.h"
#include "pages/chat/msg_tab/msg_tab_view_model.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/find_item.h"
#include "support/headless_app.h"
#include "support/no_reveal.h"
#include "support/temp_dir.h"

using namespace kestrow;

namespace {

using kestrow::testing::findItem;
using kestrow::testing::NoReveal;

constexpr int messageCount = 5000;
// The other chats of a store of 200 chats and about 50,000 messages.
constexpr int otherChats = 199;
constexpr int otherMessages = 225;

double ms(const QElapsedTimer& t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// A conversation as people write one: mostly short texts, now and then a long one over several
// lines, a file every 20 messages and a photo every 50, a few minutes apart.
ChatModel conversation(ChatModel chat, const std::string& own, const std::filesystem::path& photos, int count,
                       std::int64_t start) {
  for (int i = 0; i < count; ++i) {
    MsgInfo m;
    const bool received = i % 3 != 0;
    m.uuid = received ? chat.uuid : own;
    m.alias = received ? chat.alias : "me";
    m.id = start + i * 97'000;
    m.sendTime = m.id;
    m.isRead = 1;
    m.isMine = received ? 1 : 0;
    m.ip = chat.ip;
    if (i % 50 == 25) {
      m.msgType = MsgInfo::file;
      m.msg = (photos / fmt::format("photo-{}.jpg", i % 10)).string();
      m.fileName = fmt::format("photo-{}.jpg", i % 10);
    } else if (i % 20 == 10) {
      m.msgType = MsgInfo::file;
      m.msg = fmt::format("/home/mira/Documents/report-{}.pdf", i);
      m.fileName = fmt::format("report-{}.pdf", i);
    } else if (i % 7 == 0) {
      m.msg = fmt::format(
          "Message {}: a longer one that wraps over several lines of the bubble, with a list:\n- first\n"
          "- second, which says a little more than the first one does\n- third\nand a last line.",
          i);
    } else {
      m.msg = fmt::format("short text {}", i);
    }
    chat.msgLists.pushFront(std::move(m));  // newest first
  }
  return chat;
}

struct FrameFigures {
  int frames = 0;
  double median = 0;
  double mean = 0;
  double worst = 0;
  int worstStep = 0;
  int over16 = 0;
  int over50 = 0;
};

FrameFigures summarise(std::vector<double> times) {
  FrameFigures f;
  if (times.empty()) return f;
  f.frames = static_cast<int>(times.size());
  f.mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
  f.over16 = static_cast<int>(std::count_if(times.begin(), times.end(), [](double t) { return t > 16.7; }));
  f.over50 = static_cast<int>(std::count_if(times.begin(), times.end(), [](double t) { return t > 50; }));
  f.worstStep = static_cast<int>(std::max_element(times.begin(), times.end()) - times.begin());
  std::sort(times.begin(), times.end());
  f.median = times[times.size() / 2];
  f.worst = times.back();
  return f;
}

// Renders one frame and answers how long it took on the GUI thread.
double frame(QQuickWindow& window) {
  bool swapped = false;
  auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  QElapsedTimer t;
  t.start();
  window.update();
  while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  QObject::disconnect(c);
  return ms(t);
}

// The id of the message in the middle of the list's view, 0 when none.
std::int64_t centreMessage(QQuickItem& list, const QAbstractItemModel& messages) {
  int row = -1;
  QMetaObject::invokeMethod(&list, "indexAt", Q_RETURN_ARG(int, row),
                            Q_ARG(qreal, list.property("contentX").toDouble() + list.width() / 2),
                            Q_ARG(qreal, list.property("contentY").toDouble() + list.height() / 2));
  if (row < 0) return 0;
  return messages.data(messages.index(row, 0), MessageListModel::MessageIdRole).toLongLong();
}

int run(const std::filesystem::path& root) {
  CoreLoop loop;
  loop.start();
  testing::FakeUiPort ui;
  std::unique_ptr<testing::HeadlessApp> app;
  loop.callSync([&] {
    app = std::make_unique<testing::HeadlessApp>(
        loop, ui, testing::HeadlessAppSetup{.home = root / "home", .downloads = root / "received"});
    auto& chats = app->features->chats();
    std::vector<Device> devices = {Device{.id = "phone",
                                          .ip = "127.0.0.1",
                                          .version = "2.1",
                                          .port = 1,
                                          .https = false,
                                          .alias = "Pixel of Mira",
                                          .deviceModel = "Pixel 7",
                                          .deviceType = DeviceType::mobile}};
    for (int i = 0; i < otherChats; ++i) {
      devices.push_back(Device{.id = fmt::format("peer-{:03}", i),
                               .ip = "127.0.0.1",
                               .version = "2.1",
                               .port = 1,
                               .https = false,
                               .alias = fmt::format("Device {:03}", i),
                               .deviceModel = i % 2 ? "macOS" : "iPhone",
                               .deviceType = i % 2 ? DeviceType::desktop : DeviceType::mobile});
    }
    chats.addDevice(devices, true);
    // The big conversation is the newest, so the tab opens it first.
    chats.updateChat(conversation(*chats.getChatWithId("phone"), chats.ownUuid(), root / "photos",
                                  messageCount, 1'700'000'000'000));
    for (int i = 0; i < otherChats; ++i) {
      chats.updateChat(conversation(*chats.getChatWithId(fmt::format("peer-{:03}", i)), chats.ownUuid(),
                                    root / "photos", otherMessages, 1'600'000'000'000 + i * 1'000'000));
    }
  });
  auto flow = loop.callSync([&] { return app->features->chat().createTab(std::make_shared<NoReveal>()); });

  QQuickWindow window;
  window.resize(1080, 740);
  window.show();
  auto& qml = appQml();

  QQmlComponent component(&qml.engine, RouteTable::resource("pages/chat/msg_tab/MsgTab.qml"));
  {
    // The tab once without a core, so that the figure below does not include compiling its QML, which
    // the app does once a run.
    MsgTabViewModel empty(
        nullptr, nullptr, [](const char* key) { return QString::fromUtf8(key); },
        [](std::string_view key) { return std::string(key); });
    std::unique_ptr<QQuickItem> warm(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"vm", QVariant::fromValue(static_cast<QObject*>(&empty))}})));
    if (warm) {
      warm->setParentItem(window.contentItem());
      frame(window);
    }
  }

  QElapsedTimer clock;
  clock.start();
  auto vm = std::make_unique<MsgTabViewModel>(
      &loop, flow, [&qml](const char* key) { return qml.tr.text(QString::fromUtf8(key)); },
      [&qml](std::string_view key) {
        return qml.tr.text(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))).toStdString();
      });
  std::unique_ptr<QQuickItem> tab(qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{"vm", QVariant::fromValue(static_cast<QObject*>(vm.get()))}})));
  if (!tab) {
    fmt::print("message tab failed to load: {}\n", component.errorString().toStdString());
    return 1;
  }
  tab->setParentItem(window.contentItem());
  tab->setSize(QSizeF(1080, 740));
  auto* list = findItem(tab.get(), "messageList");
  auto* messages = qobject_cast<QAbstractItemModel*>(vm->messages());
  // Frames all along, as a shown window draws them: the slowest is how long the window stood still.
  std::vector<double> opening;
  while ((messages->rowCount() < messageCount || !findItem(tab.get(), "message0")) &&
         clock.elapsed() < 30'000) {
    opening.push_back(frame(window));
  }
  const double firstFrame = ms(clock);
  const FrameFigures opened = summarise(opening);
  if (messages->rowCount() < messageCount || !list) {
    fmt::print("the conversation did not show\n");
    return 1;
  }

  // From the newest message (the bottom) to the oldest, a third of the view per frame.
  std::vector<double> scrolling;
  const double step = list->height() / 3;
  for (int i = 0; i < 200'000 && !list->property("atYBeginning").toBool(); ++i) {
    const double top = list->property("originY").toDouble();
    list->setProperty("contentY", std::max(top, list->property("contentY").toDouble() - step));
    scrolling.push_back(frame(window));
  }
  const FrameFigures scrolled = summarise(scrolling);

  // Back to the middle, then a text arrives.
  const double middle = list->property("originY").toDouble() + list->property("contentHeight").toDouble() / 2;
  list->setProperty("contentY", middle);
  for (int i = 0; i < 5; ++i) frame(window);
  const double before = list->property("contentY").toDouble();
  const std::int64_t centreBefore = centreMessage(*list, *messages);
  QElapsedTimer arrival;
  arrival.start();
  loop.callSync([&] {
    MsgInfo m;
    m.uuid = "phone";
    m.alias = "Pixel of Mira";
    m.id = 1'800'000'000'000;
    m.sendTime = m.id;
    m.msg = "are you still there?";
    m.isMine = 1;
    m.ip = "127.0.0.1";
    app->features->chats().addMsgInfo(std::move(m));
  });
  std::vector<double> arrivalFrames;
  while (messages->rowCount() == messageCount && arrival.elapsed() < 10'000)
    arrivalFrames.push_back(frame(window));
  for (int i = 0; i < 3; ++i) arrivalFrames.push_back(frame(window));
  const double arrived = ms(arrival);
  const FrameFigures afterArrival = summarise(arrivalFrames);
  const std::int64_t centreAfter = centreMessage(*list, *messages);
  const double moved = list->property("contentY").toDouble() - before;

  // The chats from the first to the last, a third of the list per frame.
  std::vector<double> chatScrolling;
  if (auto* chatList = findItem(tab.get(), "deviceList")) {
    const double chatStep = chatList->height() / 3;
    for (int i = 0; i < 10'000 && !chatList->property("atYEnd").toBool(); ++i) {
      chatList->setProperty("contentY", chatList->property("contentY").toDouble() + chatStep);
      chatScrolling.push_back(frame(window));
    }
  }
  const FrameFigures chatsScrolled = summarise(chatScrolling);

  // Other chats opened one after the other as a tap on their tile does, each until the first frame
  // that shows its conversation.
  std::vector<double> switches;
  for (int k = 1; k <= 20; ++k) {
    const QString before = vm->property("selectedAlias").toString();
    QElapsedTimer t;
    t.start();
    vm->selectChat((k * 37) % (otherChats + 1));
    while (vm->property("selectedAlias").toString() == before && t.elapsed() < 10'000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    frame(window);
    switches.push_back(ms(t));
  }
  const FrameFigures switched = summarise(switches);

  fmt::print(
      "message tab, first frame with the conversation of {} messages: {:.1f} ms, slowest frame meanwhile "
      "{:.1f} ms of {}\n",
      messageCount, firstFrame, opened.worst, opened.frames);
  fmt::print(
      "message tab, scrolling {} messages from the newest to the oldest: {} frames, median {:.1f} ms, mean "
      "{:.1f} ms, worst {:.1f} ms (step {}), {} over 16.7 ms, {} over 50 ms\n",
      messageCount, scrolled.frames, scrolled.median, scrolled.mean, scrolled.worst, scrolled.worstStep,
      scrolled.over16, scrolled.over50);
  fmt::print(
      "message tab, a text arriving while older messages show: in the list after {:.1f} ms, worst frame "
      "{:.1f} ms, contentY moved by {:.0f} px, the message in the middle of the view {}\n",
      arrived, afterArrival.worst, moved, centreAfter == centreBefore ? "stayed" : "changed");

  fmt::print(
      "message tab, scrolling the {} chats from the first to the last: {} frames, median {:.1f} ms, worst "
      "{:.1f} ms, {} over 16.7 ms, {} over 50 ms\n",
      otherChats + 1, chatsScrolled.frames, chatsScrolled.median, chatsScrolled.worst, chatsScrolled.over16,
      chatsScrolled.over50);
  fmt::print("message tab, another chat opened to its first frame: median {:.1f} ms, worst {:.1f} ms of {}\n",
             switched.median, switched.worst, switched.frames);

  tab.reset();
  vm.reset();
  loop.callSync([&] {
    flow.reset();
    app->features->shutdown();
    app.reset();
  });
  loop.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication application(argc, argv);
  RouteTable routes;
  registerChatPages(routes, PageContext{});

  testing::TempDir root("kestrow-msg-tab-bench");
  std::filesystem::create_directories(root.path() / "photos");
  for (int i = 0; i < 10; ++i) {
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(i * 30, 160, 200));
    photo.save(QString::fromStdString((root.path() / "photos" / fmt::format("photo-{}.jpg", i)).string()));
  }
  return run(root.path());
}
