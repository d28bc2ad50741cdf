/*
 * Builds one history dependency bundle from the feature's inputs and shares it with every history
 * tab flow and record picker made here. Each create call returns a new object over that same
 * bundle.
 */
#include "core/composition/history_feature.h"

namespace kestrow {

// The store's history and settings pointers are dereferenced here, so they must be set by now. The
// texts lambda reads the current translations on each call.
HistoryFeature::HistoryFeature(HistoryFeatureDeps deps)
    : _deps{.executor = deps.loop.context().get_executor(),
            .ui = deps.ui,
            .history = *deps.store.receiveHistory,
            .selection = deps.selection,
            .tabs = deps.tabs,
            .settings = *deps.store.settings,
            .bus = EventBusUtil::getInstance(),
            .texts = [&locales = deps.locales] { return locales.currentTranslations(); },
            .documentsDir = deps.documentsDir} {}

std::shared_ptr<HistoryTabFlow> HistoryFeature::createTab(std::shared_ptr<FileRevealPort> reveal) {
  return std::make_shared<HistoryTabFlow>(_deps, std::move(reveal));
}

std::shared_ptr<RecordController> HistoryFeature::createRecordPicker() {
  return std::make_shared<RecordController>(_deps);
}

}  // namespace kestrow
