#include "core/persistence/shared_preferences_file.h"

#include <iomanip>
#include <ostream>

#include <fmt/format.h>

#include <ctime>
#include <system_error>

#include "core/model/bounded_json.h"
#include "core/persistence/atomic_file.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& logger() {
  return Logger::named("PersistenceService");
}

std::string fileStamp(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

}  // namespace

SharedPreferencesFile::SharedPreferencesFile(std::filesystem::path file, bool beautify, const Clock& clock,
                                             FileWriter writer)
    : _file(std::move(file)), _beautify(beautify), _writeFile(std::move(writer)), _clock(clock) {}

SharedPreferencesFile::~SharedPreferencesFile() {
  *_alive = false;
  flush();
  if (_writer.joinable()) {
    {
      std::lock_guard lock(_writerMutex);
      _stopWriter = true;
    }
    _writerWake.notify_all();
    _writer.join();
  }
}

bool SharedPreferencesFile::exists() const {
  std::error_code ec;
  return std::filesystem::exists(_file, ec);
}

std::map<std::string, PreferenceValue> SharedPreferencesFile::getAll() {
  std::map<std::string, PreferenceValue> all;
  for (const auto& [key, json] : cache().items()) {
    if (auto value = preferenceFromJson(json)) all.emplace(key, std::move(*value));
  }
  return all;
}

void SharedPreferencesFile::setValue(const std::string& key, const PreferenceValue& value) {
  if (_scheduler) {
    cache()[key] = preferenceToJson(value);
    storeLater();
    return;
  }
  auto next = cache();
  next[key] = preferenceToJson(value);
  write(next);
  *_cache = std::move(next);
}

void SharedPreferencesFile::remove(const std::string& key) {
  if (!cache().contains(key)) return;
  if (_scheduler) {
    cache().erase(key);
    storeLater();
    return;
  }
  auto next = cache();
  next.erase(key);
  write(next);
  *_cache = std::move(next);
}

// Moving the window, or a burst of settings, would otherwise rewrite and fsync the whole file once
// per change. The histories write behind the same way (PersistedListNotifier).
void SharedPreferencesFile::storeChangesEvery(Scheduler scheduler, std::chrono::milliseconds delay) {
  _scheduler = std::move(scheduler);
  _delay = delay;
}

void SharedPreferencesFile::storeLater() {
  if (_pending) return;
  _pending = true;
  _scheduler(_delay, [this, alive = _alive] {
    if (*alive) writeBehind();
  });
}

void SharedPreferencesFile::writeBehind() {
  if (!_pending) return;
  _pending = false;
  // A copy of the object: the histories are one string member each, so this is a few copies of
  // their text, while encoding and writing them is left to the writer.
  auto content = std::make_shared<const nlohmann::ordered_json>(*_cache);
  {
    std::lock_guard lock(_writerMutex);
    _waiting = std::move(content);
    if (!_writer.joinable()) _writer = std::thread([this] { runWriter(); });
  }
  _writerWake.notify_one();
}

void SharedPreferencesFile::runWriter() {
  std::unique_lock lock(_writerMutex);
  for (;;) {
    _writerWake.wait(lock, [this] { return _waiting || _stopWriter; });
    if (!_waiting) return;
    const auto content = std::move(_waiting);
    _waiting.reset();
    _writing = true;
    lock.unlock();
    try {
      write(*content);
    } catch (const std::exception& e) {
      // The values stay in memory and the next change tries again.
      logger().warning("Storing the preferences failed", e.what());
    }
    lock.lock();
    _writing = false;
    _writerWake.notify_all();
  }
}

void SharedPreferencesFile::waitForWriter() {
  std::unique_lock lock(_writerMutex);
  // What still waits is no newer than the cache, which the caller writes instead.
  if (_waiting) {
    _waiting.reset();
    _pending = true;
  }
  _writerWake.wait(lock, [this] { return !_writing; });
}

void SharedPreferencesFile::waitForWrites() {
  std::unique_lock lock(_writerMutex);
  _writerWake.wait(lock, [this] { return !_waiting && !_writing; });
}

void SharedPreferencesFile::flush() {
  waitForWriter();
  if (!_pending) return;
  _pending = false;
  try {
    write(*_cache);
  } catch (const std::exception& e) {
    // The values stay in memory and the next change tries again.
    logger().warning("Storing the preferences failed", e.what());
  }
}

nlohmann::ordered_json& SharedPreferencesFile::cache() {
  if (!_cache) _cache = load();
  return *_cache;
}

nlohmann::ordered_json SharedPreferencesFile::load() {
  std::optional<std::string> text;
  try {
    text = AtomicFile::read(_file);
  } catch (const std::system_error& e) {
    moveAside(e.what());
    return nlohmann::ordered_json::object();
  }
  if (!text) {
    // Created at once, as the store always was, so that its presence tells a started installation.
    write(nlohmann::ordered_json::object());
    return nlohmann::ordered_json::object();
  }
  if (text->find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::ordered_json::object();
  nlohmann::ordered_json json;
  try {
    json = readBoundedJson(*text);
  } catch (const JsonReadError& e) {
    moveAside(std::string("the content is not JSON: ") + e.what());
    return nlohmann::ordered_json::object();
  }
  if (!json.is_object()) {
    moveAside("the content is not a JSON object");
    return nlohmann::ordered_json::object();
  }
  return json;
}

// A damaged store is never overwritten: it holds every setting, favourite and history entry of the
// user, so it is kept beside the new one for the user (or support) to recover from.
void SharedPreferencesFile::moveAside(const std::string& reason) {
  auto aside = _file;
  aside += ".corrupt-" + fileStamp(_clock.now());
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = _file;
    aside += fmt::format(".corrupt-{}-{}", fileStamp(_clock.now()), n);
  }
  std::filesystem::rename(_file, aside, ec);
  if (ec) {
    throw std::runtime_error(
        fmt::format("The preference file {} cannot be read ({}) and cannot be moved aside: {}",
                    _file.string(), reason, ec.message()));
  }
  logger().warning(
      fmt::format("The preference file {} could not be read ({}); it was kept as {} and a fresh "
                  "store was started.",
                  _file.string(), reason, aside.string()));
}

void SharedPreferencesFile::write(const nlohmann::ordered_json& content) {
  if (_writeFile) {
    _writeFile(_file, _beautify ? content.dump(2) : content.dump());
    return;
  }
  // Encoded straight into the file: with both histories the text is hundreds of kilobytes, which
  // would otherwise be held whole (and grown by copying) once per write.
  AtomicFile::write(
      _file,
      [&](std::ostream& out) {
        if (_beautify) out << std::setw(2);
        out << content;
      },
      0600);
}

}  // namespace kestrow
