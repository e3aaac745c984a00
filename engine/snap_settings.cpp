#include "engine/snap_settings.h"

#include <cstdint>

#include "common/utf_text.h"
#include "engine/settings_store.h"
#include "engine/ui_options.h"

namespace Glimtak {
namespace {

int Clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

void ReadNumber(const char16_t* name, int& field) {
    if (const auto stored = ReadStoredNumber(name))
        field = static_cast<std::int32_t>(*stored);
}

void ReadText(const char16_t* name, std::string& field) {
    if (const auto stored = ReadStoredText(name))
        field = Utf16ToUtf8(*stored);
}

bool OptionPresent(const Tokens& tokens, std::u16string_view name) {
    return FindOption(tokens, name) >= 0;
}

}  // namespace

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
    ReadText(u"SaveDir", settings.saveDir);
    ReadText(u"FileNameTemplate", settings.nameTemplate);
    ClampSettings(settings);
    return settings;
}

void LoadSettingsOnce(SnapSettings& settings) {
    // Guarded by EngineLock like the settings themselves; set once and never cleared.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    settings = ReadStoredSettings();
}

void StoreSettings(const SnapSettings& settings) {
    WriteStoredNumber(u"CaptureMode", static_cast<std::uint32_t>(settings.mode));
    WriteStoredNumber(u"DelaySeconds", static_cast<std::uint32_t>(settings.delay));
    WriteStoredNumber(u"IncludeCursor", settings.cursor ? 1u : 0u);
    WriteStoredNumber(u"OutputFormat", static_cast<std::uint32_t>(settings.format));
    WriteStoredNumber(u"JpegQuality", static_cast<std::uint32_t>(settings.quality));
    WriteStoredText(u"SaveDir", Utf8ToUtf16(settings.saveDir));
    WriteStoredText(u"FileNameTemplate", Utf8ToUtf16(settings.nameTemplate));
}

void ApplySettingsOptions(const Tokens& tokens, SnapSettings& settings) {
    if (OptionPresent(tokens, u"--mode"))
        settings.mode = ParseIntOr(OptionValue(tokens, u"--mode"), settings.mode);
    if (OptionPresent(tokens, u"--delay"))
        settings.delay = ParseIntOr(OptionValue(tokens, u"--delay"), settings.delay);
    if (OptionPresent(tokens, u"--cursor")) {
        // A bare switch, or a value without digits, turns the pointer on.
        const auto parsed = ParseLeadingInt(OptionValue(tokens, u"--cursor"));
        settings.cursor = !parsed || *parsed != 0;
    }
    if (OptionPresent(tokens, u"--format"))
        settings.format = ParseIntOr(OptionValue(tokens, u"--format"), settings.format);
    if (OptionPresent(tokens, u"--quality"))
        settings.quality = ParseIntOr(OptionValue(tokens, u"--quality"), settings.quality);
    if (OptionPresent(tokens, u"--saveDir"))
        settings.saveDir = Utf16ToUtf8(OptionValue(tokens, u"--saveDir"));
    if (OptionPresent(tokens, u"--template"))
        settings.nameTemplate = Utf16ToUtf8(OptionValue(tokens, u"--template"));
    ClampSettings(settings);
}

}  // namespace Glimtak
