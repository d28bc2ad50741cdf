#include "core/persistence/file_credential_store.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "core/model/bounded_json.h"
#include "core/persistence/atomic_file.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

std::runtime_error unreadable(const std::filesystem::path& file, const std::string& reason) {
  return std::runtime_error(fmt::format(
      "The credential store {} cannot be read ({}). It holds this device's identity and PINs, so it "
      "is left as it is; repair or remove it and start again.",
      file.string(), reason));
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path file) : _file(std::move(file)) {
  std::optional<std::string> text;
  try {
    text = AtomicFile::read(_file);
  } catch (const std::system_error& e) {
    throw unreadable(_file, e.what());
  }
  if (!text) return;

  const auto json = tryReadBoundedJson(*text);
  if (!json || !json->is_object()) throw unreadable(_file, "the content is not a JSON object");
  for (const auto& [key, value] : json->items()) {
    if (!value.is_string()) throw unreadable(_file, fmt::format("the item {} is not a text", key));
    _items.emplace(key, value.get<std::string>());
  }

  // A file copied in by hand may be readable by others; secrets must not stay that way.
  struct stat info {};
  if (::stat(_file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    if (::chmod(_file.c_str(), 0600) == 0) {
      Logger::named("PersistenceService")
          .warning(fmt::format("The credential store {} was readable by other users; its mode is now 0600.",
                               _file.string()));
    }
  }
}

std::optional<std::string> FileCredentialStore::read(const std::string& key) const {
  auto it = _items.find(key);
  if (it == _items.end()) return std::nullopt;
  return it->second;
}

void FileCredentialStore::write(const std::string& key, const std::string& value) {
  auto next = _items;
  next[key] = value;
  save(next);
  _items = std::move(next);
}

void FileCredentialStore::remove(const std::string& key) {
  if (!_items.count(key)) return;
  auto next = _items;
  next.erase(key);
  save(next);
  _items = std::move(next);
}

void FileCredentialStore::save(const std::map<std::string, std::string>& items) const {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : items) json[key] = value;
  AtomicFile::write(_file, json.dump(2), 0600, /*privateDir=*/true);
}

}  // namespace kestrow
