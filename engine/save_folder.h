#pragma once
// The one reading of the save folder text the user typed, picked or dropped: the folder that a
// save writes to, the output folder opens and the page shows as where files really go.
// Portable: Windows path rules on UTF-8 text, no file system access.

#include <string>
#include <string_view>

namespace Glimtak {

// The full folder (UTF-8, "\" separators, no trailing separator but for a drive root) that the
// folder text names:
// - blank text (empty or only spaces) names defaultFolder;
// - a relative text is resolved against baseFolder (the executable's folder), never against the
//   process's working folder; a text starting with a single "\" is on baseFolder's drive;
// - "/" reads as "\", repeated separators as one, "." and ".." are resolved;
// - each name loses its trailing spaces and dots, as the system itself would drop them, so that
//   the folder created and the folder written to are the same one;
// - a "\\?\" text is the system's literal form and is kept as it stands.
// baseFolder and defaultFolder are full paths.
std::string ResolveSaveFolder(std::string_view text, std::string_view baseFolder,
                              std::string_view defaultFolder);

// The folder holding path (a full path as ResolveSaveFolder gives it); path itself for a root.
std::string ParentFolder(std::string_view path);

}  // namespace Glimtak
