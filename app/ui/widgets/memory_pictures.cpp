#include "widgets/memory_pictures.h"

#include <map>
#include <mutex>

namespace kestrow {
namespace {

using Weak = std::weak_ptr<const std::vector<std::uint8_t>>;

struct Registry {
  std::mutex mutex;
  std::uint64_t next = 1;
  // By the buffer's address, for naming; by number, for finding.
  std::map<const void*, std::pair<std::uint64_t, Weak>> byAddress;
  std::map<std::uint64_t, Weak> byNumber;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

QString MemoryPictures::name(const SharedBytes& bytes) {
  if (bytes.empty()) return {};
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  const Weak watched = bytes.watch();
  const void* address = bytes.data();
  auto found = r.byAddress.find(address);
  // Only the buffer that lives there now answers to the number: an address freed and used again by
  // another picture gets a number of its own.
  if (found == r.byAddress.end() || found->second.second.expired() ||
      found->second.second.lock() != watched.lock()) {
    // Names of buffers that are gone are given up here, so the index follows what lives.
    for (auto it = r.byNumber.begin(); it != r.byNumber.end();)
      it = it->second.expired() ? r.byNumber.erase(it) : std::next(it);
    for (auto it = r.byAddress.begin(); it != r.byAddress.end();)
      it = it->second.second.expired() ? r.byAddress.erase(it) : std::next(it);
    const std::uint64_t number = r.next++;
    r.byAddress[address] = {number, watched};
    r.byNumber[number] = watched;
    return QStringLiteral("memory/") + QString::number(number);
  }
  return QStringLiteral("memory/") + QString::number(found->second.first);
}

std::optional<SharedBytes> MemoryPictures::find(const QString& number) {
  bool ok = false;
  const std::uint64_t n = number.toULongLong(&ok);
  if (!ok) return std::nullopt;
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto found = r.byNumber.find(n);
  if (found == r.byNumber.end()) return std::nullopt;
  auto buffer = found->second.lock();
  if (!buffer) return std::nullopt;
  return SharedBytes(std::move(buffer));
}

}  // namespace kestrow
