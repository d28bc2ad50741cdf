/*
 * Keeps the queue of pending analytics events and drives their uploads. Each queued event gets an
 * id from `_nextId`; an upload copies the whole queue and, once delivered, removes exactly those
 * ids, so events recorded meanwhile stay queued. Coroutines spawned on `_executor` hold the shared
 * `_alive` flag, which the destructor clears, so a reply or timer tick arriving after destruction
 * touches nothing. loadStoredQueue must run before store() writes anything. init enables uploads,
 * sends the start record, records APP_START and starts the timer.
 */
#include "core/maker/buried_point_helper.h"

#include <time.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <unordered_set>

#include <fmt/format.h>

#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& buriedPointHelperLog() {
  return Logger::named("BuriedPointHelper");
}

}  // namespace

BuriedPointHelper::BuriedPointHelper(boost::asio::any_io_executor executor, BuriedPointApi& api,
                                     ActionBaseApi& transport, AnalyticsStorageManager& storage,
                                     const ConfigInfoSource& config, const Clock& clock)
    : _executor(std::move(executor)),
      _api(api),
      _transport(transport),
      _storage(storage),
      _config(config),
      _clock(clock) {}

BuriedPointHelper::~BuriedPointHelper() {
  *_alive = false;
}

void BuriedPointHelper::loadStoredQueue() {
  auto* store = _storage.analyticsData();
  // Runs at most once. If storage is not open yet, `_loaded` stays false, so a later call can
  // still take the stored events.
  if (!store || _loaded) return;
  _loaded = true;
  const auto stored = store->get(AnalyticsStorageManager::queueKey);
  if (!stored.is_array()) return;
  std::deque<Pending> loaded;
  for (const auto& element : stored) {
    try {
      auto event = BuriedPointModel::fromJson(element);
      // The service cannot place an event without its kind; keeping it would send it for ever.
      if (!event.eventType) {
        buriedPointHelperLog().warning("Dropped a stored event of an unknown kind: " + element.dump());
        continue;
      }
      // Stored events draw ids from the same counter as live ones, so ids stay unique across both.
      loaded.push_back(Pending{_nextId++, std::move(event)});
    } catch (const std::exception& e) {
      buriedPointHelperLog().warning("Dropped a stored event that does not decode", e.what());
    }
  }
  // Events recorded before loading go after the stored ones, keeping the order of recording. The
  // cap then trims from the front: for example, 1995 stored plus 10 live makes 2005, and the first
  // 5 stored events are dropped.
  for (auto& pending : _queue) loaded.push_back(std::move(pending));
  _queue = std::move(loaded);
  while (_queue.size() > maxPending) _queue.pop_front();
  // Writing back at once removes dropped, undecodable and trimmed entries from the file too.
  store->set(AnalyticsStorageManager::queueKey, [&] {
    Json list = Json::array();
    for (const auto& pending : _queue) list.push_back(pending.event.toJson());
    return list;
  }());
}

void BuriedPointHelper::init(std::string uploadUrl, const BuriedPointPlugin& plugin) {
  _enabled = true;
  _transport.initDefaultConfig(plugin);
  // An interval of 0 or less keeps the current period, which starts at 10 seconds.
  if (const auto interval = _config.current().uploadInterval; interval > 0) {
    _uploadPeriod = std::chrono::seconds(interval);
  }
  _uploadUrl = std::move(uploadUrl);
  // The start record goes out in the background and its result is ignored.
  boost::asio::co_spawn(
      _executor,
      [this, alive = _alive]() -> boost::asio::awaitable<void> {
        auto sending = _api.requestCommonParams(_uploadUrl);
        co_await std::move(sending);
        (void)alive;
      },
      boost::asio::detached);
  appStart();
  // A new generation stops any timer loop started by an earlier init.
  startMonitor();
}

std::string BuriedPointHelper::getBuriedPointCreatedTime() const {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(_clock.now());
  std::tm local{};
  // localtime_r gives local wall-clock time. tm_year counts from 1900 and tm_mon from 0, hence the
  // offsets: tm_mon 0 prints as "01".
  localtime_r(&seconds, &local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void BuriedPointHelper::addBuriedPoint(BuriedPointEventType type, std::string pageName,
                                       std::string clickName) {
  buriedPointHelperLog().fine(
      fmt::format("{} --- {} --- {}", buriedPointEventTypeText(type), pageName, clickName));
  BuriedPointModel event;
  event.eventType = type;
  event.pageName = std::move(pageName);
  event.clickName = std::move(clickName);
  event.createdAt = getBuriedPointCreatedTime();
  // eventTime is in milliseconds from the same clock that createdAt is formatted from.
  event.eventTime = _clock.nowMillis();
  addBuriedPointModel(std::move(event));
}

void BuriedPointHelper::addBuriedPointModel(BuriedPointModel event) {
  _queue.push_back(Pending{_nextId++, std::move(event)});
  // The push comes before the trim, so the queue holds at most maxPending + 1 here and normally a
  // single event is dropped.
  if (_queue.size() > maxPending) {
    const auto dropped = _queue.size() - maxPending;
    _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(dropped));
    buriedPointHelperLog().warning(
        fmt::format("The analytics queue is full: dropped the {} oldest event(s)", dropped));
  }
  store();
  // Reaching 10 events asks for an upload. uploadBuriedPointData itself skips it while one is in
  // flight or before init.
  if (_queue.size() >= uploadThreshold) uploadBuriedPointData();
}

void BuriedPointHelper::store() {
  auto* data = _storage.analyticsData();
  // Until the stored queue is taken in, writing would replace the events of the previous run.
  if (!data || !_loaded) return;
  Json list = Json::array();
  for (const auto& pending : _queue) list.push_back(pending.event.toJson());
  // A failed write is logged and the in-memory queue is kept. The file stays stale until the next
  // write succeeds.
  try {
    data->set(AnalyticsStorageManager::queueKey, std::move(list));
  } catch (const std::exception& e) {
    buriedPointHelperLog().warning("Storing the analytics queue failed", e.what());
  }
}

void BuriedPointHelper::uploadBuriedPointData() {
  if (!_enabled || _queue.empty() || _uploading) return;
  _uploading = true;
  std::vector<BuriedPointModel> events;
  // Ids are used rather than positions because new events and trimming can shift the queue while
  // the upload runs.
  std::unordered_set<std::uint64_t> ids;
  for (const auto& pending : _queue) {
    events.push_back(pending.event);
    ids.insert(pending.id);
  }
  boost::asio::co_spawn(
      _executor,
      [this, alive = _alive, events = std::move(events),
       ids = std::move(ids)]() mutable -> boost::asio::awaitable<void> {
        auto sending = _api.requestUploadBuriedPoint(std::move(events), _uploadUrl);
        const bool delivered = co_await std::move(sending);
        // After destruction `this` is gone, so nothing below may run.
        if (!*alive) co_return;
        _uploading = false;
        // On failure `_uploading` is already reset and the events stay queued, so the next tick or
        // threshold retries them.
        if (!delivered) co_return;
        std::erase_if(_queue, [&ids](const Pending& pending) { return ids.count(pending.id) > 0; });
        store();
        // What was recorded during the upload may already make a batch of its own.
        if (_queue.size() >= uploadThreshold) uploadBuriedPointData();
      },
      boost::asio::detached);
}

void BuriedPointHelper::clearBuriedPointDataList() {
  _queue.clear();
  store();
}

void BuriedPointHelper::startMonitor() {
  // Each running loop compares its captured generation after every sleep. Only the newest one
  // keeps uploading; older ones exit at their next wake-up.
  const auto generation = ++_timerGeneration;
  boost::asio::co_spawn(
      _executor,
      [this, alive = _alive, generation]() -> boost::asio::awaitable<void> {
        for (;;) {
          auto wait = sleepFor(_clock, std::chrono::duration_cast<std::chrono::milliseconds>(_uploadPeriod));
          co_await std::move(wait);
          if (!*alive || generation != _timerGeneration) co_return;
          uploadBuriedPointData();
        }
      },
      boost::asio::detached);
}

void BuriedPointHelper::click(const std::string& pageName, const std::string& clickName) {
  addBuriedPoint(BuriedPointEventType::CLICK, pageName, clickName);
}

// Records the same CLICK event as click.
void BuriedPointHelper::addClick(const std::string& pageName, const std::string& clickName) {
  addBuriedPoint(BuriedPointEventType::CLICK, pageName, clickName);
}

void BuriedPointHelper::pageShow(const std::string& pageName) {
  addBuriedPoint(BuriedPointEventType::PAGE_SHOW, pageName);
}

void BuriedPointHelper::pageHide(const std::string& pageName) {
  addBuriedPoint(BuriedPointEventType::PAGE_HIDE, pageName);
}

// Copies the events without their ids.
std::vector<BuriedPointModel> BuriedPointHelper::queue() const {
  std::vector<BuriedPointModel> out;
  for (const auto& pending : _queue) out.push_back(pending.event);
  return out;
}

}  // namespace kestrow
