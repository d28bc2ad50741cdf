/*
 * Keeps secrets in a JSON object file of text values, read once at construction and rewritten
 * whole on each change. Reads come from the in-memory map; write and remove build the next map,
 * save it (the file, then the last-good copy) and only then adopt it. A file that cannot be read
 * or decoded goes to recover. Recover merges the last good copy with what salvageObjectMembers can
 * still read from the damaged text, moves the damaged file aside and saves the merge.
 */
#include "core/persistence/file_credential_store.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "core/model/bounded_json.h"
#include "core/persistence/atomic_file.h"
#include "core/persistence/json_member_salvage.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& credentialLog() {
  return Logger::named("PersistenceService");
}

std::string encode(const std::map<std::string, std::string>& items) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : items) json[key] = value;
  // nlohmann::json orders object keys, so the same items always encode to the same text, which
  // lets keepGoodCopy skip a copy that has not changed.
  return json.dump(2);
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path file, const Clock& clock)
    : _file(std::move(file)), _clock(clock) {
  std::optional<std::string> text;
  try {
    text = AtomicFile::read(_file);
  } catch (const std::system_error& e) {
    // A read error leaves no text to salvage, so only the last good copy can supply items.
    recover(std::nullopt, e.what());
    return;
  }
  // No text leaves the store empty, with no recovery run and no copy written.
  if (!text) return;

  std::string reason;
  auto items = parse(*text, reason);
  if (!items) {
    recover(*text, reason);
    return;
  }
  _items = std::move(*items);

  // A file copied in by hand may be readable by others; secrets must not stay that way.
  struct stat info {};
  // The mask 077 keeps the group and other bits: for example, mode 0644 gives 044, so the file is
  // narrowed to 0600.
  if (::stat(_file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    if (::chmod(_file.c_str(), 0600) == 0) {
      credentialLog().warning(fmt::format(
          "The credential store {} was readable by other users; its mode is now 0600.", _file.string()));
    }
  }
  keepGoodCopy(*text);
}

std::optional<std::map<std::string, std::string>> FileCredentialStore::parse(const std::string& text,
                                                                             std::string& reason) {
  // A blank text counts as damage, not as an empty store, so it goes to recovery.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    reason = "the file is empty";
    return std::nullopt;
  }
  const auto json = tryReadBoundedJson(text);
  if (!json || !json->is_object()) {
    reason = "the content is not a JSON object";
    return std::nullopt;
  }
  std::map<std::string, std::string> items;
  for (const auto& [key, value] : json->items()) {
    // One value that is not a string rejects the whole text; recovery then keeps the text's string
    // items.
    if (!value.is_string()) {
      reason = fmt::format("the item {} is not a text", key);
      return std::nullopt;
    }
    items.emplace(key, value.get<std::string>());
  }
  return items;
}

std::filesystem::path FileCredentialStore::goodCopy() const {
  auto path = _file;
  path += ".last-good";
  return path;
}

// After every whole read and write: the copy is what a later damage is recovered from.
void FileCredentialStore::keepGoodCopy(const std::string& text) const {
  try {
    // Comparing first avoids a rewrite when the copy already holds this text, as after a start
    // that changed nothing.
    if (AtomicFile::read(goodCopy()) == text) return;
    AtomicFile::write(goodCopy(), text, 0600, /*privateDir=*/true);
  } catch (const std::exception& e) {
    // The failure is only logged, so a failed copy never makes save throw after the main file has
    // been written.
    credentialLog().warning("Keeping a copy of the credential store failed", e.what());
  }
}

void FileCredentialStore::recover(const std::optional<std::string>& text, const std::string& reason) {
  std::map<std::string, std::string> kept;
  std::size_t fromCopy = 0;
  try {
    if (const auto copy = AtomicFile::read(goodCopy())) {
      std::string ignored;
      if (auto items = parse(*copy, ignored)) {
        kept = std::move(*items);
        fromCopy = kept.size();
      }
    }
  } catch (const std::system_error& e) {
    credentialLog().warning("The last good copy of the credential store cannot be read", e.what());
  }
  // What the damaged file still holds whole is newer than the copy, item by item.
  std::size_t fromDamaged = 0;
  std::vector<std::string> lost;
  // No text means nothing could be salvaged, so the result counts as cut off.
  bool cutOff = !text.has_value();
  if (text) {
    const SalvagedMembers salvaged = salvageObjectMembers(*text);
    cutOff = salvaged.cutOff;
    for (const auto& [key, value] : salvaged.members.items()) {
      if (!value.is_string()) {
        // A value that is not a string cannot be kept; its key counts as lost only when the copy
        // has no value for it.
        if (!kept.count(key)) lost.push_back(key);
        continue;
      }
      kept[key] = value.get<std::string>();
      ++fromDamaged;
    }
    for (const auto& key : salvaged.lostKeys) {
      if (!kept.count(key)) lost.push_back(key);
    }
  }

  // The damaged file is kept for the user (or support) to recover more from; it holds secrets, so it
  // stays readable by the user only.
  std::error_code ec;
  // The damaged file is moved aside before the save below, which would otherwise write over it.
  const auto aside = AtomicFile::moveAside(_file, _clock.now(), ec);
  if (ec) {
    throw std::runtime_error(fmt::format(
        "The credential store {} cannot be read ({}) and cannot be moved aside ({}). It holds this "
        "device's identity and PINs; repair or remove it and start again.",
        _file.string(), reason, ec.message()));
  }
  ::chmod(aside.c_str(), 0600);
  _items = std::move(kept);
  try {
    // A failed save is only logged; the recovered items still serve this run from memory.
    save(_items);
  } catch (const std::exception& e) {
    credentialLog().warning("Storing the recovered credentials failed", e.what());
  }
  credentialLog().warning(fmt::format(
      "The credential store {} could not be read ({}); it was kept as {}. Recovered {} items ({} read "
      "from the damaged file, {} from the last good copy).{}{}",
      _file.string(), reason, aside.string(), _items.size(), fromDamaged, fromCopy,
      lost.empty() ? std::string() : fmt::format(" Lost: {}.", fmt::join(lost, ", ")),
      cutOff ? " Items past the damage and missing from the copy are lost; a lost TLS identity is made "
               "anew, and peers that kept this device as a favourite must add it again."
             : ""));
}

std::optional<std::string> FileCredentialStore::read(const std::string& key) const {
  auto it = _items.find(key);
  if (it == _items.end()) return std::nullopt;
  return it->second;
}

// If save throws, _items still holds the old map, as the interface requires of a failed write.
void FileCredentialStore::write(const std::string& key, const std::string& value) {
  auto next = _items;
  next[key] = value;
  save(next);
  _items = std::move(next);
}

void FileCredentialStore::remove(const std::string& key) {
  // Removing a key that is absent writes nothing.
  if (!_items.count(key)) return;
  auto next = _items;
  next.erase(key);
  save(next);
  _items = std::move(next);
}

// The copy is written only after the main file, so a failed main write leaves the copy as it was.
void FileCredentialStore::save(const std::map<std::string, std::string>& items) const {
  const std::string text = encode(items);
  AtomicFile::write(_file, text, 0600, /*privateDir=*/true);
  keepGoodCopy(text);
}

}  // namespace kestrow
