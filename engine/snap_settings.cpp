/*
 * Moves the capture settings between the per-user store, the struct in memory and the options of a
 * command. The same three text checks guard both ways in: a refused stored text leaves the default
 * in place, while a refused option turns down the whole set before anything changes.
 * LoadSettingsOnce overwrites the entire struct on its first call, so it has to come before
 * ApplySettingsOptions, or the applied values are lost. StoreSettings checks nothing and writes
 * what it is given.
 */
#include "engine/snap_settings.h"

#include <cstdint>

#include "common/utf_text.h"
#include "engine/hotkey_settings.h"
#include "engine/settings_store.h"
#include "engine/ui_options.h"

namespace Glimtak {
namespace {

int Clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

// An absent value leaves the default in field. The cast brings back negative numbers: 0xFFFFFFFF
// becomes -1, which ClampSettings later lifts to the lower bound.
void ReadNumber(const char16_t* name, int& field) {
    if (const auto stored = ReadStoredNumber(name))
        field = static_cast<std::int32_t>(*stored);
}

// A stored text that the command would refuse (written by another program, or before these
// limits) is read as absent, so that it cannot break every later reply or save.
void ReadText(const char16_t* name, std::string& field, const char* (*problem)(std::string_view)) {
    if (const auto stored = ReadStoredText(name)) {
        std::string text = Utf16ToUtf8(*stored);
        if (problem(text) == nullptr)
            field = std::move(text);
    }
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xE4 would be -28, fall
        // below 0x20 and get every non-ASCII folder name refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// OptionValue returns empty text for an absent option and for an empty value alike. This tells
// them apart, so an empty --saveDir can reset the folder to the default.
bool OptionPresent(const Tokens& tokens, std::u16string_view name) {
    return FindOption(tokens, name) >= 0;
}

}  // namespace

// The limit counts UTF-16 units, not bytes: 20,000 Chinese characters of three bytes each make
// 60,000 bytes but only 20,000 units, and pass.
const char* SaveDirProblem(std::string_view saveDir) {
    // Cheap first: UTF-8 never has fewer bytes than UTF-16 units.
    if (saveDir.size() > kMaxSaveDirUnits && Utf8ToUtf16(saveDir).size() > kMaxSaveDirUnits)
        return "保存目录过长";
    if (HasControlCharacter(saveDir))
        return "保存目录含有控制字符";
    return nullptr;
}

const char* TemplateProblem(std::string_view nameTemplate) {
    if (nameTemplate.size() > kMaxTemplateBytes)
        return "文件名模板过长";
    if (HasControlCharacter(nameTemplate))
        return "文件名模板含有控制字符";
    return nullptr;
}

const char* ToolStylesProblem(std::string_view toolStyles) {
    for (const char c : toolStyles) {
        const auto unit = static_cast<unsigned char>(c);
        if (unit < 0x20 || unit > 0x7E)
            return "工具样式含有无效字符";
    }
    // Only ASCII is left, so bytes and characters are the same count.
    if (toolStyles.size() > kMaxToolStylesChars)
        return "工具样式过长";
    return nullptr;
}

// A number out of range moves to the nearest bound, not back to its default: a quality of 0
// becomes 1, not 90.
void ClampSettings(SnapSettings& settings) {
    settings.mode = Clamp(settings.mode, 0, 2);
    settings.delay = Clamp(settings.delay, 0, 60);
    settings.format = Clamp(settings.format, 0, 2);
    settings.quality = Clamp(settings.quality, 1, 100);
    if (settings.nameTemplate.empty())
        settings.nameTemplate = kDefaultNameTemplate;
}

SnapSettings ReadStoredSettings() {
    SnapSettings settings;
    ReadNumber(u"CaptureMode", settings.mode);
    ReadNumber(u"DelaySeconds", settings.delay);
    if (const auto cursor = ReadStoredNumber(u"IncludeCursor"))
        settings.cursor = *cursor != 0;
    ReadNumber(u"OutputFormat", settings.format);
    ReadNumber(u"JpegQuality", settings.quality);
    ReadText(u"SaveDir", settings.saveDir, SaveDirProblem);
    ReadText(u"FileNameTemplate", settings.nameTemplate, TemplateProblem);
    ReadText(u"ToolStyles", settings.toolStyles, ToolStylesProblem);
    // Runs last because the stored numbers are taken as found, and because an empty stored
    // template passes TemplateProblem and is replaced only here.
    ClampSettings(settings);
    return settings;
}

// Guarded by EngineLock like the settings themselves; set once, cleared only by harnesses.
bool settingsLoaded = false;

void LoadSettingsOnce(SnapSettings& settings) {
    bool& loaded = settingsLoaded;
    if (loaded)
        return;
    // Set before the read and whatever it finds, so a store that yields nothing means defaults for
    // good, not another try on the next call.
    loaded = true;
    settings = ReadStoredSettings();
}

void ForgetLoadedSettings() {
    settingsLoaded = false;
    ForgetLoadedHotkeySettings();
}

// Empty texts are written too, not skipped; otherwise a folder that was reset would come back from
// the store on the next load.
void StoreSettings(const SnapSettings& settings) {
    WriteStoredNumber(u"CaptureMode", static_cast<std::uint32_t>(settings.mode));
    WriteStoredNumber(u"DelaySeconds", static_cast<std::uint32_t>(settings.delay));
    WriteStoredNumber(u"IncludeCursor", settings.cursor ? 1u : 0u);
    WriteStoredNumber(u"OutputFormat", static_cast<std::uint32_t>(settings.format));
    WriteStoredNumber(u"JpegQuality", static_cast<std::uint32_t>(settings.quality));
    WriteStoredText(u"SaveDir", Utf8ToUtf16(settings.saveDir));
    WriteStoredText(u"FileNameTemplate", Utf8ToUtf16(settings.nameTemplate));
    WriteStoredText(u"ToolStyles", Utf8ToUtf16(settings.toolStyles));
}

const char* ApplySettingsOptions(const Tokens& tokens, SnapSettings& settings) {
    const bool hasSaveDir = OptionPresent(tokens, u"--saveDir");
    const bool hasTemplate = OptionPresent(tokens, u"--template");
    const bool hasToolStyles = OptionPresent(tokens, u"--toolStyles");
    const std::string saveDir = hasSaveDir ? Utf16ToUtf8(OptionValue(tokens, u"--saveDir")) : "";
    const std::string nameTemplate =
        hasTemplate ? Utf16ToUtf8(OptionValue(tokens, u"--template")) : "";
    if (hasSaveDir) {
        if (const char* problem = SaveDirProblem(saveDir))
            return problem;
    }
    if (hasTemplate) {
        if (const char* problem = TemplateProblem(nameTemplate))
            return problem;
    }
    const std::string toolStyles =
        hasToolStyles ? Utf16ToUtf8(OptionValue(tokens, u"--toolStyles")) : "";
    if (hasToolStyles) {
        if (const char* problem = ToolStylesProblem(toolStyles))
            return problem;
    }
    // The first change to settings comes only after all three texts have passed, which is what
    // keeps a refusal free of side effects. A number without digits keeps the current value;
    // "--delay 99" is set as 99 and clamped to 60 at the end.
    if (OptionPresent(tokens, u"--mode"))
        settings.mode = ParseIntOr(OptionValue(tokens, u"--mode"), settings.mode);
    if (OptionPresent(tokens, u"--delay"))
        settings.delay = ParseIntOr(OptionValue(tokens, u"--delay"), settings.delay);
    if (OptionPresent(tokens, u"--cursor")) {
        // A bare switch, or a value without digits, turns the pointer on.
        const auto parsed = ParseLeadingInt(OptionValue(tokens, u"--cursor"));
        // In "--cursor --format 1" the value read is "--format", which yields no number, so the
        // pointer is still turned on; only a parsed 0 turns it off.
        settings.cursor = !parsed || *parsed != 0;
    }
    if (OptionPresent(tokens, u"--format"))
        settings.format = ParseIntOr(OptionValue(tokens, u"--format"), settings.format);
    if (OptionPresent(tokens, u"--quality"))
        settings.quality = ParseIntOr(OptionValue(tokens, u"--quality"), settings.quality);
    if (hasSaveDir)
        settings.saveDir = saveDir;
    if (hasTemplate)
        settings.nameTemplate = nameTemplate;
    if (hasToolStyles)
        settings.toolStyles = toolStyles;
    ClampSettings(settings);
    return nullptr;
}

}  // namespace Glimtak
