/*
 * Derives the default save folder from the running executable's link under /proc and the preview
 * folder from TEMP, falling back to the current directory when either is unavailable.
 */
#include "engine/engine_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "imaging/directory_chain.h"

namespace Glimtak {

std::string DefaultSaveDir() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path(".") : exe.parent_path()).string() + "/Snapshots";
}

std::string EffectiveSaveDir(std::string_view saveDir) {
    // Only spaces are trimmed, so a text made up of spaces ends empty and selects the default
    // folder.
    while (!saveDir.empty() && saveDir.front() == ' ')
        saveDir.remove_prefix(1);
    while (!saveDir.empty() && saveDir.back() == ' ')
        saveDir.remove_suffix(1);
    return saveDir.empty() ? DefaultSaveDir() : std::string(saveDir);
}

std::string PreviewFolder() {
    const char* temp = std::getenv("TEMP");
    // An empty TEMP is treated like an unset one; otherwise the path would start at the root.
    const std::string folder =
        std::string(temp != nullptr && *temp != 0 ? temp : ".") + "/OrvaneGlimtak";
    CreateDirectoryChain(folder.c_str());
    return folder;
}

}  // namespace Glimtak
