#include "bench_receiver.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "core/runtime/core_loop.h"
#include "support/headless_app.h"
#include "support/silent_ui.h"

namespace fs = std::filesystem;
using namespace kestrow;

namespace {

// The app's receive ports, but received files are not written to the receive history.
class WithoutHistory final : public ReceivePorts {
 public:
  explicit WithoutHistory(ReceivePorts& app) : _app(app) {}
  std::vector<FavoriteDevice> favorites() override { return _app.favorites(); }
  bool fingerprintProven(const HttpRequest& request, const std::string& fingerprint) override {
    return _app.fingerprintProven(request, fingerprint);
  }
  void addReceiveHistory(const AddHistoryEntryAction&) override {}
  void setProgress(const std::string& f, const std::string& s, double p) override {
    _app.setProgress(f, s, p);
  }
  void removeProgress(const std::string& s) override { _app.removeProgress(s); }
  void setReceiveSelection(const std::vector<FileDto>& files) override { _app.setReceiveSelection(files); }
  std::string defaultDestination() override { return _app.defaultDestination(); }
  std::string cacheDirectory() override { return _app.cacheDirectory(); }
  std::shared_ptr<const HttpClient> discoveryClient() override { return _app.discoveryClient(); }
  std::vector<SendSessionState> sendSessions() override { return _app.sendSessions(); }
  void cancelSendSessionByReceiver(const std::string& id) override { _app.cancelSendSessionByReceiver(id); }
  void sendFileMsg(const std::string& path, const std::string& name, const Device& sender) override {
    _app.sendFileMsg(path, name, sender);
  }

 private:
  ReceivePorts& _app;
};

}  // namespace

int runBenchReceiver(const std::string& destination, bool https, bool keepHistory, double (*peakMemoryMiB)(),
                     double (*markMemoryMiB)()) {
  const fs::path home =
      fs::path(destination).parent_path() / fmt::format("receiver-{}", https ? "https" : "http");
  CoreLoop loop;
  loop.start();
  testing::SilentUi ui;
  std::unique_ptr<testing::HeadlessApp> app;

  // The receiving half of the app, built as the app builds it, with its own store; quick save on.
  const auto started = loop.callSync([&] {
    AppFeaturesOptions options;
    if (!keepHistory) {
      options.transfer.decorateReceivePorts = [](ReceivePorts& ports) -> std::unique_ptr<ReceivePorts> {
        return std::make_unique<WithoutHistory>(ports);
      };
    }
    app = std::make_unique<testing::HeadlessApp>(
        loop, ui,
        testing::HeadlessAppSetup{
            .home = home, .downloads = destination, .aliasAdjective = "Steady", .aliasFruit = "Pear"},
        std::move(options));
    // The preference file (and the receive history in it) is stored behind, once per burst, as the
    // app stores it.
    app->store.persistence->preferences()->storeChangesEvery(loop.scheduler(),
                                                             std::chrono::milliseconds(500));
    app->store.settings->setQuickSave(true);
    const auto state = app->server().startServer("Bench Receiver", https, 0);
    return std::make_pair(state->port, app->store.persistence->getSecurityContext().certificateHash);
  });
  std::cout << started.first << "\n" << started.second << std::endl;

  // "mark" starts the peak memory anew and answers with the memory in use now.
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "mark") std::cout << fmt::format("{:.1f}", markMemoryMiB()) << std::endl;
  }
  loop.callSync([&] { app->features->shutdown(); });
  // Handlers still under way may hold parts of the app until the loop has stopped.
  loop.stop();
  app.reset();
  std::cout << fmt::format("{:.1f}", peakMemoryMiB()) << std::endl;
  return 0;
}
