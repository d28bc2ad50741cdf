#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/runtime/executor.h"
#include "core/runtime/subscription.h"

namespace kestrow {

// A named event with an optional payload of any type (empty when absent).
struct AnyEvent {
  std::string name;
  std::any payload;
};

// The fixed event names.
namespace events {
inline constexpr const char* showHistoryPage = "SHOW_HISTORY_PAGE";
inline constexpr const char* showHistoryPageReceived = "SHOW_HISTORY_PAGE_RECEIVED";
inline constexpr const char* closeQrDialog = "关闭二维码弹窗";
inline constexpr const char* closeCodeSendPage = "关闭口令码发送页面";
// Another device asked to pair while one waits for the person (payload: its address as text).
inline constexpr const char* pairingRefusedWhileWaiting = "PAIRING_REFUSED_WHILE_WAITING";
inline constexpr const char* closeTransferPage = "关闭传输界面";
inline constexpr const char* closeReceivePage = "关闭接收界面";
inline constexpr const char* closeNfcDialog = "关闭NFC弹窗";
inline constexpr const char* refreshChatPage = "刷新聊天页面";
inline constexpr const char* refreshChatDevices = "刷新聊天设备列表";
inline constexpr const char* scrollToUnread = "滚动到未读消息处";
}  // namespace events

// The process-wide bus of named events between screens and towards them. Firing returns at once;
// each subscriber receives every event once, in firing order, on the executor it named. Thread-safe.
class EventBusUtil {
 public:
  using Listener = std::function<void(const AnyEvent&)>;

  static EventBusUtil& getInstance();

  void fire(AnyEvent event);
  // Subscribes `listener`, run through `executor`. Cancelling (or dropping) the subscription stops
  // delivery, also of events already fired but not yet delivered.
  Subscription listener(Executor executor, Listener listener);

  EventBusUtil() = default;

 private:
  struct Entry {
    Executor executor;
    std::shared_ptr<Listener> listener;
    std::shared_ptr<std::atomic<bool>> active;
  };
  std::mutex _mutex;
  std::vector<Entry> _entries;
};

}  // namespace kestrow
