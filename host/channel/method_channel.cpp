/*
 * Carries method calls as bytes between two connected messengers. A MethodChannel encodes a call
 * as the list [method, arguments] and sends it through its BinaryMessenger. The messenger finds
 * the handler registered under the channel name on the peer, or on itself when unconnected, and
 * runs it synchronously. The receiving channel decodes the call, gives the user's handler a
 * MethodResult, and encodes the answer as [0, value], as [1, code, message, details], or as no
 * bytes for not implemented; the caller decodes it back into a MethodResponse.
 */
#include "channel/method_channel.h"

#include <utility>

namespace kestrow::channel {

void BinaryMessenger::setHandler(const std::string& channel, BinaryHandler handler) {
  std::lock_guard lock(_mutex);
  if (handler) {
    // Handlers sit behind a shared_ptr so a running handler stays alive even if it is replaced or
    // removed meanwhile.
    _handlers[channel] = std::make_shared<BinaryHandler>(std::move(handler));
  } else {
    _handlers.erase(channel);
  }
}

std::shared_ptr<BinaryHandler> BinaryMessenger::handlerFor(const std::string& channel) const {
  std::lock_guard lock(_mutex);
  auto it = _handlers.find(channel);
  // Returns a copy of the pointer so the lock is released before the handler runs; a handler that
  // sends or sets handlers again would otherwise block on this non-recursive mutex.
  return it == _handlers.end() ? nullptr : it->second;
}

void BinaryMessenger::send(const std::string& channel, const Bytes& message, BinaryReply reply) const {
  auto handler = (_peer ? _peer : this)->handlerFor(channel);
  if (!handler) {
    // Without a handler the caller gets a null reply, which invokeMethod turns into not
    // implemented.
    if (reply) reply(nullptr);
    return;
  }
  (*handler)(message, reply ? std::move(reply) : BinaryReply([](const Bytes*) {}));
}

void MethodResult::finish(MethodResponse response) {
  // exchange empties the sink before calling it, so only the first answer gets through.
  if (auto sink = std::exchange(_sink, nullptr)) sink(std::move(response));
}

Bytes encodeMethodCall(const MethodCall& call) {
  return encodeValue(EncodableValue(EncodableList{EncodableValue(call.method), call.arguments}));
}

MethodCall decodeMethodCall(const Bytes& bytes) {
  auto value = decodeValue(bytes);
  if (!value.is<EncodableList>()) throw CodecError("Method call is not a list");
  const auto& list = value.as<EncodableList>();
  if (list.size() != 2 || !list[0].is<std::string>()) throw CodecError("Malformed method call");
  return {list[0].as<std::string>(), list[1]};
}

Bytes encodeResponse(const MethodResponse& response) {
  switch (response.kind) {
    case MethodResponse::Kind::success:
      // The markers 0 and 1 become int64 values; decodeResponse matches them by type and value, so
      // a bool in that place would not count.
      return encodeValue(EncodableValue(EncodableList{0, response.value}));
    case MethodResponse::Kind::error:
      return encodeValue(EncodableValue(EncodableList{
          1, EncodableValue(response.errorCode), EncodableValue(response.errorMessage), response.value}));
    case MethodResponse::Kind::notImplemented:
      return {};
  }
  return {};
}

MethodResponse decodeResponse(const Bytes& bytes) {
  // An empty reply is the not-implemented answer.
  if (bytes.empty()) return MethodResponse::notImplemented();
  auto value = decodeValue(bytes);
  if (!value.is<EncodableList>()) throw CodecError("Response is not a list");
  const auto& list = value.as<EncodableList>();
  if (list.size() == 2 && list[0] == EncodableValue(0)) return MethodResponse::success(list[1]);
  if (list.size() == 4 && list[0] == EncodableValue(1) && list[1].is<std::string>() &&
      list[2].is<std::string>()) {
    return MethodResponse::error(list[1].as<std::string>(), list[2].as<std::string>(), list[3]);
  }
  throw CodecError("Malformed response");
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    _messenger.setHandler(_name, nullptr);
    return;
  }
  _messenger.setHandler(_name, [handler = std::move(handler)](const Bytes& message, BinaryReply reply) {
    MethodCall call;
    try {
      call = decodeMethodCall(message);
    } catch (const CodecError& e) {
      // A call that cannot be decoded gets a null reply, which the calling side reports as not
      // implemented.
      reply(nullptr);
      return;
    }
    // The reply goes out only when the handler calls a method of the result; the lambda keeps its
    // own copy of reply for that.
    handler(call, std::make_unique<MethodResult>([reply](MethodResponse response) {
              auto bytes = encodeResponse(response);
              reply(&bytes);
            }));
  });
}

void MethodChannel::invokeMethod(const std::string& method, EncodableValue arguments,
                                 std::function<void(MethodResponse)> onResponse) const {
  _messenger.send(_name, encodeMethodCall({method, std::move(arguments)}),
                  [onResponse = std::move(onResponse)](const Bytes* reply) {
                    // With no callback the reply is dropped without being decoded.
                    if (!onResponse) return;
                    if (!reply) {
                      onResponse(MethodResponse::notImplemented());
                      return;
                    }
                    try {
                      onResponse(decodeResponse(*reply));
                    } catch (const CodecError& e) {
                      // A response that cannot be decoded reaches the caller as an error with the
                      // code CODEC and the codec's message.
                      onResponse(MethodResponse::error("CODEC", e.what()));
                    }
                  });
}

}  // namespace kestrow::channel
