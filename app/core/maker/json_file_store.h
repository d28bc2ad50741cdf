#pragma once

#include <filesystem>
#include <string>

#include "core/model/bounded_json.h"

namespace kestrow {

// One JSON object in one file, read when opened and replaced whole (atomically) on every change.
class JsonFileStore {
 public:
  // Reads the file; a missing or empty one is created holding "{}". A file that is not a JSON object
  // is moved aside (".corrupt" appended) with a log line and the store starts empty, so nothing is
  // lost and recording goes on. Throws std::system_error when the file cannot be read or written.
  explicit JsonFileStore(std::filesystem::path file);

  const std::filesystem::path& file() const { return _file; }
  // Null when the key is not there.
  Json get(const std::string& key) const;
  // Throws std::system_error when the file cannot be written; the value is kept in memory then.
  void set(const std::string& key, Json value);

 private:
  void write() const;

  std::filesystem::path _file;
  Json _content = Json::object();
};

}  // namespace kestrow
