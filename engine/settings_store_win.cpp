/*
 * Keeps each setting as a named value under one registry key of the current user, so it outlasts
 * the process. Every read or write opens the key for itself and shares no handle with other calls.
 * A failed open turns into an absent value for a reader and into a silent return for a writer.
 */
#include "engine/settings_store.h"

#include <windows.h>

#include <vector>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"

namespace Glimtak {
namespace {

const std::wstring& KeyPath() {
    static const std::wstring path = ToWide(kSettingsKeyPath);
    return path;
}

// Each value opens the key on its own, so one unreadable value never hides the others.
ScopedRegistryKey OpenForReading() {
    ScopedRegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_READ, key.Receive()) !=
        ERROR_SUCCESS) {
        key.Release();
    }
    return key;
}

ScopedRegistryKey OpenForWriting() {
    ScopedRegistryKey key;
    // Opens the key if it exists and otherwise creates it with any missing parents, so the first
    // write for a fresh user needs no setup.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        key.Release();
    }
    return key;
}

}  // namespace

std::optional<std::uint32_t> ReadStoredNumber(const char16_t* name) {
    const ScopedRegistryKey key = OpenForReading();
    if (!key)
        return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const std::wstring valueName = ToWide(name);
    // On input size is the room in value: longer data fails instead of overrunning it. The type is
    // checked too, because four bytes of another type would also fit.
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::u16string> ReadStoredText(const char16_t* name) {
    const ScopedRegistryKey key = OpenForReading();
    if (!key)
        return std::nullopt;
    const std::wstring valueName = ToWide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size <= 1) {
        return std::nullopt;
    }
    // Stored strings need not end in a terminator: the zeroed slack guarantees one.
    std::vector<wchar_t> buffer(((size & ~DWORD{1}) + 4) / sizeof(wchar_t), L'\0');
    // The room in bytes, not characters. For a stored size of 7 the buffer is 6 + 4 = 10 bytes,
    // five wchar_t: the data reaches into the fourth and the fifth stays zero.
    DWORD bufferBytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &bufferBytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return FromWide(buffer.data());
}

void ClearStoredSettings() {
    // Deletes the key itself along with its values and subkeys; the next write creates it again
    // through OpenForWriting.
    RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath().c_str());
}

void WriteStoredNumber(const char16_t* name, std::uint32_t value) {
    const ScopedRegistryKey key = OpenForWriting();
    if (!key)
        return;
    const DWORD data = value;
    RegSetValueExW(key.Get(), ToWide(name).c_str(), 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

void WriteStoredText(const char16_t* name, std::u16string_view text) {
    const ScopedRegistryKey key = OpenForWriting();
    if (!key)
        return;
    const std::wstring data = ToWide(text);
    // The size is in bytes and counts the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes.
    RegSetValueExW(key.Get(), ToWide(name).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace Glimtak
