#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "channel/plugin_registry.h"
#include "content_drop_handler.h"
#include "host_delegate.h"

class QMimeData;

namespace kestrow {

// The host's hold on the application's main window. It registers the native side of every plug-in
// with the registry on the host's end of the channels, and takes the user interface's main window
// as its own when that window is first shown. The window stays out of view at launch until the user
// interface shows it: a start with "--hidden" is not undone by bringing the window forward.
class MainHostWindow final : public QObject, public HostWindowPort {
  Q_OBJECT

 public:
  MainHostWindow(channel::BinaryMessenger& messenger, GroupDefaults& defaults, QObject* parent = nullptr);
  ~MainHostWindow() override;

  channel::PluginRegistry& plugins() { return _plugins; }
  // The user interface's main window, once it has been shown.
  QWindow* window() const { return _window; }

  void bringToFront() override;
  void quit() override;

  // The drop target's work: what was dropped joins the queue.
  bool drop(const QMimeData& mime) { return _drop.perform(mime); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  channel::PluginRegistry _plugins;
  ContentDropHandler _drop;
  QPointer<QWindow> _window;
};

}  // namespace kestrow
