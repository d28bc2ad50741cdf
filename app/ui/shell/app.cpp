#include "shell/app.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "bridge/texts_bridge.h"
#include "bridge/ui_port_impl.h"
#include "core/i18n/locale_settings.h"
#include "core/maker/analytics_recorder.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/log_util.h"
#include "core/runtime/resources.h"
#include "core/shell/home_page_controller.h"
#include "core/shell/splash_controller.h"
#include "pages/home/home_page_view_model.h"
#include "shell/quit_signals.h"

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

// Consent kept for this run only, until the preference store carries it.
struct SessionConsent : ConsentStore {
  bool agreed = false;
  bool isAgreed() const override { return agreed; }
  void setAgreed() override { agreed = true; }
};

void registerRoutes(Navigator& navigator) {
  const QString base = "qrc:/kestrow/";
  navigator.registerPage("/SplashPage", QUrl(base + "pages/splash/SplashPage.qml"));
  navigator.registerPage("/HomePage", QUrl(base + "pages/home/HomePage.qml"));
  navigator.registerDialog("AgreementDialog", QUrl(base + "dialogs/AgreementDialog.qml"));
  navigator.registerDialog("AgreementEnsureDialog", QUrl(base + "dialogs/AgreementEnsureDialog.qml"));
}

}  // namespace

int App::run(const QStringList& arguments, channel::BinaryMessenger& /*messenger*/) {
  const auto args = toStd(arguments);
  const auto documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  LogUtil::init(std::filesystem::path(documents.toStdString()));
  initLog().info("App initialized");
  LogUtil::initLogger(LogUtil::levelFromArguments(args));

  CoreLoop coreLoop;
  coreLoop.start();
  QuitSignals quitSignals;  // SIGTERM and SIGINT end the run like quitting from the tray

  NullAnalytics analytics;
  Navigator navigator;
  registerRoutes(navigator);
  UiPortImpl uiPort(coreLoop, navigator);
  LocaleSettings locales(LocaleSettings::loadTables(resourcesDir() / "i18n"));
  locales.initI18n();
  locales.useDeviceLocale();
  auto lookupIn = [](std::shared_ptr<const Translations> table) {
    return [table](const QString& key) { return QString::fromUtf8(table->text(key.toStdString())); };
  };
  TextsBridge texts(lookupIn(locales.currentTranslations()));
  auto localeSubscription = locales.subscribe([&texts, lookupIn](AppLocale, const auto& table) {
    guiExecutor()([&texts, lookup = lookupIn(table)] { texts.setLookup(lookup); });
  });

  auto homeController = coreLoop.callSync([&] {
    return std::make_shared<HomePageController>(analytics, EventBusUtil::getInstance(), coreLoop.executor(),
                                                coreLoop.scheduler());
  });
  HomePageViewModel homeVm(coreLoop, *homeController, navigator,
                           [&texts](const char* key) { return texts.t(QString::fromUtf8(key)); },
                           {.firstFrame = [] {},
                            .dropped = [](std::vector<std::string>) {},
                            .quit = [] { QCoreApplication::exit(0); }});

  SessionConsent consent;
  SplashController splash(uiPort, consent, []() -> boost::asio::awaitable<void> { co_return; });

  QQuickStyle::setStyle("Material");
  QQmlApplicationEngine engine;
  const bool hidden = arguments.contains("--hidden");
  auto* context = engine.rootContext();
  context->setContextProperty("navigator", &navigator);
  context->setContextProperty("texts", &texts);
  context->setContextProperty("homeVm", &homeVm);
  context->setContextProperty("appTitle", QString::fromUtf8(locales.currentTranslations()->appName()));
  engine.load(QUrl(QStringLiteral("qrc:/kestrow/shell/Main.qml")));
  auto* window =
      engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window) {
    initLog().severe("The main window could not be loaded");
    coreLoop.stop();
    return 1;
  }
  uiPort.setWindow(window);
  navigator.push("/SplashPage");
  if (!hidden) window->show();

  boost::asio::co_spawn(coreLoop.context(), splash.run(), boost::asio::detached);

  // For screenshots of real screens: KESTROW_SCREENSHOT=file.png[,delay-ms] grabs the window once.
  if (auto shot = qEnvironmentVariable("KESTROW_SCREENSHOT"); !shot.isEmpty()) {
    const auto parts = shot.split(',');
    const int delay = parts.size() > 1 ? parts[1].toInt() : 2500;
    QTimer::singleShot(delay, window, [window, file = parts[0]] {
      window->grabWindow().save(file);
      QCoreApplication::exit(0);
    });
  }

  const int code = QApplication::exec();
  coreLoop.stop();
  initLog().info("Stopped");
  return code;
}

}  // namespace kestrow
