#pragma once
// The capture choices the engine persists per user, and the page's own per-tool styles kept
// beside them.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/command_split.h"
#include "imaging/output_path.h"

namespace Glimtak {

struct SnapSettings {
    int mode = 2;   // 0 full screen, 1 active window, 2 region
    int delay = 3;  // seconds of countdown, 0..60
    bool cursor = false;
    int format = 0;                                   // 0 PNG, 1 JPEG, 2 BMP
    int quality = 90;                                 // JPEG quality, 1..100
    std::string saveDir;                              // UTF-8; empty means the default folder
    std::string nameTemplate = kDefaultNameTemplate;  // UTF-8 file-name template, never empty
    std::string toolStyles;                           // the page's text; the engine never reads it
};

// The longest save folder the system accepts in its long-path form, in UTF-16 units.
constexpr std::size_t kMaxSaveDirUnits = 32767;

// Why a save folder or a file-name template (UTF-8) cannot be stored or used, or null when it
// can: "保存目录过长" past kMaxSaveDirUnits, "文件名模板过长" past what naming can use
// (kMaxTemplateBytes), "保存目录含有控制字符" / "文件名模板含有控制字符" for any character below
// U+0020 or U+007F, which no file name can hold.
const char* SaveDirProblem(std::string_view saveDir);
const char* TemplateProblem(std::string_view nameTemplate);

// The page keeps each tool's colour and width in a text of its own choosing ("rect=ff0000,4;..."
// or a JSON object): up to kMaxToolStylesChars characters, each printable ASCII (U+0020..U+007E),
// which both of those need and which no quoting on the way through a command line or a JSON
// reply can bend. "工具样式过长" past the bound, "工具样式含有无效字符" for any other character.
inline constexpr std::size_t kMaxToolStylesChars = 4096;
const char* ToolStylesProblem(std::string_view toolStyles);

// Brings every number into its range and restores the default template when it is empty.
void ClampSettings(SnapSettings& settings);

// Reads every value that the store holds with the right type over the defaults, then clamps. A
// stored folder or template that SaveDirProblem or TemplateProblem refuses reads as absent.
SnapSettings ReadStoredSettings();

// The first call in the process reads the store into settings; later calls return at once.
// Caller holds EngineLock.
void LoadSettingsOnce(SnapSettings& settings);

// The next LoadSettingsOnce reads the store again: for harnesses that start every input afresh.
void ForgetLoadedSettings();

// Writes every value, changed or not. Failures are skipped silently.
void StoreSettings(const SnapSettings& settings);

// Applies the "settings" command's options that are present, in field order, then clamps. A
// folder, template or tool styles text that cannot be stored changes nothing: the result is its
// problem, else null.
const char* ApplySettingsOptions(const Tokens& tokens, SnapSettings& settings);

}  // namespace Glimtak
