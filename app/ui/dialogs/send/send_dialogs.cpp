/*
 * Holds the send feature's dialog view models and registers the send dialogs.
 * HelpFindDeviceViewModel copies the download link, opens the share dialog, pushes the code pages,
 * and emits paired when the event bus announces that the QR dialog or the code-send page is
 * closing. FavoriteEditViewModel fills its fields from a FavoriteEditForm and runs confirm as a
 * coroutine on the feature's executor, reached through the core loop, then brings the outcome back
 * to the GUI thread. Its remove asks for confirmation first. registerSendDialogs maps each route
 * to its QML file and attaches these factories.
 */
#include "dialogs/send/send_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "bridge/typed_route_args.h"
#include "core/composition/send_feature.h"
#include "core/features/send/send_tab_routes.h"

namespace kestrow {

HelpFindDeviceViewModel::HelpFindDeviceViewModel(Navigator* navigator, QString downloadPageUrl,
                                                 EventBusUtil* events, QObject* parent)
    : QObject(parent), _navigator(navigator), _downloadPageUrl(std::move(downloadPageUrl)) {
  if (!events) return;
  // The listener callback holds a QPointer, so once the view model is gone an event emits nothing.
  QPointer<HelpFindDeviceViewModel> self(this);
  // Events are delivered through the GUI executor, so paired is emitted on the GUI thread.
  _events = events->listener(guiExecutor(), [self](const AnyEvent& event) {
    if (self && (event.name == events::closeQrDialog || event.name == events::closeCodeSendPage))
      emit self->paired();
  });
}

void HelpFindDeviceViewModel::shareApp() {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(_downloadPageUrl);
  if (_navigator) _navigator->showDialog(routeName(sendRoutes::shareDialog), {}, {});
}

void HelpFindDeviceViewModel::pushQrCode() {
  if (_navigator) _navigator->push(routeName(sendRoutes::sendQrCodePage));
}

void HelpFindDeviceViewModel::pushPasswordCode() {
  if (_navigator) _navigator->push(routeName(sendRoutes::sendPasswordCodePage));
}

FavoriteEditViewModel::FavoriteEditViewModel(const SendDialogsDeps& deps, FavoriteEditArgs args,
                                             QObject* parent)
    : QObject(parent), _deps(deps) {
  auto favorite = std::move(args.favorite);
  auto device = std::move(args.device);
  // Edit mode is set only when the arguments carry a favorite; its fingerprint and alias are kept
  // for remove.
  _editMode = favorite.has_value();
  if (favorite) {
    _fingerprint = favorite->fingerprint;
    _alias = QString::fromStdString(favorite->alias);
  }
  // Without the feature there is no form, so the fields stay empty and confirm returns at once.
  if (!_deps.feature) return;
  _form = _deps.feature->favoriteForm(std::move(favorite), std::move(device));
  const auto fields = _form->initialFields();
  _name = QString::fromStdString(fields.name);
  _ip = QString::fromStdString(fields.ip);
  _port = QString::fromStdString(fields.port);
}

void FavoriteEditViewModel::confirm(const QString& name, const QString& ip, const QString& port) {
  // _busy blocks a second confirm until the first outcome has come back, so repeated clicks run
  // the form once.
  if (!_form || !_deps.loop || _busy) return;
  _busy = true;
  emit changed();
  QPointer<FavoriteEditViewModel> self(this);
  FavoriteEditForm::Fields fields{name.toStdString(), ip.toStdString(), port.toStdString()};
  // The form and feature are used on the core loop and in the coroutine; the view model is reached
  // only through self, back on the GUI thread.
  _deps.loop->post([form = _form, feature = _deps.feature, fields = std::move(fields), self]() mutable {
    boost::asio::co_spawn(
        feature->executor(),
        [form, fields = std::move(fields), self]() -> boost::asio::awaitable<void> {
          auto confirm = form->confirm(std::move(fields));
          const auto outcome = co_await std::move(confirm);
          // The outcome returns to the GUI thread before any member is touched, and the QPointer
          // check skips it if the dialog has closed meanwhile.
          guiExecutor()([self, outcome] {
            if (!self) return;
            self->_busy = false;
            if (outcome == FavoriteEditForm::Outcome::failed) self->_failed = true;
            emit self->changed();
            // changed is emitted first so that busy clears; stored follows only for a stored
            // outcome.
            if (outcome == FavoriteEditForm::Outcome::stored) emit self->stored();
          });
        },
        boost::asio::detached);
  });
}

void FavoriteEditViewModel::remove() {
  if (!_deps.navigator) return;
  QPointer<FavoriteEditViewModel> self(this);
  _deps.navigator->showDialog(
      routeName(sendRoutes::favoriteDeleteDialog), {{"favorite", QVariantMap{{"alias", _alias}}}},
      [self](const QVariant& answer) {
        // Only an explicit true answer deletes; false, null or a dismissed dialog leaves the
        // favorite as it is.
        if (!self || answer != QVariant(true)) return;
        if (self->_deps.loop && self->_deps.feature) {
          // The fingerprint is copied into the posted task, so the removal does not need the view
          // model to exist when the core loop runs it.
          self->_deps.loop->post([feature = self->_deps.feature, fp = self->_fingerprint] {
            feature->services().removeFavorite(fp);
          });
        }
        // stored is emitted right after posting, without waiting for the removal to finish on the
        // core loop.
        emit self->stored();
      });
}

void registerSendDialogs(RouteTable& routes, SendDialogsDeps deps) {
  // Resolves a file name under dialogs/send/; for example, "NoFilesDialog.qml" becomes
  // RouteTable::resource("dialogs/send/NoFilesDialog.qml").
  const auto dialog = [](const char* file) { return RouteTable::resource(QString("dialogs/send/") + file); };
  routes.addDialog(routeName(sendRoutes::noFilesDialog), dialog("NoFilesDialog.qml"));
  routes.addDialog(routeName(sendRoutes::delDialog), dialog("DelDialog.qml"));
  routes.addDialog(routeName(sendRoutes::noSupportDialog), dialog("NoSupportDialog.qml"));
  routes.addDialog(routeName(sendRoutes::errorDialog), dialog("ErrorDialog.qml"));
  routes.addDialog(routeName(sendRoutes::cancelSessionDialog), dialog("CancelSessionDialog.qml"));
  routes.addDialog(routeName(sendRoutes::loadingDialog), dialog("LoadingDialog.qml"));
  routes.addDialog(routeName(sendRoutes::shareDialog), dialog("ShareDialog.qml"));
  routes.addDialog(routeName(sendRoutes::favoriteDeleteDialog), dialog("FavoriteDeleteDialog.qml"));
  routes.addDialog(routeName(sendRoutes::aliasDialog), dialog("AliasDialog.qml"));
  routes.addDialog(routeName(sendRoutes::addFileDialog), dialog("AddFileDialog.qml"));
  routes.addDialog(routeName(sendRoutes::helpFindDeviceDialog), dialog("HelpFindDeviceDialog.qml"),
                   [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                     return std::make_unique<HelpFindDeviceViewModel>(deps.navigator, deps.downloadPageUrl,
                                                                      deps.events);
                   });
  // The favorite-edit route is typed: typedViewModel decodes the arguments as FavoriteEditArgs,
  // and arguments that do not decode yield no view model.
  routes.addDialog(routeName(sendRoutes::favoriteEditDialog.id), dialog("FavoriteEditDialog.qml"),
                   typedViewModel(sendRoutes::favoriteEditDialog, [deps](FavoriteEditArgs args) {
                     return std::make_unique<FavoriteEditViewModel>(deps, std::move(args));
                   }));
}

}  // namespace kestrow
