/*
 * Registers the picking dialogs. The file-info dialog's factory decodes its arguments as a history
 * entry, then builds the rows from the current locale's translations and the same time format the
 * history list uses.
 */
#include "dialogs/picking/picking_dialogs.h"
#include "bridge/route_name.h"

#include "bridge/route_table.h"
#include "bridge/ui_port_impl.h"
#include "core/features/picking/picking_routes.h"
#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/runtime/logger.h"
#include "dialogs/picking/file_info_dialog_view_model.h"

namespace kestrow {
namespace {}  // namespace

void registerPickingDialogs(RouteTable& routes, LocaleSettings* locales) {
  routes.addDialog(routeName(pickingRoutes::messageInputDialog),
                   RouteTable::resource("dialogs/picking/MessageInputDialog.qml"));
  routes.addDialog(
      routeName(pickingRoutes::fileInfoDialog), RouteTable::resource("dialogs/picking/FileInfoDialog.qml"),
      [locales](const QVariantMap& args) -> std::unique_ptr<QObject> {
        FileInfoView view;
        // Without locale settings there are no texts to build rows from, so the dialog gets an
        // empty view.
        if (!locales) return std::make_unique<FileInfoDialogViewModel>(view);
        try {
          // A failure to convert, parse or decode here leaves view empty; the warning is logged
          // and the dialog still opens, with no rows and no message.
          const auto entry = fromJson<ReceiveHistoryEntry>(Json::parse(fromVariant(args).dump()));
          const auto code = languageTag(locales->currentLocale());
          const auto tag = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
          view = fileInfoView(entry, *locales->currentTranslations(),
                              FileInfoDialogViewModel::timeText(entry.timestamp, tag).toStdString());
        } catch (const std::exception& e) {
          Logger::named("FileInfoDialog").warning("Unreadable history entry", e.what());
        }
        return std::make_unique<FileInfoDialogViewModel>(std::move(view));
      });
}

}  // namespace kestrow
