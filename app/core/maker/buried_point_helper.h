#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/maker/action_base_api.h"
#include "core/maker/analytics_recorder.h"
#include "core/maker/analytics_storage_manager.h"
#include "core/maker/buried_point_api.h"
#include "core/maker/buried_point_model.h"
#include "core/runtime/clock.h"

namespace kestrow {

// The analytics queue: events are recorded into it (and stored after every change), and sent as one
// batch when it holds `uploadThreshold` events and on a periodic timer once analytics has started.
//
// One upload is in flight at a time, and exactly the events it carried leave the queue when it is
// delivered: events recorded meanwhile stay queued. A failed batch stays queued with its event times
// and goes again at the next tick. The queue is capped, oldest dropped first.
class BuriedPointHelper final : public AnalyticsRecorder {
 public:
  static constexpr std::size_t uploadThreshold = 10;
  static constexpr std::chrono::seconds initialUploadPeriod{10};
  static constexpr std::size_t maxPending = 2000;

  BuriedPointHelper(boost::asio::any_io_executor executor, BuriedPointApi& api, ActionBaseApi& transport,
                    AnalyticsStorageManager& storage, const ConfigInfoSource& config, const Clock& clock);
  ~BuriedPointHelper() override;
  BuriedPointHelper(const BuriedPointHelper&) = delete;
  BuriedPointHelper& operator=(const BuriedPointHelper&) = delete;

  // Takes the events a previous run stored (before those recorded since), once the stores are open.
  // Until then the queue lives in memory only. A stored event of an unknown kind, or one that does
  // not decode, is dropped with a log line.
  void loadStoredQueue();

  // Starts analytics: uploads from now on, to `uploadUrl`, with the start record, an APP_START event
  // and the periodic timer. A second call restarts the timer and records another APP_START.
  void init(std::string uploadUrl, const BuriedPointPlugin& plugin);

  void addBuriedPoint(BuriedPointEventType type, std::string pageName = "", std::string clickName = "");
  void appStart() { addBuriedPoint(BuriedPointEventType::APP_START); }
  // Starts an upload of the whole queue when analytics has started, the queue is not empty and no
  // upload is in flight; does not wait for it.
  void uploadBuriedPointData();
  void clearBuriedPointDataList();
  // (Re)starts the periodic timer; its first tick comes one period from now.
  void startMonitor();
  std::string getBuriedPointCreatedTime() const;

  // AnalyticsRecorder: what the screens report.
  void click(const std::string& pageName, const std::string& clickName) override;
  void addClick(const std::string& pageName, const std::string& clickName) override;
  void pageShow(const std::string& pageName) override;
  void pageHide(const std::string& pageName) override;

  std::vector<BuriedPointModel> queue() const;
  bool enabled() const { return _enabled; }
  bool uploading() const { return _uploading; }
  std::chrono::seconds uploadPeriod() const { return _uploadPeriod; }

 private:
  struct Pending {
    std::uint64_t id;
    BuriedPointModel event;
  };

  void addBuriedPointModel(BuriedPointModel event);
  void store();

  boost::asio::any_io_executor _executor;
  BuriedPointApi& _api;
  ActionBaseApi& _transport;
  AnalyticsStorageManager& _storage;
  const ConfigInfoSource& _config;
  const Clock& _clock;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  std::deque<Pending> _queue;
  std::uint64_t _nextId = 1;
  bool _loaded = false;
  bool _enabled = false;
  bool _uploading = false;
  std::string _uploadUrl;
  std::chrono::seconds _uploadPeriod = initialUploadPeriod;
  std::uint64_t _timerGeneration = 0;
};

}  // namespace kestrow
