#include "core/persistence/shared_preferences_file.h"

#include <iomanip>
#include <ostream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <ctime>
#include <system_error>

#include "core/model/bounded_json.h"
#include "core/persistence/atomic_file.h"
#include "core/persistence/json_member_salvage.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& sharedPreferencesFileLogger() {
  return Logger::named("PersistenceService");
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
  cache();
  keepGoodCopy();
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
  keepGoodCopy();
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
      sharedPreferencesFileLogger().warning("Storing the preferences failed", e.what());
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
    sharedPreferencesFileLogger().warning("Storing the preferences failed", e.what());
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
    return recover(std::nullopt, e.what());
  }
  if (!text) {
    // Created at once, as the store always was, so that its presence tells a started installation.
    write(nlohmann::ordered_json::object());
    return nlohmann::ordered_json::object();
  }
  scrubGoodCopy();
  // The store always writes at least "{}": an empty file is one whose content was lost (a crash
  // between creating and filling it on a file system without ordered writes).
  if (text->find_first_not_of(" \t\r\n") == std::string::npos) return recover(*text, "the file is empty");
  nlohmann::ordered_json json;
  try {
    json = readBoundedJson(*text);
  } catch (const JsonReadError& e) {
    return recover(*text, std::string("the content is not JSON: ") + e.what());
  }
  if (!json.is_object()) return recover(*text, "the content is not a JSON object");
  _goodText = std::move(*text);
  return json;
}

std::filesystem::path SharedPreferencesFile::goodCopy() const {
  auto path = _file;
  path += ".last-good";
  return path;
}

// Written before the first change of a run that read the store whole, so a later damage loses at
// most what changed since; a run that changes nothing writes nothing.
void SharedPreferencesFile::keepGoodCopy() {
  if (!_goodText) return;
  const std::string text = withoutKeptOut(*_goodText);
  _goodText.reset();
  try {
    if (AtomicFile::read(goodCopy()) == text) return;
    AtomicFile::write(goodCopy(), text, 0600);
  } catch (const std::exception& e) {
    sharedPreferencesFileLogger().warning("Keeping a copy of the preference file failed", e.what());
  }
}

void SharedPreferencesFile::keepCurrentAsGoodCopy() {
  // The text read at the start is older than this content: it never replaces it as the copy.
  _goodText.reset();
  try {
    auto content = cache();
    for (const auto& key : _keptOut) content.erase(key);
    const std::string text = _beautify ? content.dump(2) : content.dump();
    if (AtomicFile::read(goodCopy()) == text) return;
    AtomicFile::write(goodCopy(), text, 0600);
  } catch (const std::exception& e) {
    sharedPreferencesFileLogger().warning("Keeping a copy of the preference file failed", e.what());
  }
}

std::string SharedPreferencesFile::withoutKeptOut(const std::string& text) const {
  bool holds = false;
  for (const auto& key : _keptOut) holds = holds || text.find("\"" + key + "\"") != std::string::npos;
  if (!holds) return text;
  auto json = tryReadBoundedJson(text);
  if (!json || !json->is_object()) return text;
  for (const auto& key : _keptOut) json->erase(key);
  return _beautify ? json->dump(2) : json->dump();
}

void SharedPreferencesFile::scrubGoodCopy() {
  if (_keptOut.empty()) return;
  try {
    const auto copy = AtomicFile::read(goodCopy());
    if (!copy) return;
    const std::string scrubbed = withoutKeptOut(*copy);
    if (scrubbed == *copy) return;
    AtomicFile::write(goodCopy(), scrubbed, 0600);
    sharedPreferencesFileLogger().info("Removed values that moved to the credential store from " +
                                       goodCopy().string());
  } catch (const std::exception& e) {
    sharedPreferencesFileLogger().warning("Cleaning the copy of the preference file failed", e.what());
  }
}

nlohmann::ordered_json SharedPreferencesFile::recover(const std::optional<std::string>& text,
                                                      const std::string& reason) {
  nlohmann::ordered_json kept = nlohmann::ordered_json::object();
  std::size_t fromCopy = 0;
  try {
    if (const auto copy = AtomicFile::read(goodCopy())) {
      if (auto json = tryReadBoundedJson(*copy); json && json->is_object()) {
        kept = std::move(*json);
        // A secret the copy still holds has moved to the credential store since: the copy's value
        // is older than the one there.
        for (const auto& key : _keptOut) kept.erase(key);
        fromCopy = kept.size();
      }
    }
  } catch (const std::system_error& e) {
    sharedPreferencesFileLogger().warning("The last good copy of the preference file cannot be read",
                                          e.what());
  }
  // What the damaged file still holds is newer than the copy, member by member.
  SalvagedMembers salvaged;
  if (text) {
    salvaged = salvageObjectMembers(*text);
  } else {
    salvaged.cutOff = true;
  }
  for (auto& [key, value] : salvaged.members.items()) kept[key] = std::move(value);
  std::vector<std::string> lost;
  for (const auto& key : salvaged.lostKeys) {
    if (!kept.contains(key)) lost.push_back(key);
  }

  const auto aside = moveAside(reason);
  try {
    write(kept);
  } catch (const std::exception& e) {
    sharedPreferencesFileLogger().warning("Storing the recovered preferences failed", e.what());
  }
  sharedPreferencesFileLogger().warning(fmt::format(
      "The preference file {} could not be read ({}); it was kept as {}. Recovered {} values ({} read from "
      "the "
      "damaged file, {} from the last good copy).{}{}",
      _file.string(), reason, aside.string(), kept.size(), salvaged.members.size(), fromCopy,
      lost.empty() ? std::string() : fmt::format(" Lost: {}.", fmt::join(lost, ", ")),
      salvaged.cutOff ? " Values past the damage and missing from the copy are lost; settings not recovered "
                        "take their defaults (quick save off, consent asked again)."
                      : ""));
  return kept;
}

// A damaged store is never overwritten: it holds every setting, favourite and history entry of the
// user, so it is kept beside the recovered one for the user (or support) to recover more from.
std::filesystem::path SharedPreferencesFile::moveAside(const std::string& reason) {
  std::error_code ec;
  const auto aside = AtomicFile::moveAside(_file, _clock.now(), ec);
  if (ec) {
    throw std::runtime_error(
        fmt::format("The preference file {} cannot be read ({}) and cannot be moved aside: {}",
                    _file.string(), reason, ec.message()));
  }
  return aside;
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
