/*
 * Drives the progress page from three mirrors of the core's state (server, send sessions,
 * progress), each delivering only its latest value. Every mirror change goes through
 * scheduleRefresh, which refreshes at once on a new status or else waits for a 100 ms single-shot
 * timer. refresh asks ProgressPageModel for the summary and the visible rows. firstFrame starts
 * keep-awake renewal and the 1 s auto-finish timer. The ways out (finishExit, leave, the
 * auto-finish close) set _left, after which exit, back, leave and the auto-finish tick do nothing.
 */
#include "pages/transfer/progress_page/progress_page_view_model.h"

#include "bridge/navigator.h"
#include "bridge/typed_route_args.h"
#include "core/composition/transfer_feature.h"
#include "core/features/home/home_routes.h"
#include "core/features/transfer/keep_awake.h"
#include "core/features/transfer/transfer_page_ops.h"
#include "core/model/transferred_files.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/log_util.h"
#include "core/shell/common_utils.h"

namespace kestrow {
namespace {

// Keep-awake is renewed every 30 s from firstFrame on and released in the destructor.
constexpr int keepAwakeRenewal = 30000;
constexpr int refreshInterval = 100;  // the pace at which progress is published per file

}  // namespace

ProgressPageViewModel::Args ProgressPageViewModel::Args::of(const TransferPageArgs& args) {
  return Args{.sessionId = QString::fromStdString(args.sessionId),
              .appBarVisible = args.appBarVisible,
              .closeOnExit = args.closeOnExit,
              .autoFinish = args.autoFinish.value_or(false)};
}

// A map that does not decode as the progress route's record falls back to default
// TransferPageArgs.
ProgressPageViewModel::Args ProgressPageViewModel::Args::from(const QVariantMap& map) {
  return of(
      decodeRouteArgs<TransferPageArgs>(transferRoutes::progressPage.id, map).value_or(TransferPageArgs{}));
}

// Auto-finish is on when the caller asks for it or the published settings have it; the settings
// are read once here. deps.clock is dereferenced even without a core, so it must be set.
ProgressPageViewModel::ProgressPageViewModel(TransferPageDeps deps, Args args, QObject* parent)
    : QObject(parent),
      _deps(deps),
      _args(std::move(args)),
      _model(_args.sessionId.toStdString(), _args.closeOnExit,
             _args.autoFinish || (deps.settings && deps.settings->published()->autoFinish), *deps.clock),
      _rows(this) {
  // Without a complete set of deps no mirror exists: session() and source() give nothing, and
  // scheduleRefresh is never connected, so its mirror calls cannot run.
  if (_deps.complete()) {
    // All three change per file of the session; the page takes the newest at its own pace.
    _server = std::make_unique<StateMirror<std::optional<ServerState>>>(*_deps.loop, *_deps.server,
                                                                        Delivery::latest);
    _sends =
        std::make_unique<StateMirror<SendSessions>>(*_deps.loop, _deps.transfer->sender(), Delivery::latest);
    _progress = std::make_unique<StateMirror<ProgressState>>(*_deps.loop, _deps.transfer->progress(),
                                                             Delivery::latest);
    for (auto* mirror :
         {static_cast<StateMirrorBase*>(_server.get()), static_cast<StateMirrorBase*>(_sends.get()),
          static_cast<StateMirrorBase*>(_progress.get())}) {
      connect(mirror, &StateMirrorBase::changed, this, &ProgressPageViewModel::scheduleRefresh);
    }
  }
  _refreshTimer.setSingleShot(true);
  _refreshTimer.setInterval(refreshInterval);
  connect(&_refreshTimer, &QTimer::timeout, this, &ProgressPageViewModel::refresh);
  // Unlike the refresh timer this one repeats; it runs only after firstFrame starts it and stops
  // on any way out.
  _autoFinishTimer.setInterval(1000);
  connect(&_autoFinishTimer, &QTimer::timeout, this, &ProgressPageViewModel::autoFinishTick);
  _keepAwakeTimer.setInterval(keepAwakeRenewal);
  connect(&_keepAwakeTimer, &QTimer::timeout, this, [this] {
    if (_deps.keepAwake) _deps.keepAwake->enable();
  });
  // The first refresh fills _view and the rows before QML reads them.
  refresh();
}

ProgressPageViewModel::~ProgressPageViewModel() {
  if (_deps.keepAwake) _deps.keepAwake->disable();
}

QString ProgressPageViewModel::status() const {
  return _view.empty ? QString() : QString::fromStdString(std::string(enumName(_view.status)));
}

QString ProgressPageViewModel::errorKey() const {
  const auto key = CommonUtils::errorMsgKey(_view.errorMessage.value_or(""));
  return key ? QString::fromUtf8(key->data(), static_cast<qsizetype>(key->size())) : QString();
}

std::optional<ProgressSession> ProgressPageViewModel::session() const {
  if (!_server) return std::nullopt;
  return findProgressSession(*_server->state(), *_sends->state(), _model.sessionId());
}

void ProgressPageViewModel::scheduleRefresh() {
  // A new status (the session started, finished, was cancelled) shows at once, the files' progress
  // in between at the page's pace. What the core published before the status (a session finishes
  // after its last file) may still wait in a mirror's hold-off: it is taken first, so the page never
  // reads "Finished" over the counts of a moment before.
  if (const auto status = source().status(); status && (_view.empty || *status != _view.status)) {
    _server->catchUp();
    _sends->catchUp();
    _progress->catchUp();
    _refreshTimer.stop();
    refresh();
    return;
  }
  // A burst of changes starts the timer only once, so e.g. fifty progress updates within 100 ms
  // give one refresh, at most 100 ms after the first.
  if (!_refreshTimer.isActive()) _refreshTimer.start(refreshInterval);
}

ProgressSource ProgressPageViewModel::source() const {
  if (!_server) return {};
  return ProgressSource(*_server->state(), *_sends->state(), *_progress->state(), _model.sessionId());
}

void ProgressPageViewModel::refresh() {
  // Read in place, and only the rows the list shows: the pace's work does not grow with the files.
  _view = _model.summarize(source());
  // The row count and each row are read through a fresh source() when asked, with the status
  // passed along.
  _rows.follow(
      static_cast<int>(_model.rowCount()),
      [this](int index) { return _model.row(source(), static_cast<std::size_t>(index)); }, _view.status);
  emit changed();
}

// Runs once the page is shown: keep-awake and auto-finish start here, and the model takes the
// session's files as they are now.
void ProgressPageViewModel::firstFrame() {
  if (_deps.keepAwake) _deps.keepAwake->enable();
  _keepAwakeTimer.start();
  LogUtil::log("isSetAutoFinish:" +
               std::string(_deps.settings && _deps.settings->published()->autoFinish ? "true" : "false") +
               ",isSendFile:" + (_args.autoFinish ? "true" : "false"));
  if (_model.autoFinish()) _autoFinishTimer.start();
  _model.takeFiles(session());
  refresh();
}

void ProgressPageViewModel::autoFinishTick() {
  if (_left) return;
  // The model counts against the finished files: waiting does nothing, a step of the count-down
  // refreshes to show the new number, and close leaves the page.
  switch (_model.tick(_view.finishedCount)) {
    case ProgressPageModel::Tick::waiting:
      return;
    case ProgressPageModel::Tick::countedDown:
      refresh();
      return;
    case ProgressPageModel::Tick::close:
      break;
  }
  // Closing order: stop ticking, post closeReceive for this session, fire the close events, mark
  // the page left, then ask the navigator to close it.
  _autoFinishTimer.stop();
  const std::string id = _model.sessionId();
  postToTransfer(_deps, [id](TransferPageOps& ops) { ops.closeReceive(id); });
  fireClose();
  _left = true;
  if (_deps.navigator) _deps.navigator->closePageOf(this);
}

void ProgressPageViewModel::fire(AnyEvent event) {
  if (_deps.events) _deps.events->fire(std::move(event));
}

void ProgressPageViewModel::fireClose() {
  // Chat transfers also ask the chat page to refresh before the transfer page closes.
  if (_args.autoFinish) fire(AnyEvent{events::refreshChatPage, {}});
  fire(AnyEvent{events::closeTransferPage, _model.sessionId()});
}

void ProgressPageViewModel::endSession() {
  const std::string id = _model.sessionId();
  postToTransfer(_deps, [id](TransferPageOps& ops) { ops.endSession(id); });
}

void ProgressPageViewModel::confirmThen(AfterConfirm next) {
  const auto current = session();
  // Only a session still sending needs the question; the step waits in _pending until
  // cancelAnswered. Otherwise a present session is ended at once and the step follows.
  if (current && current->status == SessionStatus::sending) {
    _pending = next;
    emit askCancel();
    return;
  }
  if (current) endSession();
  if (next == AfterConfirm::exit) finishExit();
  if (next == AfterConfirm::back) leave();
}

void ProgressPageViewModel::cancelAnswered(bool yes) {
  // The step is taken and cleared, so a second answer finds none and does nothing.
  const auto next = std::exchange(_pending, AfterConfirm::none);
  if (!yes || next == AfterConfirm::none || _left) return;
  endSession();
  if (next == AfterConfirm::exit) finishExit();
  if (next == AfterConfirm::back) leave();
}

void ProgressPageViewModel::exit() {
  if (_left) return;
  // With no session there is nothing to end or confirm.
  if (!session()) {
    finishExit();
    return;
  }
  confirmThen(AfterConfirm::exit);
}

void ProgressPageViewModel::finishExit() {
  if (_left) return;
  _left = true;
  _autoFinishTimer.stop();
  // Outside the chat the close event fires and the navigator pops back to the home page; chat
  // transfers fire both close events and close only this page.
  if (!_args.autoFinish) {
    fire(AnyEvent{events::closeTransferPage, _model.sessionId()});
    if (_deps.navigator) _deps.navigator->popUntil(QString::fromStdString(homeRoutes::homePage.str()));
    return;
  }
  fireClose();
  if (_deps.navigator) _deps.navigator->closePageOf(this);
}

// Closes only this page, firing no event and ending nothing.
void ProgressPageViewModel::leave() {
  if (_left) return;
  _left = true;
  _autoFinishTimer.stop();
  if (_deps.navigator) _deps.navigator->closePageOf(this);
}

bool ProgressPageViewModel::back() {
  if (_left) return true;
  const auto current = session();
  const auto status = current ? std::optional<SessionStatus>(current->status) : std::nullopt;
  // The model picks the step from the session's status (none without a session) and closeOnExit.
  switch (ProgressPageModel::backStep(status, _model.closeOnExit())) {
    case BackStep::leave:
      leave();
      break;
    case BackStep::askThenEnd:
      confirmThen(AfterConfirm::back);
      break;
    case BackStep::endThenLeave:
      endSession();
      leave();
      break;
  }
  return true;
}

void ProgressPageViewModel::viewHistory() {
  // The files are copied from the session before exit runs; the history event fires whether or not
  // exit asked first.
  std::vector<FileDto> files;
  if (const auto current = session()) {
    files.reserve(current->files.size());
    for (const auto& file : current->files) {
      files.push_back(
          FileDto{.id = file.id, .fileName = file.name, .size = file.size, .fileType = file.fileType});
    }
  }
  exit();
  // The same payload as the quick save's.
  fire(AnyEvent{events::showHistoryPage, TransferredFiles::of(std::move(files))});
}

void ProgressPageViewModel::sendAgain() {
  auto files = _model.sendAgainFiles(session());
  const bool fromChat = _args.autoFinish;
  // Files and deps are copied into locals, and the posted call captures those, not this.
  const auto deps = _deps;
  // Leaving closes the finished session first, and closing a finished single send empties the
  // selection: the files go in after that, or they would be cleared again at once.
  exit();
  postToTransfer(deps, [files = std::move(files), fromChat](TransferPageOps& ops) mutable {
    ops.sendAgain(std::move(files), fromChat);
  });
}

}  // namespace kestrow
