#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "channel/encodable_value.h"

namespace kestrow::channel {

using BinaryReply = std::function<void(const Bytes* reply)>;  // null reply: nobody handles the channel
using BinaryHandler = std::function<void(const Bytes& message, BinaryReply reply)>;

// One end of the in-process link between the host program and the user interface. A handler set on
// one end answers what the other end sends on that channel name, so both sides can handle calls on
// the same channel ("main-delegate-channel" carries calls both ways). An end that is not connected
// delivers to its own handlers. Handlers run on the thread that sends (the host's main thread).
class BinaryMessenger {
 public:
  BinaryMessenger() = default;
  BinaryMessenger(const BinaryMessenger&) = delete;
  BinaryMessenger& operator=(const BinaryMessenger&) = delete;

  // Links two ends; both must outlive every use of either.
  static void connect(BinaryMessenger& a, BinaryMessenger& b) {
    a._peer = &b;
    b._peer = &a;
  }

  void setHandler(const std::string& channel, BinaryHandler handler);
  void send(const std::string& channel, const Bytes& message, BinaryReply reply) const;

 private:
  std::shared_ptr<BinaryHandler> handlerFor(const std::string& channel) const;

  mutable std::mutex _mutex;
  std::map<std::string, std::shared_ptr<BinaryHandler>> _handlers;
  BinaryMessenger* _peer = nullptr;
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

// The answer to one method call: success with a value, an error, or not implemented.
struct MethodResponse {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  EncodableValue value;  // success: the result; error: details
  std::string errorCode;
  std::string errorMessage;

  static MethodResponse success(EncodableValue v = {}) { return {Kind::success, std::move(v), {}, {}}; }
  static MethodResponse error(std::string code, std::string message, EncodableValue details = {}) {
    return {Kind::error, std::move(details), std::move(code), std::move(message)};
  }
  static MethodResponse notImplemented() { return {}; }
  bool operator==(const MethodResponse&) const = default;
};

// Answers a call exactly once; answers after the first are ignored.
class MethodResult {
 public:
  explicit MethodResult(std::function<void(MethodResponse)> sink) : _sink(std::move(sink)) {}
  void success(EncodableValue v = {}) { finish(MethodResponse::success(std::move(v))); }
  void error(std::string code, std::string message, EncodableValue details = {}) {
    finish(MethodResponse::error(std::move(code), std::move(message), std::move(details)));
  }
  void notImplemented() { finish(MethodResponse::notImplemented()); }

 private:
  void finish(MethodResponse response);
  std::function<void(MethodResponse)> _sink;
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

// A named channel of method calls; method names are compared exactly.
class MethodChannel {
 public:
  MethodChannel(BinaryMessenger& messenger, std::string name)
      : _messenger(messenger), _name(std::move(name)) {}

  const std::string& name() const { return _name; }
  void setMethodCallHandler(MethodCallHandler handler);
  // Calls the other side. A channel nobody handles answers not implemented.
  void invokeMethod(const std::string& method, EncodableValue arguments,
                    std::function<void(MethodResponse)> onResponse) const;

 private:
  BinaryMessenger& _messenger;
  std::string _name;
};

// Method calls and responses as bytes, through the standard codec.
Bytes encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const Bytes& bytes);
Bytes encodeResponse(const MethodResponse& response);
MethodResponse decodeResponse(const Bytes& bytes);

}  // namespace kestrow::channel
