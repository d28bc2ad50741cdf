#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "bridge/navigator.h"
#include "bridge/state_mirror.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

// What every pairing page does with its flow on the core loop: opens it with the page and disposes of
// it when the page goes, mirrors its state, and on the first state that reports a pairing closes the
// page `closeRoute` through the navigator. Without a loop or a flow (a view opened outside the app) it
// holds the empty state and does nothing.
template <class Flow, class State>
class PairingFlowLink {
 public:
  // `changed` runs on the GUI thread for every new state, `paired` once, before the page closes.
  PairingFlowLink(CoreLoop* loop, std::shared_ptr<Flow> flow, Navigator* navigator, QString closeRoute,
                  QObject* owner, std::function<void()> changed, std::function<void()> paired)
      : _loop(loop), _flow(std::move(flow)), _state(std::make_shared<const State>()) {
    if (!_loop || !_flow) return;
    _mirror = std::make_unique<StateMirror<State>>(*_loop, *_flow);
    _state = _mirror->state();
    QObject::connect(_mirror.get(), &StateMirrorBase::changed, owner,
                     [this, navigator, closeRoute = std::move(closeRoute), changed = std::move(changed),
                      paired = std::move(paired)] {
                       _state = _mirror->state();
                       changed();
                       if (!_state->paired || _pairedSeen) return;
                       _pairedSeen = true;
                       paired();
                       if (navigator && !closeRoute.isEmpty()) navigator->closePage(closeRoute);
                     });
    post([](Flow& f) { f.open(); });
  }

  ~PairingFlowLink() {
    _mirror.reset();
    if (_loop && _flow && _loop->running()) post([](Flow& f) { f.dispose(); });
  }

  PairingFlowLink(const PairingFlowLink&) = delete;
  PairingFlowLink& operator=(const PairingFlowLink&) = delete;

  const State& state() const { return *_state; }

  // Runs `call` with the flow on the core loop.
  template <class Call>
  void post(Call call) {
    if (!_loop || !_flow) return;
    _loop->post([flow = _flow, call = std::move(call)] { call(*flow); });
  }

 private:
  CoreLoop* _loop;
  std::shared_ptr<Flow> _flow;
  bool _pairedSeen = false;
  std::unique_ptr<StateMirror<State>> _mirror;
  std::shared_ptr<const State> _state;
};

}  // namespace kestrow
