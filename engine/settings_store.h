#pragma once
// The per-user store behind the capture settings: HKEY_CURRENT_USER\Software\Vandrel\Framlet on
// Windows, process memory where there is no registry. Value names and types are the same in both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Glimtak {

inline constexpr const char16_t* kSettingsKeyPath = u"Software\\Vandrel\\Framlet";

// A REG_DWORD value, or nothing when it is missing, of another type or unreadable.
std::optional<std::uint32_t> ReadStoredNumber(const char16_t* name);

// A REG_SZ or REG_EXPAND_SZ value (taken literally) up to its first NUL, or nothing when it is
// missing, of another type, unreadable or at most one byte long.
std::optional<std::u16string> ReadStoredText(const char16_t* name);

// Removes every stored value, as for a fresh user.
void ClearStoredSettings();

void WriteStoredNumber(const char16_t* name, std::uint32_t value);
void WriteStoredText(const char16_t* name, std::u16string_view text);

}  // namespace Glimtak
