/*
 * Derives the text of a text-message session from its single file's preview.
 */
#include "core/model/receive_session_state.h"

namespace kestrow {

std::optional<std::string> ReceiveSessionState::message() const {
  if (files.size() != 1) return std::nullopt;
  const FileDto& file = files.begin()->second.file;
  if (file.fileType != FileType::text) return std::nullopt;
  return file.preview;
}

}  // namespace kestrow
