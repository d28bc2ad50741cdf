#pragma once

#include <string>
#include <vector>

#include "core/model/file_dto.h"
#include "core/model/ordered_map.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The offered files of an incoming offer that the user is choosing from: file id -> file name, in
// offer order. Set by the receive controller when an offer arrives; read by the receive page.
class SelectedReceivingFilesNotifier : public Notifier<OrderedMap<std::string>> {
 public:
  void setFiles(const std::vector<FileDto>& files);
};

}  // namespace kestrow
