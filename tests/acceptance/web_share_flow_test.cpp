// Sharing through the browser: Alice opens a web share in her window; on the other device a person
// with only a browser (Debian's Chromium, driven by tests/browser/download_share.mjs) opens its
// address and waits; Alice accepts the request in her window; the browser downloads the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include "two_devices.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::writeFile;

struct Run {
  int code = -1;
  std::string output;
};

Run run(const std::string& command) {
  Run result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  while (const auto got = std::fread(chunk, 1, sizeof(chunk), pipe)) result.output.append(chunk, got);
  const int status = ::pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST_F(TwoDevices, a_web_share_accepted_in_the_window_is_downloaded_byte_for_byte_by_a_browser) {
  const fs::path browserDir = KESTROW_BROWSER_DIR;
  const char* chromium = std::getenv("CHROMIUM");
  ASSERT_TRUE(fs::exists(chromium && *chromium ? chromium : "/usr/bin/chromium"))
      << "scripts/install-deps.sh";
  ASSERT_TRUE(fs::exists(browserDir / "node_modules" / "playwright-core")) << "tests/browser/install.sh";
  const auto bytes = pattern(2 * 1024 * 1024 + 5, 6);
  writeFile(outbox / "album.zip", bytes);
  startAlice({(outbox / "album.zip").string()});

  openRail(*alice, Rail::send);
  alice->click("shareLinkButton");
  ASSERT_TRUE(alice->waitFor("addressCard0/addressUrl")) << alice->shownNames();
  const auto url = alice->text("addressCard0/addressUrl");
  ASSERT_NE(url.find("198.18.9.1"), std::string::npos) << url;
  alice->shot("sharing");

  testing::TempDir downloads{"kestrow-browser"};
  auto browser = std::async(std::launch::async, [&] {
    return run("ip netns exec " + cable->b + " sh -c 'cd " + browserDir.string() +
               " && node download_share.mjs --url=" + url + " --out=" + downloads.path().string() + "'");
  });
  const bool waiting = alice->waitUntil(
      [&] { return fs::exists(downloads / "waiting") || browser.wait_for(0s) == std::future_status::ready; },
      30s);
  ASSERT_TRUE(waiting && fs::exists(downloads / "waiting")) << browser.get().output;
  ASSERT_TRUE(alice->waitFor("acceptRequestButton")) << alice->shownNames();
  // The request's answers are the application's buttons, as on the other screens.
  EXPECT_EQ(alice->plainButtons(), std::vector<std::string>{});
  alice->shot("request");
  alice->click("acceptRequestButton");

  const auto result = browser.get();
  alice->shot("downloaded");
  ASSERT_EQ(result.code, 0) << result.output;
  EXPECT_EQ(readFile(downloads / "0.download"), bytes);
  EXPECT_NE(result.output.find("album.zip"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace kestrow::acceptance
