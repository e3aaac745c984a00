/*
 * Keeps the two hotkey texts and the last region in step with the settings store and with command
 * options. Reading starts from the defaults and replaces a value only when the stored one is
 * usable, so a damaged entry costs just that entry. Hotkey texts pass through CanonicalHotkey on
 * both the stored and the option path, which lets plain string comparison detect a clash.
 * ApplyHotkeyOptions changes only the settings in memory; StoreHotkeySettings writes them out, and
 * StoreLastRegion writes the region separately.
 */
#include "engine/hotkey_settings.h"

#include <cstdint>
#include <optional>

#include "common/utf_text.h"
#include "engine/settings_store.h"
#include "engine/ui_options.h"

namespace Glimtak {
namespace {

// Parses into a local first, so field keeps its default when the stored text is missing or
// refused; problem is dropped.
void ReadStoredHotkey(const char16_t* name, std::string& field) {
    if (const auto stored = ReadStoredText(name)) {
        std::string canonical;
        std::string problem;
        if (CanonicalHotkey(Utf16ToUtf8(*stored), canonical, problem))
            field = std::move(canonical);
    }
}

ScreenRegion ReadStoredRegion() {
    const auto left = ReadStoredNumber(u"LastRegionLeft");
    const auto top = ReadStoredNumber(u"LastRegionTop");
    const auto width = ReadStoredNumber(u"LastRegionWidth");
    const auto height = ReadStoredNumber(u"LastRegionHeight");
    if (!left || !top || !width || !height)
        return {};
    const ScreenRegion region{static_cast<std::int32_t>(*left), static_cast<std::int32_t>(*top),
                              static_cast<std::int32_t>(*width),
                              static_cast<std::int32_t>(*height)};
    // Unusable sizes collapse to the all-zero region: a stored 5, 5, 0, 10 comes back as 0, 0, 0,
    // 0 and compares equal to a default one.
    return region.Empty() ? ScreenRegion{} : region;
}

// The text of an option that is present, or nothing.
std::optional<std::string> OptionText(const Tokens& tokens, std::u16string_view name) {
    // Tells an absent option from one that is present with an empty value.
    if (FindOption(tokens, name) < 0)
        return std::nullopt;
    return Utf16ToUtf8(OptionValue(tokens, name));
}

// Guarded by EngineLock like the settings themselves.
bool hotkeySettingsLoaded = false;

}  // namespace

HotkeySettings ReadStoredHotkeySettings() {
    HotkeySettings settings;
    ReadStoredHotkey(u"CaptureHotkey", settings.capture);
    ReadStoredHotkey(u"RegionHotkey", settings.region);
    // Two equal stored hotkeys cannot both be held: the capture keeps it.
    if (!settings.region.empty() && settings.region == settings.capture)
        settings.region.clear();
    settings.lastRegion = ReadStoredRegion();
    return settings;
}

void LoadHotkeySettingsOnce(HotkeySettings& settings) {
    if (hotkeySettingsLoaded)
        return;
    // Replaces the whole struct, lastRegion included, so this must run before in-memory changes
    // that should survive.
    hotkeySettingsLoaded = true;
    settings = ReadStoredHotkeySettings();
}

void ForgetLoadedHotkeySettings() {
    hotkeySettingsLoaded = false;
}

void StoreHotkeySettings(const HotkeySettings& settings) {
    WriteStoredText(u"CaptureHotkey", Utf8ToUtf16(settings.capture));
    WriteStoredText(u"RegionHotkey", Utf8ToUtf16(settings.region));
}

void StoreLastRegion(const ScreenRegion& region) {
    // Screens left of or above the primary have negative coordinates. A left of -1920 is stored as
    // 4294965376, and the cast in ReadStoredRegion turns it back into -1920.
    WriteStoredNumber(u"LastRegionLeft", static_cast<std::uint32_t>(region.left));
    WriteStoredNumber(u"LastRegionTop", static_cast<std::uint32_t>(region.top));
    WriteStoredNumber(u"LastRegionWidth", static_cast<std::uint32_t>(region.width));
    WriteStoredNumber(u"LastRegionHeight", static_cast<std::uint32_t>(region.height));
}

std::string ApplyHotkeyOptions(const Tokens& tokens, HotkeySettings& settings) {
    std::string capture = settings.capture;
    std::string region = settings.region;
    std::string problem;
    if (const auto text = OptionText(tokens, u"--hotkey");
        text && !CanonicalHotkey(*text, capture, problem)) {
        return problem;
    }
    if (const auto text = OptionText(tokens, u"--regionHotkey");
        text && !CanonicalHotkey(*text, region, problem)) {
        return problem + "（重复选区快捷键）";
    }
    // Compares the resulting pair, not just the options given: passing only --regionHotkey with
    // the current capture combination is refused too. Two empty texts are no clash.
    if (!capture.empty() && capture == region)
        return "截图和重复选区不能用同一个快捷键：" + capture;
    settings.capture = std::move(capture);
    settings.region = std::move(region);
    return {};
}

}  // namespace Glimtak
