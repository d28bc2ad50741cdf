#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrow {

using ByteList = std::vector<std::vector<std::uint8_t>>;
using TextList = std::vector<std::string>;

// A key of the store: its name, its value type and the value it reads as while unset (or when the
// file holds something else under that name).
template <class T>
struct DefaultsKey {
  std::string name;
  T defaultValue{};
};

// What a key holds on disk. Byte blobs are written as base64 texts.
template <class T>
struct DefaultsCodec;
template <>
struct DefaultsCodec<TextList> {
  static nlohmann::ordered_json encode(const TextList& value);
  static std::optional<TextList> decode(const nlohmann::ordered_json& json);
};
template <>
struct DefaultsCodec<ByteList> {
  static nlohmann::ordered_json encode(const ByteList& value);
  static std::optional<ByteList> decode(const nlohmann::ordered_json& json);
};

// Handed back by `observe`; the observation ends when the token is destroyed.
class DefaultsObservation {
 public:
  explicit DefaultsObservation(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
  ~DefaultsObservation() {
    if (_cancel) _cancel();
  }
  DefaultsObservation(const DefaultsObservation&) = delete;
  DefaultsObservation& operator=(const DefaultsObservation&) = delete;

 private:
  std::function<void()> _cancel;
};

// The typed key-value store of one suite of preferences shared by the programs of one group: one
// JSON object in `<dir>/<suite>.json`. Every read goes to the file and every write replaces it
// atomically under an advisory lock, so two processes of the group (a second start and the running
// instance) never lose each other's appends. A file that cannot be read as a JSON object is kept
// aside as `<file>.corrupt-<time>` and the store starts empty. Main thread only.
class GroupDefaults {
 public:
  enum class Observe { changesOnly, initial };
  using Handler = std::function<void()>;

  GroupDefaults(std::filesystem::path dir, const std::string& suite);
  GroupDefaults(const GroupDefaults&) = delete;
  GroupDefaults& operator=(const GroupDefaults&) = delete;

  // "$XDG_DATA_HOME/kestrow" (or "~/.local/share/kestrow").
  static std::filesystem::path defaultDirectory();
  const std::filesystem::path& file() const { return _file; }

  template <class T>
  T read(const DefaultsKey<T>& key) {
    return decodeOr(key, readRaw(key.name));
  }
  template <class T>
  void write(const DefaultsKey<T>& key, const T& value) {
    updateRaw(key.name, [&](const nlohmann::ordered_json&) { return DefaultsCodec<T>::encode(value); });
  }
  // Read, change and write back as one step that no other writer of the file can split.
  template <class T>
  void update(const DefaultsKey<T>& key, const std::function<void(T&)>& change) {
    updateRaw(key.name, [&](const nlohmann::ordered_json& old) {
      T value = decodeOr(key, old);
      change(value);
      return DefaultsCodec<T>::encode(value);
    });
  }

  // `handler` runs after every change of the key, by this store or (after `reload`) by another
  // process; with `Observe::initial` it also runs once before `observe` returns.
  std::unique_ptr<DefaultsObservation> observe(const std::string& key, Observe option, Handler handler);

  // Reads the file again and reports the keys that another process changed since this store last
  // saw them. Called when the file changes on disk.
  void reload();

 private:
  template <class T>
  static T decodeOr(const DefaultsKey<T>& key, const nlohmann::ordered_json& raw) {
    if (raw.is_null()) return key.defaultValue;
    auto value = DefaultsCodec<T>::decode(raw);
    return value ? std::move(*value) : key.defaultValue;
  }
  nlohmann::ordered_json readRaw(const std::string& key);
  void updateRaw(const std::string& key,
                 const std::function<nlohmann::ordered_json(const nlohmann::ordered_json&)>& change);
  nlohmann::ordered_json loadLocked();
  void remember(const nlohmann::ordered_json& content);
  void notify(const std::vector<std::string>& keys);

  std::filesystem::path _file;
  std::filesystem::path _lockFile;
  nlohmann::ordered_json _seen =
      nlohmann::ordered_json::object();  // the content as this store last read or wrote it
  struct Observer {
    std::string key;
    std::shared_ptr<Handler> handler;
  };
  std::map<std::uint64_t, Observer> _observers;
  std::uint64_t _nextObserver = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
