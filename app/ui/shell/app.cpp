#include "shell/app.h"

#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "bridge/state_mirror.h"
#include "bridge/ui_port_impl.h"
#include "core/persistence/window_dimensions_controller.h"
#include "core/runtime/build_info.h"
#include "core/runtime/core_loop_ownership.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/log_util.h"
#include "core/runtime/resources.h"
#include "core/shell/app_core.h"
#include "core/shell/auto_start_helper.h"
#include "core/shell/common_utils.h"
#include "core/shell/configs.h"
#include "i18n/tr.h"
#include "pages/history/history/desktop_file_reveal.h"
#include "pages/picking/desktop/desktop_pickers.h"
#include "pages/picking/desktop/file_picker_bridge.h"
#include "pages/settings/qt_settings_platform.h"
#include "pages/transfer/progress_page/portal_keep_awake.h"
#include "shell/heap_trimmer.h"
#include "shell/native/main_delegate_channel.h"
#include "shell/qt_placement_ports.h"
#include "shell/quit_signals.h"
#include "shell/routes.h"
#include "shell/shell_kit.h"
#include "shell/watchers/desktop_watchers.h"
#include "shell/web_view_sandbox.h"
#include "widgets/enter_presses.h"
#include "widgets/focus_return.h"
#include "widgets/focus_scroller.h"
#include "widgets/reader_interfaces.h"

namespace kestrow {
namespace {

const Logger& initLog() {
  return Logger::named("Init");
}

std::vector<std::string> toStd(const QStringList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.toStdString());
  return out;
}

// The start-up error screen: replaces the whole interface, stays until the user quits.
int showInitErrorApp(const std::string& error) {
  initLog().severe("Error during init", error);
  QQuickStyle::setStyle("Material");
  QQmlApplicationEngine engine;
  engine.rootContext()->setContextProperty(
      "errorText", QStringLiteral("Kestrow %1 (%2)\n\nError: %3\n\n")
                       .arg(QString::fromUtf8(buildVersion().data(), qsizetype(buildVersion().size())),
                            QStringLiteral("1"), QString::fromStdString(error)));
  engine.load(QUrl(QStringLiteral("qrc:/kestrow/shell/ErrorApp.qml")));
  return QApplication::exec();
}

// Paths given to the program (by the host, a drop, the desktop) join the send selection on the core
// loop; once a batch is in, what it freed on the way goes back to the system.
using AddPaths = std::function<void(std::vector<std::string>)>;
AddPaths addToSelection(CoreLoop& loop, AppFeatures& features, HeapTrimmer& trimmer, bool alwaysShowSend) {
  return [&loop, &features, &trimmer, alwaysShowSend](std::vector<std::string> paths) {
    loop.post([&features, &trimmer, alwaysShowSend, paths = std::move(paths)]() mutable {
      features.addPathsToSelection(std::move(paths), alwaysShowSend,
                                   [&trimmer] { guiExecutor()([&trimmer] { trimmer.soon(); }); });
    });
  };
}

// The files the host program holds for us join the send selection once the home page is shown;
// later batches switch to the send tab whether or not anything could be added. A host whose queue
// cannot be used says why, and the person is told: files opened with the program will not arrive.
void takePendingFiles(MainDelegateChannel& host, AddPaths firstBatch, AddPaths laterBatch,
                      const std::function<void(const QString&)>& tell) {
  host.getPendingFiles([firstBatch = std::move(firstBatch), tell](MainDelegateChannel::PendingFiles pending) {
    if (pending.error) {
      initLog().warning("Getting pending files failed", pending.error->message);
      if (pending.error->code == "UNAVAILABLE") tell(QString::fromStdString(pending.error->message));
      return;
    }
    if (!pending.paths.empty()) firstBatch(std::move(pending.paths));
  });
  host.listenToPendingFiles(std::move(laterBatch));
}

}  // namespace

int App::run(const QStringList& arguments, channel::BinaryMessenger& messenger) {
  // SIGTERM and SIGINT end the run like quitting from the tray, also when they arrive during start-up.
  QuitSignals quitSignals;
  // Trims the heap after the start and after large batches of files, once things are quiet again.
  HeapTrimmer heapTrimmer(std::chrono::seconds(1));
  CoreLoop coreLoop;
  std::unique_ptr<AppCore> core;
  MakerConfig maker;
  try {
    maker = MakerConfig::load(MakerConfig::defaultPath());
    AppCoreOptions options;
    options.arguments = toStd(arguments);
    options.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    options.resourcesDir = resourcesDir();
    options.cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString();
    options.storagePaths = StoragePaths::fromEnvironment();
    options.supportsDynamicColors = AppTheme::getDynamicColors().has_value();
    // An older store's "start at log-in" becomes the desktop's autostart entry while the store opens.
    options.enableAutoStart = [appId = maker.packageName, appName = maker.appName](bool startHidden) {
      const auto helper = AutoStartHelper::forThisProgram(appId, appName);
      if (!helper) {
        Logger::named("AutoStartHelper")
            .warning("Could enable auto start", "neither the configuration folder nor the program is known");
        return false;
      }
      return helper->enableAutoStart(startHidden);
    };
    core = AppCore::preInit(coreLoop, std::move(options));
  } catch (const std::exception& e) {
    return showInitErrorApp(e.what());
  }
  if (core->handedOver()) return core->handOverExitCode();
  // Before any web page can open, with the log in place to say what was done.
  prepareWebViewSandbox(::geteuid());
  // Window moves and settings bursts store the preference file once per burst; the shutdown below
  // flushes what is left.
  core->store().persistence->preferences()->storeChangesEvery(coreLoop.scheduler(),
                                                              std::chrono::milliseconds(500));

  RouteTable routes;
  Navigator navigator(routes);
  UiPortImpl uiPort(coreLoop, navigator);
  // Before the loop starts this thread still owns the whole core: the UI port is attached and the
  // stored window placement read without waiting for (or racing with) the loop.
  // The settings screens reach the desktop through this: autostart, reachability, the browser.
  auto settingsPlatform = std::make_shared<QtSettingsPlatform>(
      AutoStartHelper::forThisProgram(maker.packageName, maker.appName),
      [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
  // The maker's identity values and page addresses (the consent dialog's links read them).
  Configs configs(maker);
  try {
    configs.init(readSystemGuid(maker.packageName), std::string(buildVersion()));
  } catch (const std::exception& e) {
    initLog().warning("No identity values for the maker's services", e.what());
  }
  AppFeaturesOptions featureOptions;
  featureOptions.settings = {.platform = settingsPlatform,
                             .dynamicColors = core->options().supportsDynamicColors,
                             .downloadPage = maker.downloadPage};
  featureOptions.maker = {.backendHost = maker.backendHost,
                          .actionReportHost = maker.actionReportHost,
                          .identity = [&configs] { return configs.configInfo(); },
                          .isNetConnected = [] { return CommonUtils::isNetConnected(); },
                          .storageDir = core->options().storagePaths.dataDir};
  featureOptions.account = {.webLoginSuccess = maker.webLoginSuccess,
                            .customerServiceHost = maker.customerServiceHost,
                            .userAgreementZh = maker.userAgreementZh,
                            .userAgreementIntl = maker.userAgreementIntl,
                            .privacyPolicyZh = maker.privacyPolicyZh,
                            .privacyPolicyIntl = maker.privacyPolicyIntl};
  core->attachUi(uiPort, std::move(featureOptions));
  const auto storedPlacement = WindowDimensionsController::storedPlacement(*core->store().persistence);
  // From here on only the core loop touches core state; debug builds stop at a breach.
  enforceCoreLoopOwnership(true);
  coreLoop.start();
  auto& features = core->features();
  MainDelegateChannel hostChannel(messenger);
  Tr tr(core->locales());

  // Picking into the send selection through the desktop's file dialogs and clipboard.
  DesktopPickers desktopPickers(coreLoop);
  coreLoop.post(
      [&features, &desktopPickers] { features.picking().attachDesktop(desktopPickers, desktopPickers); });
  FilePickerBridge filePicker(coreLoop, features.picking());

  // Every page folder registers its views over the running program, before anything navigates; view
  // models are only built when their views open.
  PortalKeepAwake keepAwake;  // the progress page keeps the screen awake through the session bus
  // Batches of paths for the send selection: the send tab shows when something was added, or always.
  const auto openedFiles = addToSelection(coreLoop, features, heapTrimmer, false);
  const auto laterFiles = addToSelection(coreLoop, features, heapTrimmer, true);
  registerAppPages(routes, {.loop = &coreLoop,
                            .navigator = &navigator,
                            .tr = &tr,
                            .locales = &core->locales(),
                            .home = &core->home(),
                            .events = &EventBusUtil::getInstance(),
                            .features = &features,
                            .store = &core->store(),
                            .keepAwake = &keepAwake,
                            .reveal = std::make_shared<DesktopFileReveal>(),
                            .homeHooks = {.firstFrame =
                                              [&] {
                                                coreLoop.post([&features] { features.homeShown(); });
                                                takePendingFiles(hostChannel, openedFiles, laterFiles,
                                                                 [&navigator](const QString& text) {
                                                                   navigator.toast(text);
                                                                 });
                                                heapTrimmer.soon();
                                              },
                                          .dropped = laterFiles,
                                          .quit = [] { QCoreApplication::exit(0); }},
                            // What every share link copies, as configured (a full address).
                            .downloadPageUrl = QString::fromStdString(maker.downloadPage),
                            .openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); }});

  auto texts = [locales = core->localesPtr()](const QString& key) {
    return QString::fromUtf8(locales->currentTranslations()->text(key.toStdString()));
  };
  ShellKit shell({maker, QString::fromStdString(core->options().documentsDir),
                  QCoreApplication::applicationFilePath(), texts});
  auto placement = std::make_shared<WindowDimensionsController>(core->store().persistence,
                                                                std::make_shared<QtScreenPort>());
  DesktopWatchers watchers(coreLoop, *core->store().settings, placement, shell, core->home().controller(),
                           {.addToSelection = openedFiles,
                            .lifecycle =
                                [&coreLoop, &features](AppLifecycleState state) {
                                  coreLoop.post([&features, state] { features.onLifecycle(state); });
                                },
                            .quit = [](int code) { QCoreApplication::exit(code); }});
  watchers.setAsleep(core->startHidden());

  // The whole interface follows the colour mode of the settings.
  StateMirror<SettingsState> settingsMirror(coreLoop, *core->store().settings);
  shell.followSettings(settingsMirror);
  // The screens' clicks reach the recorder that the tabs and the core's flows report to.
  shell.analytics().setSink([&coreLoop, &home = core->home()](std::string pageName, std::string clickName) {
    coreLoop.post([&home, pageName = std::move(pageName), clickName = std::move(clickName)] {
      home.analytics().addClick(pageName, clickName);
    });
  });
  QObject::connect(&shell.native(), &NativeHelpers::toastRequested, &navigator,
                   [&navigator](const QString& text, int, bool) { navigator.toast(text); });

  shell.native().setConfigs(
      &configs,
      {.languageCode =
           [locales = core->localesPtr()] { return std::string(languageCode(locales->currentLocale())); },
       .userCode = [] { return std::optional<std::string>(); },
       .deviceModel = [] { return std::optional<std::string>(std::string("Linux")); }});

  QQuickStyle::setStyle("Material");
  QQmlApplicationEngine engine;
  tr.attach(engine);
  shell.registerShellTypes(engine);
  auto* context = engine.rootContext();
  context->setContextProperty("navigator", &navigator);
  context->setContextProperty("watchers", &watchers);
  context->setContextProperty("filePicker", &filePicker);
  engine.load(QUrl(QStringLiteral("qrc:/kestrow/shell/Main.qml")));
  // Screen readers read names without direction marks, no faded scroll bar, and a password field by its
  // name. Put in after Qt Quick's own accessible interfaces, which the first view's import of QtQuick
  // brings: Qt asks the one put in last first.
  installReaderInterfaces();
  auto* window =
      engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window) {
    initLog().severe("The main window could not be loaded");
    coreLoop.stop();
    return 1;
  }
  uiPort.setWindow(window);
  shell.attachWindow(window);
  watchers.attachWindow(window);
  // Owned by the window: Tab never leaves the focus on a control scrolled out of sight.
  new FocusScroller(*window);
  // Owned by the window: Enter presses the focused button as Space does.
  new EnterPresses(*window);
  // Owned by the window: a control that showed its focus mark shows it again when a dialog closes.
  new FocusReturn(*window);
  if (!shell.initTray()) initLog().info("No system tray: closing the window minimises it instead");

  // The stored placement, then the fixed size of this build's window, then a place for that size on
  // the screen the window opens on.
  QtPlacementWindow windowPort(window);
  bool restored = false;
  try {
    restored = placement->initDimensionsConfiguration(windowPort, storedPlacement);
  } catch (const std::exception& e) {
    initLog().warning("Restoring the window placement failed", e.what());
  }
  window->resize(1080, 740);
  window->setMinimumSize(QSize(1080, 740));
  try {
    placement->keepOnScreen(windowPort, {{double(window->x()), double(window->y())}, {1080, 740}}, !restored);
  } catch (const std::exception& e) {
    initLog().warning("Placing the window on screen failed", e.what());
  }

  navigator.push("/SplashPage");
  if (!core->startHidden()) window->show();
  boost::asio::co_spawn(coreLoop.context(), features.splash().run(!core->startHidden()),
                        boost::asio::detached);

  const int code = QApplication::exec();
  // The one wait for the core: the window is gone first, so nobody sees it stall. The histories go
  // into the preference store, which then writes everything still held behind.
  watchers.flushPlacement();
  window->hide();
  coreLoop.callSync([&] { features.shutdown(); });
  coreLoop.stop();
  // What the core asked of the window and the window never got to (a dialog asked for as the run
  // ended) goes now, while the loop that its awaiting coroutine belongs to still exists.
  QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
  initLog().info("Stopped");
  return code;
}

}  // namespace kestrow
