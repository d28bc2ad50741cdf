// A stand-in of the maker's services for trying the program without any outside service:
//   kestrow-maker-standin [--port N] [--script file.json] [--record file.jsonl]
// prints "port=<N>" on its first line once it listens on 127.0.0.1, then one line per request, and
// runs until it is interrupted. `--record` appends every request as one JSON line (method, path and
// body, the body as JSON when it is JSON). `scripts/run.sh --maker-standin` starts it and points the program
// at it.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "maker_standin.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
  stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrow;
  standin::MakerStandin::Options options;
  std::string scriptFile;
  std::string recordFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      options.port = std::stoi(argv[++i]);
    } else if (arg == "--script" && i + 1 < argc) {
      scriptFile = argv[++i];
    } else if (arg == "--record" && i + 1 < argc) {
      recordFile = argv[++i];
    } else {
      std::cerr << "usage: kestrow-maker-standin [--port N] [--script file.json] [--record file.jsonl]\n";
      return 2;
    }
  }
  try {
    standin::MakerStandin standin(options);
    if (!scriptFile.empty()) {
      std::ifstream in(scriptFile);
      if (!in) throw std::runtime_error("cannot read " + scriptFile);
      standin.loadScript(Json::parse(in));
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::cout << "port=" << standin.port() << std::endl;
    std::size_t shown = 0;
    while (!stopRequested) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const auto all = standin.requests();
      for (; shown < all.size(); ++shown) {
        const auto& request = all[shown];
        std::cout << fmt::format("{} {} ({} bytes)", request.method, request.path, request.body.size())
                  << std::endl;
        if (recordFile.empty()) continue;
        Json line = Json::object();
        line["method"] = request.method;
        line["path"] = request.path;
        const auto body = request.json();
        line["body"] = body.is_null() ? Json(request.body) : body;
        std::ofstream out(recordFile, std::ios::app);
        out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "maker stand-in: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
