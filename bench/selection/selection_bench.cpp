// A selection of 10,000 files (a quarter of them small PNG and JPEG photos), added as a drop adds it:
// first as 10,000 paths, then as their one folder. For each: the time until the selection is
// published on the core loop, until the send tab's state holds it, until the window thread has the
// snapshot, until the send tab and the selected-files page show it, and the longest stall of the
// window thread meanwhile. Then the selected-files page is scrolled from top to bottom one step per
// frame (frame times, thumbnails asked of the image provider), and an unrelated change (a device
// found) and the removal of one row are timed while the page shows the middle of the list. A
// selection of 100 files in the same run is the baseline. Runs offscreen with the software scene
// graph, its core on 127.0.0.1. Prints one line per figure.
//
//   ./scripts/in-loopback-netns.sh build/bench/selection/kestrow_bench_selection
//
// (offscreen and software unless QT_QPA_PLATFORM and QT_QUICK_BACKEND say otherwise)

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQuickAsyncImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/net/discovery/nearby_devices_service.h"
#include "core/runtime/log_util.h"
#include "pages/send/send_tab/send_tab_view_model.h"
#include "shell/app_qml.h"
#include "support/find_item.h"
#include "support/headless_app.h"
#include "support/run_on.h"
#include "support/silent_ui.h"
#include "support/temp_dir.h"
#include "widgets/thumbnail_provider.h"

using namespace kestrow;
namespace fs = std::filesystem;

namespace {

using kestrow::testing::findItem;

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The app's thumbnail provider, counting what the views ask of it.
class CountingThumbnails final : public QQuickAsyncImageProvider {
 public:
  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& size) override {
    {
      std::lock_guard lock(_mutex);
      ++_requests;
      _ids.insert(id);
    }
    return _inner.requestImageResponse(id, size);
  }
  // Requests and distinct files since the last call.
  std::pair<int, int> take() {
    std::lock_guard lock(_mutex);
    const std::pair<int, int> out{_requests, static_cast<int>(_ids.size())};
    _requests = 0;
    _ids.clear();
    return out;
  }

 private:
  std::mutex _mutex;
  int _requests = 0;
  QSet<QString> _ids;
  ThumbnailProvider _inner;
};

// The longest time the window thread went without serving its event loop.
class StallWatch {
 public:
  StallWatch() {
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(1);
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      _longest = std::max(_longest, msBetween(_last, now));
      _last = now;
    });
  }
  void start() {
    _last = Clock::now();
    _longest = 0;
    _timer.start();
  }
  double stop() {
    _timer.stop();
    return std::max(_longest, msBetween(_last, Clock::now()));
  }

 private:
  QTimer _timer;
  Clock::time_point _last;
  double _longest = 0;
};

bool waitUntil(const std::function<bool()>& done, int limitMs = 60'000) {
  const auto start = Clock::now();
  while (!done()) {
    if (msBetween(start, Clock::now()) > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

// Renders one frame and returns the time it took.
double frame(QQuickWindow& window) {
  bool swapped = false;
  auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  const auto start = Clock::now();
  window.update();
  waitUntil([&] { return swapped; });
  QObject::disconnect(c);
  return msBetween(start, Clock::now());
}

// Lets the provider's pool finish what the views asked for.
void settle() {
  const auto start = Clock::now();
  while (msBetween(start, Clock::now()) < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// `count` files in a folder of their own, every fourth a photo (PNG and JPEG in turn).
void makeFiles(const fs::path& folder, int count, const std::vector<QByteArray>& photos) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    if (i % 4 == 0) {
      const int which = (i / 4) % static_cast<int>(photos.size());
      const auto name = fmt::format("file-{:05}.{}", i, which % 2 == 0 ? "png" : "jpg");
      testing::writeFile(folder / name, photos[static_cast<std::size_t>(which)].toStdString());
    } else {
      testing::writeFile(folder / fmt::format("file-{:05}.txt", i), fmt::format("notes {}", i));
    }
  }
}

std::vector<QByteArray> encodePhotos() {
  std::vector<QByteArray> out;
  for (int i = 0; i < 8; ++i) {
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x)
        photo.setPixel(x, y, QColor::fromHsv((i * 40 + x / 4) % 360, 80 + y / 4, 200).rgb());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, i % 2 == 0 ? "PNG" : "JPG");
    out.push_back(bytes);
  }
  return out;
}

struct AddFigures {
  double publishedMs = 0;  // the selection notifier published it (core loop)
  double tabStateMs = 0;   // the send tab's state holds it (core loop)
  double mirroredMs = 0;   // the window thread has the send tab's snapshot
  double tabShownMs = 0;   // the send tab's view model and its panel show the count
  double pageRowsMs = 0;   // the selected-files page's list has every row
  double frameMs = 0;      // the next frame after that was shown
  double stallMs = 0;      // the longest stall of the window thread from the drop to that frame
};

struct ScrollFigures {
  int frames = 0;
  double meanMs = 0;
  double slowestMs = 0;
  int over50 = 0;
};

// The core (the app's features, built as the app builds them) with the send tab and the
// selected-files page over it in one window, as the home page and the page pushed on it.
class Bench {
 public:
  Bench(const fs::path& home, CountingThumbnails& thumbnails) : _thumbnails(thumbnails) {
    loop.start();
    loop.callSync([&] {
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui, testing::HeadlessAppSetup{.home = home / "core", .downloads = home / "Downloads"});
    });
    // The discovery workers as the splash starts them; the send tab's first scan then runs on loopback.
    testing::runOn(loop, app->features->discovery().start(std::string("127.0.0.1")));
    selection = &app->transfer().sendSelection();
    send = &app->features->send();

    window.resize(1080, 740);
    window.show();
    tabVm = std::make_unique<SendTabViewModel>(SendTabViewModel::Deps{.loop = &loop, .feature = send});
    tab = create("qrc:/kestrow/pages/send/send_tab/SendTab.qml", tabVm.get());
    tab->setSize(QSizeF(912, 740));
    // A mirror of the send tab's state of our own, to see when the snapshot reaches this thread.
    mirror = std::make_unique<StateMirror<SendTabState>>(loop, send->state());
    QObject::connect(mirror.get(), &StateMirrorBase::changed, [this] {
      if (_expect >= 0 && static_cast<int>(mirror->state()->selection->size()) == _expect && !_mirrored)
        _mirrored = Clock::now();
    });
    QObject::connect(tabVm.get(), &SendTabViewModel::changed, [this] {
      if (_expect >= 0 && tabVm->fileCount() == _expect && !_tabShown) _tabShown = Clock::now();
    });
    frame(window);
    waitUntil([&] { return !tabVm->scanning(); }, 20'000);
    settle();
  }

  ~Bench() {
    closePage();
    delete tab;
    tabVm.reset();
    mirror.reset();
    loop.callSync([&] {
      app->features->shutdown();
      app.reset();
    });
    loop.stop();
  }

  QQuickItem* create(const char* url, QObject* vm) {
    QQmlComponent component(&appQml().engine, QUrl(url));
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue(vm)}, {"parent", QVariant::fromValue(window.contentItem())}}));
    if (!item) {
      fmt::print("{} failed to load: {}\n", url, component.errorString().toStdString());
      std::exit(1);
    }
    return item;
  }

  // The page as the navigator opens it: a view model of its own, the send tab hidden below it.
  void openPage() {
    pageVm = std::make_unique<SendTabViewModel>(SendTabViewModel::Deps{.loop = &loop, .feature = send});
    page = create("qrc:/kestrow/pages/send/selected_files/SelectedFilesPage.qml", pageVm.get());
    page->setSize(QSizeF(1080, 740));
    tab->setVisible(false);
    list = findItem(page, "selectedFiles");
  }
  void closePage() {
    delete page;
    page = nullptr;
    list = nullptr;
    pageVm.reset();
    tab->setVisible(true);
  }

  void clear() {
    loop.callSync([&] { selection->dispatch(ClearSelectionAction{}); });
    waitUntil([&] { return tabVm->fileCount() == 0 && (!pageVm || pageVm->fileCount() == 0); });
    frame(window);
    settle();
  }

  // Adds the paths as a drop does and follows the selection until it is shown.
  AddFigures add(std::vector<std::string> paths, int expect) {
    _expect = expect;
    _mirrored.reset();
    _tabShown.reset();
    std::atomic<Clock::rep> published{0};
    std::atomic<Clock::rep> tabState{0};
    Subscription onSelection;
    Subscription onTab;
    loop.callSync([&] {
      onSelection = selection->subscribe([&](const auto& s) {
        if (static_cast<int>(s->size()) == expect && published == 0)
          published = Clock::now().time_since_epoch().count();
      });
      onTab = send->state().subscribe([&](const auto& s) {
        if (static_cast<int>(s->selection->size()) == expect && tabState == 0)
          tabState = Clock::now().time_since_epoch().count();
      });
    });

    StallWatch stall;
    stall.start();
    const auto start = Clock::now();
    loop.post([this, paths = std::move(paths)]() mutable {
      app->features->addPathsToSelection(std::move(paths), false);
    });
    waitUntil([&] { return _tabShown.has_value() && (!list || list->property("count").toInt() == expect); });
    const auto rows = Clock::now();
    frame(window);
    const auto shown = Clock::now();
    AddFigures out;
    out.stallMs = stall.stop();
    loop.callSync([&] {
      onSelection.reset();
      onTab.reset();
    });
    const auto at = [](Clock::rep ticks) { return Clock::time_point(Clock::duration(ticks)); };
    out.publishedMs = msBetween(start, at(published));
    out.tabStateMs = msBetween(start, at(tabState));
    out.mirroredMs = _mirrored ? msBetween(start, *_mirrored) : -1;
    out.tabShownMs = _tabShown ? msBetween(start, *_tabShown) : -1;
    out.pageRowsMs = list ? msBetween(start, rows) : -1;
    out.frameMs = msBetween(start, shown);
    _expect = -1;
    return out;
  }

  // Rows of the list that hold a delegate now (shown or in the view's cache buffer), and how many of
  // them have a thumbnail to decode.
  std::pair<int, int> builtRows() const {
    int rows = 0;
    int photos = 0;
    auto* content = qvariant_cast<QQuickItem*>(list->property("contentItem"));
    for (auto* child : content->childItems()) {
      if (!child->isVisible() || !child->property("item").isValid()) continue;
      ++rows;
      if (!child->property("item").toMap().value("thumbnail").toString().isEmpty()) ++photos;
    }
    return {rows, photos};
  }

  ScrollFigures scroll() {
    std::vector<double> times;
    const double end = list->property("contentHeight").toDouble() - list->height();
    for (double y = 0; y <= end; y += 90) {
      list->setProperty("contentY", y);
      times.push_back(frame(window));
    }
    ScrollFigures out;
    out.frames = static_cast<int>(times.size());
    if (times.empty()) return out;
    double sum = 0;
    for (double t : times) sum += t;
    out.meanMs = sum / static_cast<double>(times.size());
    out.slowestMs = *std::max_element(times.begin(), times.end());
    out.over50 = static_cast<int>(std::count_if(times.begin(), times.end(), [](double t) { return t > 50; }));
    return out;
  }

  // Runs `change` on the core loop and measures the window thread until the page shows the result.
  struct ChangeFigures {
    double stallMs = 0;
    double shownMs = 0;
    int thumbnailRequests = 0;
    double contentYBefore = 0;
    double contentYAfter = 0;
  };
  ChangeFigures change(const std::function<void()>& onCore, const std::function<bool()>& done) {
    ChangeFigures out;
    _thumbnails.take();
    out.contentYBefore = list->property("contentY").toDouble();
    StallWatch stall;
    stall.start();
    const auto start = Clock::now();
    loop.post(onCore);
    waitUntil(done);
    frame(window);
    out.shownMs = msBetween(start, Clock::now());
    out.stallMs = stall.stop();
    out.contentYAfter = list->property("contentY").toDouble();
    settle();
    out.thumbnailRequests = _thumbnails.take().first;
    return out;
  }

  CoreLoop loop;
  testing::SilentUi ui;
  std::unique_ptr<testing::HeadlessApp> app;
  SelectedSendingFilesNotifier* selection = nullptr;
  SendFeature* send = nullptr;
  QQuickWindow window;
  std::unique_ptr<SendTabViewModel> tabVm;
  std::unique_ptr<SendTabViewModel> pageVm;
  std::unique_ptr<StateMirror<SendTabState>> mirror;
  QQuickItem* tab = nullptr;
  QQuickItem* page = nullptr;
  QQuickItem* list = nullptr;

 private:
  CountingThumbnails& _thumbnails;
  int _expect = -1;
  std::optional<Clock::time_point> _mirrored;
  std::optional<Clock::time_point> _tabShown;
};

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

void printAdd(const char* how, int count, const AddFigures& f) {
  fmt::print(
      "adding {} files {}: published {:.1f} ms, send tab state {:.1f} ms, window thread has it {:.1f} ms, "
      "send "
      "tab shows it {:.1f} ms, page rows {:.1f} ms, next frame {:.1f} ms; longest window stall {:.1f} ms\n",
      count, how, f.publishedMs, f.tabStateMs, f.mirroredMs, f.tabShownMs, f.pageRowsMs, f.frameMs,
      f.stallMs);
}

// Everything measured over one selection of `count` files.
void measure(Bench& bench, CountingThumbnails& thumbnails, const fs::path& folder, int count) {
  const auto paths = filesIn(folder);

  // The drop onto the send tab, the selected-files page not open.
  bench.clear();
  printAdd("as paths, send tab", count, bench.add(paths, count));
  bench.clear();
  printAdd("as a folder, send tab", count, bench.add({folder.string()}, count));

  // The same with the page open over the send tab.
  bench.clear();
  bench.openPage();
  frame(bench.window);
  settle();
  thumbnails.take();
  printAdd("as paths, page open", count, bench.add(paths, count));
  settle();
  const auto first = thumbnails.take();
  const auto shown = bench.builtRows();
  fmt::print("page showing {} new files: {} rows built ({} with a photo), {} thumbnails asked ({} files)\n",
             count, shown.first, shown.second, first.first, first.second);
  bench.closePage();

  // Opening the page over the selection, then scrolling it to the end.
  settle();
  thumbnails.take();
  const auto openStart = Clock::now();
  bench.openPage();
  waitUntil([&] { return bench.list->property("count").toInt() == count; });
  frame(bench.window);
  const double openMs = msBetween(openStart, Clock::now());
  settle();
  const auto opened = thumbnails.take();
  const auto built = bench.builtRows();
  fmt::print(
      "page opened over {} files: first frame with rows {:.1f} ms; {} rows built ({} with a photo), {} "
      "thumbnails asked ({} files)\n",
      count, openMs, built.first, built.second, opened.first, opened.second);

  const auto scrolled = bench.scroll();
  settle();
  const auto asked = thumbnails.take();
  fmt::print(
      "scrolling {} files to the end: {} frames, mean {:.1f} ms, slowest {:.1f} ms, {} over 50 ms; {} "
      "thumbnails asked ({} files, {} photos in the list)\n",
      count, scrolled.frames, scrolled.meanMs, scrolled.slowestMs, scrolled.over50, asked.first, asked.second,
      (count + 3) / 4);

  // In the middle of the list: a device found (the selection unchanged), then one row removed.
  bench.list->setProperty("contentY", bench.list->property("contentHeight").toDouble() / 2);
  frame(bench.window);
  settle();
  thumbnails.take();
  Device peer;
  peer.id = "bench-peer";
  peer.ip = "127.0.0.2";
  peer.version = "2.1";
  peer.port = 7826;
  peer.alias = "Bench";
  auto* nearby = bench.app->features->discovery().nearby();
  const auto found = bench.change(
      [&bench, nearby, peer] {
        boost::asio::co_spawn(bench.loop.context(), nearby->dispatch(RegisterDeviceAction{peer}),
                              boost::asio::detached);
      },
      [&] { return bench.pageVm->deviceCount() == 1; });
  fmt::print(
      "a device found, page in the middle of {} files: shown {:.1f} ms, longest window stall {:.1f} ms, {} "
      "thumbnails asked again, scrolled from {:.0f} to {:.0f}\n",
      count, found.shownMs, found.stallMs, found.thumbnailRequests, found.contentYBefore,
      found.contentYAfter);
  bench.loop.callSync([&] { nearby->dispatch(ClearFoundDevicesAction{}); });
  waitUntil([&] { return bench.pageVm->deviceCount() == 0; });

  const auto removed = bench.change(
      [&bench] {
        bench.selection->dispatch(RemoveSelectedFileAction{std::size_t{0}, std::nullopt});
      },
      [&] { return bench.list->property("count").toInt() == count - 1; });
  fmt::print(
      "one row removed, page in the middle of {} files: shown {:.1f} ms, longest window stall {:.1f} ms, {} "
      "thumbnails asked again, scrolled from {:.0f} to {:.0f}\n",
      count, removed.shownMs, removed.stallMs, removed.thumbnailRequests, removed.contentYBefore,
      removed.contentYAfter);
  bench.closePage();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  testing::TempDir root("kestrow-selection-bench");

  // Logging as the app sets it up: every record to the log file and to the console (here a sink that
  // formats and writes it as the console sink does, into nothing).
  LogRoot::setThreshold(LogLevel::info);
  auto logFile = std::make_shared<LogFile>(root.path() / "log.txt");
  LogRoot::addSink([logFile](const LogRecord& record) { logFile->write(formatFileLine(record)); });
  std::FILE* console = std::fopen("/dev/null", "w");
  LogRoot::addSink([console](const LogRecord& record) {
    const auto line = formatConsoleLine(record) + "\n";
    std::fwrite(line.data(), 1, line.size(), console);
    std::fflush(console);
  });

  auto* thumbnails = new CountingThumbnails;
  appQml().engine.removeImageProvider(ThumbnailProvider::kId);
  appQml().engine.addImageProvider(ThumbnailProvider::kId, thumbnails);

  const auto photos = encodePhotos();
  makeFiles(root.path() / "small", 100, photos);
  makeFiles(root.path() / "large", 10'000, photos);

  Bench bench(root.path(), *thumbnails);
  measure(bench, *thumbnails, root.path() / "small", 100);
  measure(bench, *thumbnails, root.path() / "large", 10'000);
  return 0;
}
