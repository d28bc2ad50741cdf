#pragma once

#include "core/runtime/executor.h"

namespace kestrow {

// Runs tasks on the GUI thread, in posting order, never inside the posting call.
Executor guiExecutor();

}  // namespace kestrow
