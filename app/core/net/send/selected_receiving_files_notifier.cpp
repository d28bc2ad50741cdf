/*
 * Publishes an incoming offer's file names by file id, replacing the previous set whole.
 */
#include "core/net/send/selected_receiving_files_notifier.h"

namespace kestrow {

void SelectedReceivingFilesNotifier::setFiles(const std::vector<FileDto>& files) {
  OrderedMap<std::string> names;
  for (const auto& file : files) names.insertOrAssign(file.id, file.fileName);
  setState(std::move(names));
}

}  // namespace kestrow
