// The history tab with a full history (999 entries, a third of them photos on disk): the time from
// creating the tab to its first frame with rows, and the frames while the list is scrolled from top
// to bottom, against the same tab over an empty history in the same run. Runs offscreen with the
// software scene graph. Prints one line per figure.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software kestrow_bench_history

#include <fmt/format.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <vector>

#include "bridge/route_table.h"
#include "core/composition/store_feature.h"
#include "core/features/history/history_tab_flow.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "pages/history/history/history_pages.h"
#include "pages/history/history/history_tab_view_model.h"
#include "shell/app_qml.h"
#include "support/find_item.h"
#include "support/no_reveal.h"
#include "support/persistence_fixture.h"
#include "support/silent_ui.h"
#include "support/tab_recorder.h"
#include "support/temp_dir.h"

using namespace kestrow;

namespace {

using kestrow::testing::findItem;
using kestrow::testing::NoReveal;

// Only firstFrameMs is filled for an empty history. slowestStep is the index of a scroll step, and
// step n sits at contentY = 90 × n.
struct Figures {
  double firstFrameMs = 0;
  double meanFrameMs = 0;
  double slowestFrameMs = 0;
  int frames = 0;
  int slowestStep = 0;
  int framesOver50Ms = 0;
};

// One history tab over `entries` history entries; waits for each frame the scroll asks for.
Figures measure(int entries, const std::filesystem::path& folder) {
  // The fixture, loop, store, selection and flow all live for one call and are torn down at its
  // end.
  testing::PersistenceFixture fixture;
  CoreLoop loop;
  loop.start();
  testing::SilentUi ui;
  testing::TabRecorder tabs;
  EventBusUtil bus;
  StoreFeature store;
  std::unique_ptr<SelectedSendingFilesNotifier> selection;
  std::shared_ptr<HistoryTabFlow> flow;
  loop.callSync([&] {
    store = buildStoreFeature(fixture.start(), loop.scheduler());
    selection =
        std::make_unique<SelectedSendingFilesNotifier>(SelectedSendingFilesNotifier::standardHooks([] {}));
    // Ids run from entries − 1 down to 0. Every i divisible by 3 becomes a photo, so 999 entries
    // give 333 photos. Because i % 30 is then also a multiple of 3, only 10 of the 30 photo files
    // are used (photo-0, photo-3, … photo-27). For example, i = 33 maps to photo-3.png.
    for (int i = entries - 1; i >= 0; --i) {
      const bool photo = i % 3 == 0;
      const auto path =
          folder / (photo ? fmt::format("photo-{}.png", i % 30) : fmt::format("notes-{}.txt", i));
      store.receiveHistory->dispatch(
          AddHistoryEntryAction{.id = std::to_string(i),
                                .fileName = path.filename().string(),
                                .fileType = photo ? FileType::image : FileType::text,
                                .path = path.string(),
                                .fileSize = 1'234'567});
    }
    // The deps hold the store, selection, ui, tabs and bus by reference, so the flow is disposed
    // and reset before any of them is released.
    HistoryDeps deps{.executor = loop.context().get_executor(),
                     .ui = ui,
                     .history = *store.receiveHistory,
                     .selection = *selection,
                     .tabs = tabs,
                     .settings = *store.settings,
                     .bus = bus,
                     .texts = {},
                     .documentsDir = folder};
    flow = std::make_shared<HistoryTabFlow>(deps, std::make_shared<NoReveal>());
  });

  Figures out;
  QQuickWindow window;
  window.resize(912, 740);
  window.show();
  QElapsedTimer clock;
  QElapsedTimer frameClock;
  std::vector<double> frameTimes;
  bool firstFrameSeen = false;
  QQuickItem* tab = nullptr;
  HistoryTabViewModel* vmSeen = nullptr;
  // A frame counts as the first only once the view model exists and its model holds every entry.
  // For an empty history, any frame after the view model exists counts. vmSeen stays null until
  // the view model is made, so earlier swaps are ignored.
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    if (!firstFrameSeen && vmSeen && (entries == 0 || vmSeen->model().count() == entries)) {
      firstFrameSeen = true;
      out.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
  });

  // The clock starts before the view model and the QML component are made, so their creation and
  // the first layout are part of the figure.
  clock.start();
  auto vm = std::make_unique<HistoryTabViewModel>(&loop, flow);
  vmSeen = vm.get();
  QQmlComponent component(&appQml().engine, RouteTable::resource("pages/history/history/HistoryTab.qml"));
  // The vm property is set at creation rather than afterwards. The tab has no QObject parent and
  // is deleted by hand below.
  tab = qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{"vm", QVariant::fromValue(static_cast<QObject*>(vm.get()))}}));
  if (!tab) {
    fmt::print("history tab failed to load: {}\n", component.errorString().toStdString());
    std::exit(1);
  }
  tab->setParentItem(window.contentItem());
  tab->setSize(QSizeF(912, 740));
  // Events are processed in passes of at most 5 ms for up to 20 s. If no qualifying frame appears,
  // firstFrameMs stays 0.
  while (!firstFrameSeen && clock.elapsed() < 20'000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

  if (auto* list = findItem(tab, "historyList"); list && entries > 0) {
    // One step per frame, a window height every 8 frames; each step's frame is timed on the GUI thread.
    const double end = list->property("contentHeight").toDouble() - list->height();
    for (double y = 0; y <= end; y += 90) {
      list->setProperty("contentY", y);
      bool swapped = false;
      // Each step makes its own connection and removes it after the frame, so only the swap after
      // this step's update sets the flag.
      auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
      // The timer starts after contentY is set. It measures from the update request to the next
      // swapped frame.
      frameClock.start();
      window.update();
      while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      frameTimes.push_back(static_cast<double>(frameClock.nsecsElapsed()) / 1e6);
      QObject::disconnect(c);
    }
  }
  // max_element returns the first of equal maxima, so slowestStep names the earliest slowest step.
  if (!frameTimes.empty()) {
    out.frames = static_cast<int>(frameTimes.size());
    double sum = 0;
    for (double t : frameTimes) sum += t;
    out.meanFrameMs = sum / static_cast<double>(frameTimes.size());
    const auto slowest = std::max_element(frameTimes.begin(), frameTimes.end());
    out.slowestFrameMs = *slowest;
    out.slowestStep = static_cast<int>(slowest - frameTimes.begin());
    out.framesOver50Ms = static_cast<int>(
        std::count_if(frameTimes.begin(), frameTimes.end(), [](double t) { return t > 50; }));
  }
  // The tab goes before the view model it refers to. The core objects are then released on the
  // loop thread, with the flow disposed before it is reset.
  delete tab;
  vm.reset();
  loop.callSync([&] {
    flow->dispose();
    flow.reset();
    selection.reset();
    store = {};
  });
  loop.stop();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // QGuiApplication reads these variables when it is constructed, so they are set first, and only
  // when the caller left them empty.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  RouteTable routes;
  registerHistoryPages(routes, PageContext{});

  // Camera-sized photos: decoding one at full size takes tens of milliseconds.
  testing::TempDir folder("kestrow-history-bench");
  for (int i = 0; i < 30; ++i) {
    // Each photo is a solid 3000 × 2000 image. Hues run 0, 12, … 348, so every photo has a
    // different colour.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(i * 12, 160, 200));
    photo.save(QString::fromStdString((folder.path() / fmt::format("photo-{}.png", i)).string()));
  }
  // A notes file exists for every index, though only the entries that are not photos refer to
  // theirs.
  for (int i = 0; i < 999; ++i) testing::writeFile(folder.path() / fmt::format("notes-{}.txt", i), "notes");

  measure(0, folder.path());  // the QML files compiled once, as in the app before the tab shows
  // Both measured runs come after the warm-up, so the comparison between them excludes the
  // one-time QML compilation.
  const Figures empty = measure(0, folder.path());
  const Figures full = measure(999, folder.path());
  fmt::print("history tab, first frame: {:.1f} ms with 999 entries (empty history: {:.1f} ms)\n",
             full.firstFrameMs, empty.firstFrameMs);
  fmt::print(
      "history tab, scrolling 999 entries: {} frames, mean {:.1f} ms, slowest {:.1f} ms (step {}), {} over "
      "50 ms\n",
      full.frames, full.meanFrameMs, full.slowestFrameMs, full.slowestStep, full.framesOver50Ms);
  return 0;
}
