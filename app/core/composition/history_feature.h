#pragma once

#include <filesystem>
#include <memory>

#include "core/composition/store_feature.h"
#include "core/features/history/history_tab_flow.h"
#include "core/features/history/record_controller.h"
#include "core/i18n/locale_settings.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

struct HistoryFeatureDeps {
  CoreLoop& loop;
  UiPort& ui;
  StoreFeature& store;
  SelectedSendingFilesNotifier& selection;
  HomeTabSwitch& tabs;
  LocaleSettings& locales;
  std::filesystem::path documentsDir;
};

// The history tab and the record picker over the receive history. `createTab` and
// `createRecordPicker` may run on any thread (a view model calls them); what they make is used on the
// core loop.
class HistoryFeature {
 public:
  explicit HistoryFeature(HistoryFeatureDeps deps);
  HistoryFeature(const HistoryFeature&) = delete;
  HistoryFeature& operator=(const HistoryFeature&) = delete;

  std::shared_ptr<HistoryTabFlow> createTab(std::shared_ptr<FileRevealPort> reveal);
  // Every opening of the picker starts with nothing chosen.
  std::shared_ptr<RecordController> createRecordPicker();
  const HistoryDeps& deps() const { return _deps; }

 private:
  HistoryDeps _deps;
};

}  // namespace kestrow
