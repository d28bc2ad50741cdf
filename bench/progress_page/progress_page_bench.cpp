// The progress page of a receiver while a sender offers 2,000 small files (quick save on), both cores
// on 127.0.0.1 in this process, the page's real QML in an offscreen window. Prints:
//   - the longest time the GUI thread was away from its event loop (a 5 ms probe timer's worst
//     lateness) and the longest gap between two frames while the page changed;
//   - the most progress updates one file's row received within any one second.
// Usage: progress_page_bench [files] [bytes per file]
#include <fmt/format.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "bridge/ui_port_impl.h"
#include "core/e2e/kestrow_instance.h"
#include "pages/transfer/progress_page/progress_page_view_model.h"
#include "shell/app_qml.h"

using namespace kestrow;

namespace {

// Runs the GUI loop until `done` holds or `limitMs` passed.
template <class Done>
bool spin(Done done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QApplication app(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::size_t bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4096;

  AppQml& qml = appQml();
  RouteTable routes;
  Navigator navigator(routes);
  qml.engine.rootContext()->setContextProperty("navigator", &navigator);
  e2e::KestrowInstance alice("Alice", 0);
  e2e::KestrowInstance bob("Bob", 1);
  alice.startServer(false);
  bob.startServer(false);
  bob.loop.callSync([&] { bob.settings->setQuickSave(true); });

  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < files; ++i) {
    paths.push_back(alice.outbox() / fmt::format("f{:05}.bin", i));
    testing::writeFile(paths.back(), std::string(bytes, static_cast<char>('a' + i % 26)));
  }
  auto items = alice.select(paths);

  QQuickWindow window;
  window.resize(1080, 740);
  window.show();
  QElapsedTimer since;
  since.start();
  qint64 lastFrame = -1, worstFrameGap = 0;
  bool following = false;
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    const qint64 now = since.elapsed();
    if (following && lastFrame >= 0) worstFrameGap = std::max(worstFrameGap, now - lastFrame);
    lastFrame = now;
  });
  // The probe: a 5 ms timer; any lateness beyond its interval is time the loop was busy elsewhere.
  qint64 lastProbe = since.elapsed(), worstProbe = 0, worstAt = 0;
  QTimer probe;
  probe.setInterval(5);
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = since.elapsed();
    if (following && now - lastProbe - 5 > worstProbe) {
      worstProbe = now - lastProbe - 5;
      worstAt = now;
    }
    lastProbe = now;
  });
  probe.start();

  auto sent = alice.sendAsync(items, bob.asPeer());
  std::optional<QVariantMap> args;
  spin(
      [&] {
        args = bob.loop.callSync([&]() -> std::optional<QVariantMap> {
          for (const auto& call : bob.ui.calls)
            if (call.kind == "push" && call.name == "/ProgressPage") return toVariantMap(call.args);
          return std::nullopt;
        });
        return args.has_value();
      },
      30000);
  if (!args) {
    fmt::print(stderr, "the receiver never opened its progress page\n");
    return 1;
  }
  TransferPageDeps deps{.loop = &bob.loop,
                        .navigator = &navigator,
                        .transfer = &bob.app->transfer(),
                        .server = bob.server,
                        .settings = bob.settings,
                        .favorites = bob.favorites,
                        .localIps = &bob.app->features->network().localIps(),
                        .ownDevice = &bob.app->features->network().ownDevice(),
                        .tabs = &bob.app->home->controller()};
  auto page = std::make_unique<ProgressPageViewModel>(deps, ProgressPageViewModel::Args::from(*args));
  // Every update of a row, by row, as the page's list receives them.
  std::map<int, std::deque<qint64>> updates;
  int mostInASecond = 0;
  QObject::connect(static_cast<QAbstractItemModel*>(page->rows()), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex& to) {
                     const qint64 now = since.elapsed();
                     for (int row = from.row(); row <= to.row(); ++row) {
                       auto& times = updates[row];
                       times.push_back(now);
                       while (!times.empty() && now - times.front() >= 1000) times.pop_front();
                       mostInASecond = std::max(mostInASecond, static_cast<int>(times.size()));
                     }
                   });
  QQmlComponent component(&qml.engine, RouteTable::resource("pages/transfer/progress_page/ProgressPage.qml"));
  std::unique_ptr<QObject> view(component.createWithInitialProperties(
      {{"vm", QVariant::fromValue(page.get())}, {"parent", QVariant::fromValue(window.contentItem())}}));
  if (!view) {
    fmt::print(stderr, "{}\n", component.errorString().toStdString());
    return 1;
  }
  qobject_cast<QQuickItem*>(view.get())->setSize(QSizeF(1080, 740));
  page->firstFrame();
  // Gaps count from here: the window was idle before the page existed.
  following = true;
  lastProbe = since.elapsed();
  lastFrame = -1;
  QElapsedTimer took;
  took.start();
  const qint64 startedAt = since.elapsed();
  spin([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 300000);
  spin([&] { return page->status() != "sending"; }, 10000);
  following = false;
  sent.get();
  fmt::print("session: {} files of {} bytes received in {:.2f} s, page status {}\n", files, bytes,
             took.elapsed() / 1000.0,
             page->empty() ? std::string("closed by quick save") : page->status().toStdString());
  fmt::print(
      "gui: longest time away from the event loop {} ms, {:.2f} s into the session (figure: at most 50 ms)\n",
      worstProbe, (worstAt - startedAt) / 1000.0);
  fmt::print("gui: longest gap between frames while following {} ms (the page repaints on its 100 ms pace)\n",
             worstFrameGap);
  fmt::print("page: most progress updates of one file within one second {} (figure: at most 10)\n",
             mostInASecond);
  view.reset();
  page.reset();
  return 0;
}
