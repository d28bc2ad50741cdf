// Reading hostile and large JSON the way the receiver reads an offer: the bounded reader plus the
// offer's record mapping. Each figure runs in a child process of its own, so that its peak memory is
// its own. The baseline is a copy of the same bytes. Prints one line per figure.
//
//   kestrow_bench_json

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "core/model/bounded_json.h"
#include "core/model/prepare_upload_request_dto.h"
#include "support/json_texts.h"
#include "support/process_stats.h"

using namespace kestrow;

namespace {

using testing::peakMiB;
using testing::residentMiB;

// Makes the peak start again from what is resident now, so that building the input is not counted.
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double mib(std::size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// An offer of `files` files padded with previews to about `bytes`.
std::string offerOfSize(std::size_t files, std::size_t bytes) {
  const std::size_t bare = testing::offerOfFiles(files).size();
  return testing::offerOfFiles(files, bytes > bare ? (bytes - bare) / files : 0);
}

std::string manyKeys(std::size_t keys) {
  std::string text = "{";
  for (std::size_t i = 0; i < keys; ++i) text += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

// Runs `work` in a child; the child prints its figure line with its own time and peak memory.
void figure(const std::string& name, const std::function<std::string()>& makeInput,
            const std::function<std::string(const std::string&)>& work) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string input = makeInput();
    const auto copyStart = std::chrono::steady_clock::now();
    std::string copy = input;
    const double copyMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - copyStart).count();
    copy.clear();
    copy.shrink_to_fit();
    resetPeak();
    const double before = residentMiB();
    const auto start = std::chrono::steady_clock::now();
    const std::string outcome = work(input);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fmt::print(
        "{} ({:.1f} MiB): {:.1f} ms, peak memory {:.1f} MiB ({:.1f} MiB before reading, the input included); "
        "{} "
        "(baseline: copying the bytes {:.2f} ms)\n",
        name, mib(input.size()), ms, peakMiB(), before, outcome, copyMs);
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fmt::print("{}: the child failed ({})\n", name, status);
}

std::string readOffer(const std::string& text) {
  try {
    const auto offer = fromJson<PrepareUploadRequestDto>(readBoundedJson(text));
    return fmt::format("read {} files", offer.files.size());
  } catch (const std::exception& e) {
    return fmt::format("refused: {}", e.what());
  }
}

std::string readAny(const std::string& text) {
  try {
    const Json json = readBoundedJson(text);
    return fmt::format("read {} members", json.size());
  } catch (const JsonReadError& e) {
    return fmt::format("refused: {}", e.what());
  }
}

}  // namespace

int main() {
  figure(
      "16 MiB offer of 10,000 files", [] { return offerOfSize(10'000, 16 * 1024 * 1024); }, readOffer);
  figure(
      "offer of 10,000 files without previews", [] { return testing::offerOfFiles(10'000); }, readOffer);
  figure(
      "object of 160,000 keys", [] { return manyKeys(160'000); }, readAny);
  figure(
      "object of 160,000 keys, limit raised to 200,000", [] { return manyKeys(160'000); },
      [](const std::string& text) {
        const Json json = readBoundedJson(text, {.maxObjectKeys = 200'000});
        return fmt::format("read {} members", json.size());
      });
  figure(
      "arrays nested 48,000 deep, then a key", [] { return testing::deeplyNestedObject(48'000); }, readAny);
  figure(
      "16 MiB of [", [] { return std::string(16 * 1024 * 1024, '['); }, readAny);
  figure(
      "16 MiB of [] in one array",
      [] {
        std::string text = "[";
        while (text.size() < 16 * 1024 * 1024) text += "[],";
        text.back() = ']';
        return text;
      },
      readAny);
  return 0;
}
