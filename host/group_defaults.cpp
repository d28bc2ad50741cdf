/*
 * Keeps a small key-value store in one JSON object file that several processes share. Every read,
 * update and reload takes an exclusive flock on a separate lock file and loads the file through
 * loadLocked. An update also writes the whole object back through AtomicFile before the lock is
 * released. DefaultsCodec turns typed values into JSON: text lists as arrays of strings, byte
 * lists as arrays of base64 strings. After an update or reload the store compares the content with
 * its snapshot in _seen and runs the observers of each changed key outside the lock.
 */
#include "group_defaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/model/bounded_json.h"
#include "core/persistence/atomic_file.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& log() {
  return Logger::named("GroupDefaults");
}

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Missing bytes of the last group count as zero and their characters become '=': one byte
    // gives two characters and '==', two bytes give three characters and '='.
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) |
                            (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                            (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int padding = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // strchr also matches the terminating null, hence the separate check for '\0' on the next
      // line.
      const char* at = c == '=' ? nullptr : std::strchr(alphabet, c);
      if (c == '\0' || (c != '=' && at == nullptr)) return std::nullopt;
      // Padding only at the end of the last group.
      if (c == '=') {
        // '=' may stand only in the third or fourth place of the final group, and no letter may
        // follow it.
        if (i + 4 != text.size() || j < 2) return std::nullopt;
        ++padding;
      } else if (padding > 0) {
        return std::nullopt;
      }
      // Padding adds six zero bits, so n always ends up holding 24 bits.
      n = (n << 6) | std::uint32_t(at ? at - alphabet : 0);
    }
    out.push_back(std::uint8_t(n >> 16));
    // One '=' drops the group's last byte, two drop its last two.
    if (padding < 2) out.push_back(std::uint8_t(n >> 8));
    if (padding < 1) out.push_back(std::uint8_t(n));
  }
  return out;
}

// Holds the advisory lock of the store's lock file; released on close, also when the process dies.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw std::system_error(ec, "Cannot create the folder " + path.parent_path().string());
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would keep the lock
    // held while they run.
    _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
    // Blocks until the lock is free; a wait interrupted by a signal is simply retried.
    while (::flock(_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(_fd);
        throw std::system_error(error, std::generic_category(), "Cannot lock " + path.string());
      }
    }
  }
  // Closing the descriptor releases the lock; copying is deleted so each descriptor is closed
  // exactly once.
  ~FileLock() { ::close(_fd); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int _fd = -1;
};

std::string fileStamp() {
  // Milliseconds since the epoch in decimal, which makes the name of each moved-aside file
  // distinct.
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

}  // namespace

nlohmann::ordered_json DefaultsCodec<TextList>::encode(const TextList& value) {
  return nlohmann::ordered_json(value);
}

std::optional<TextList> DefaultsCodec<TextList>::decode(const nlohmann::ordered_json& json) {
  if (!json.is_array()) return std::nullopt;
  TextList out;
  for (const auto& item : json) {
    // One item that is not a string rejects the whole list.
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

nlohmann::ordered_json DefaultsCodec<ByteList>::encode(const ByteList& value) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& blob : value) out.push_back(toBase64(blob));
  return out;
}

std::optional<ByteList> DefaultsCodec<ByteList>::decode(const nlohmann::ordered_json& json) {
  if (!json.is_array()) return std::nullopt;
  ByteList out;
  for (const auto& item : json) {
    if (!item.is_string()) return std::nullopt;
    auto blob = fromBase64(item.get<std::string>());
    if (!blob) return std::nullopt;
    out.push_back(std::move(*blob));
  }
  return out;
}

GroupDefaults::GroupDefaults(std::filesystem::path dir, const std::string& suite)
    : _file(dir / (suite + ".json")), _lockFile(dir / (suite + ".json.lock")) {}

std::filesystem::path GroupDefaults::defaultDirectory() {
  // XDG_DATA_HOME counts only when it is an absolute path; otherwise HOME/.local/share/kestrow is
  // used, under /tmp when HOME is unset.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    return std::filesystem::path(data) / "kestrow";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/tmp") / ".local/share/kestrow";
}

nlohmann::ordered_json GroupDefaults::loadLocked() {
  // The caller must hold the lock file. A missing file, or one of only whitespace, is an empty
  // store.
  const auto text = AtomicFile::read(_file);
  if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
    return nlohmann::ordered_json::object();
  std::string reason;
  try {
    auto content = readBoundedJson(*text);
    if (content.is_object()) return content;
    reason = "the content is not a JSON object";
  } catch (const std::exception& e) {
    reason = std::string("the content is not JSON: ") + e.what();
  }
  // Kept for whoever wants to recover the queued items; the queue starts over.
  auto aside = _file;
  aside += ".corrupt-" + fileStamp();
  std::error_code ec;
  std::filesystem::rename(_file, aside, ec);
  // If the damaged file cannot be moved aside this throws, so an update never overwrites it with
  // new content.
  if (ec) throw std::system_error(ec, "Cannot move the damaged file " + _file.string() + " aside");
  log().warning("The file " + _file.string() + " could not be read (" + reason + "); it was kept as " +
                aside.string() + " and the store starts empty.");
  return nlohmann::ordered_json::object();
}

nlohmann::ordered_json GroupDefaults::readRaw(const std::string& key) {
  // A read reports nothing: a change of another process reaches the observers through `reload`, never
  // in the middle of a reader's own step.
  nlohmann::ordered_json content;
  {
    FileLock lock(_lockFile);
    content = loadLocked();
  }
  const auto it = content.find(key);
  // A missing key reads as JSON null, and _seen is left as it was.
  return it == content.end() ? nlohmann::ordered_json() : *it;
}

void GroupDefaults::updateRaw(
    const std::string& key,
    const std::function<nlohmann::ordered_json(const nlohmann::ordered_json&)>& change) {
  nlohmann::ordered_json content;
  {
    FileLock lock(_lockFile);
    content = loadLocked();
    const auto it = content.find(key);
    // The read, the change and the write happen under one lock, so updates from other processes in
    // between are not lost; change receives null for a missing key.
    content[key] = change(it == content.end() ? nlohmann::ordered_json() : *it);
    AtomicFile::write(_file, content.dump(), 0600);
  }
  // Observers hear every write, as a preference store reports a set even of an equal value.
  std::vector<std::string> changed;
  for (const auto& [name, value] : content.items()) {
    const auto seen = _seen.find(name);
    // Example: with _seen {a:1,b:2}, writing k while another process set b to 5 gives
    // {a:1,b:5,k:0}; k is reported because it was written, b because it differs, and a is not
    // reported.
    if (name == key || seen == _seen.end() || *seen != value) changed.push_back(name);
  }
  _seen = std::move(content);
  // Runs after the lock's scope ends: each FileLock opens its own descriptor, and flock locks on
  // separate descriptors exclude each other even within one process, so a handler touching the
  // store under the lock would wait forever.
  notify(changed);
}

void GroupDefaults::remember(const nlohmann::ordered_json& content) {
  std::vector<std::string> changed;
  for (const auto& [name, value] : content.items()) {
    const auto seen = _seen.find(name);
    if (seen == _seen.end() || *seen != value) changed.push_back(name);
  }
  for (const auto& [name, value] : _seen.items()) {
    // Unlike updateRaw, this also reports keys that disappeared: _seen {a:1,b:2} and content
    // {a:1,c:3} report c and then b.
    if (!content.contains(name)) changed.push_back(name);
  }
  _seen = content;
  notify(changed);
}

void GroupDefaults::reload() {
  nlohmann::ordered_json content;
  {
    FileLock lock(_lockFile);
    content = loadLocked();
  }
  remember(content);
}

std::unique_ptr<DefaultsObservation> GroupDefaults::observe(const std::string& key, Observe option,
                                                            Handler handler) {
  // Ids only grow, so a token never removes a later observer registered after it.
  const auto id = _nextObserver++;
  auto shared = std::make_shared<Handler>(std::move(handler));
  _observers.emplace(id, Observer{key, shared});
  auto token = std::make_unique<DefaultsObservation>([this, id, alive = std::weak_ptr<bool>(_alive)] {
    // Once the store's _alive pointer has been released, the weak pointer is expired and the token
    // leaves _observers alone.
    if (alive.lock()) _observers.erase(id);
  });
  // A handler that throws on its first run leaves no observer behind.
  if (option == Observe::initial) (*shared)();
  return token;
}

void GroupDefaults::notify(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  // Handlers may read and write the store again (and so observe or cancel); they run from a copy.
  std::vector<std::shared_ptr<Handler>> handlers;
  for (const auto& key : keys) {
    for (const auto& [id, observer] : _observers) {
      // A handler observing several changed keys is collected, and so runs, once for each of them.
      if (observer.key == key) handlers.push_back(observer.handler);
    }
  }
  // The copies keep each handler alive, so one cancelled by an earlier handler during this round
  // still runs.
  for (const auto& handler : handlers) (*handler)();
}

}  // namespace kestrow
