#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

// What each log-in page does with its flow: mirrors its state on the GUI thread, posts the taps to
// it on the core loop, and disposes of it when the page goes. Without a loop or a flow (a view opened
// outside the app) it holds the empty state and does nothing.
template <class Flow, class State>
class AccountFlowLink {
 public:
  AccountFlowLink(CoreLoop* loop, std::shared_ptr<Flow> flow, QObject* owner, std::function<void()> changed)
      : _loop(loop), _flow(std::move(flow)), _state(std::make_shared<const State>()) {
    if (!_loop || !_flow) return;
    _mirror = std::make_unique<StateMirror<State>>(*_loop, *_flow);
    _state = _mirror->state();
    QObject::connect(_mirror.get(), &StateMirrorBase::changed, owner, [this, changed = std::move(changed)] {
      _state = _mirror->state();
      changed();
    });
  }

  ~AccountFlowLink() {
    _mirror.reset();
    if (_loop && _flow && _loop->running()) post([](Flow& f) { f.dispose(); });
  }

  AccountFlowLink(const AccountFlowLink&) = delete;
  AccountFlowLink& operator=(const AccountFlowLink&) = delete;

  const State& state() const { return *_state; }
  const std::shared_ptr<Flow>& flow() const { return _flow; }

  template <class Call>
  void post(Call call) {
    if (!_loop || !_flow) return;
    _loop->post([flow = _flow, call = std::move(call)] { call(*flow); });
  }

 private:
  CoreLoop* _loop;
  std::shared_ptr<Flow> _flow;
  std::unique_ptr<StateMirror<State>> _mirror;
  std::shared_ptr<const State> _state;
};

}  // namespace kestrow
