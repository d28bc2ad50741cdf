#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// The sources the user can add to the send selection from. Every value can be picked on this build;
// only some are offered in the option lists (getOptionsForPlatform).
enum class FilePickerOption { file, folder, photo, video, text, app, clipboard, record };

// "FilePickerOption.file".
std::string toString(FilePickerOption option);

// The text key of the option's label ("sendTab.picker.file").
std::string_view label(FilePickerOption option);
// The picture of the option on the send tab and in the add-file dialog, as an asset path
// ("assets/img/send_type_file.png"; the interface finds the picture of that name).
std::string_view icon(FilePickerOption option);
// The picture of the option in the message tab.
std::string_view iconMsg(FilePickerOption option);
// The analytics click recorded before the option's picker opens; none for text and clipboard.
std::optional<std::string_view> clickName(FilePickerOption option);

// Which option list a platform shows.
enum class PickerPlatform { iOS, android, desktop };

// The options a platform offers, in display order; this build is a desktop one: file, folder, record.
// The clipboard is reached through the paste shortcut, the others only when a caller names them.
std::vector<FilePickerOption> getOptionsForPlatform(PickerPlatform platform = PickerPlatform::desktop);

}  // namespace kestrow
