/*
 * Keeps the settings in one map that lives as long as the process, so nothing outlasts it. Each
 * read, write or clear fetches the same store and holds its lock until it returns: single calls
 * are atomic, a run of them is not. An entry carries the type it was last written with, and a read
 * for the other type finds nothing.
 */
#include "engine/settings_store.h"

#include <map>
#include <mutex>
#include <variant>

namespace Glimtak {
namespace {

// Where there is no registry the values live for the process, under the same names and types.
using StoredValue = std::variant<std::uint32_t, std::u16string>;

struct MemoryStore {
    std::mutex lock;
    std::map<std::u16string, StoredValue> values;
};

// Built on first use, so it is ready even while other globals are still being initialised; that
// first construction is thread-safe.
MemoryStore& Store() {
    static MemoryStore store;
    return store;
}

}  // namespace

std::optional<std::uint32_t> ReadStoredNumber(const char16_t* name) {
    MemoryStore& store = Store();
    const std::lock_guard guard(store.lock);
    const auto found = store.values.find(name);
    if (found == store.values.end())
        return std::nullopt;
    if (const auto* number = std::get_if<std::uint32_t>(&found->second))
        return *number;
    return std::nullopt;
}

std::optional<std::u16string> ReadStoredText(const char16_t* name) {
    MemoryStore& store = Store();
    const std::lock_guard guard(store.lock);
    const auto found = store.values.find(name);
    if (found == store.values.end())
        return std::nullopt;
    if (const auto* text = std::get_if<std::u16string>(&found->second)) {
        // Without a NUL, find gives npos and substr keeps the whole text.
        return text->substr(0, text->find(u'\0'));
    }
    return std::nullopt;
}

void ClearStoredSettings() {
    MemoryStore& store = Store();
    const std::lock_guard guard(store.lock);
    store.values.clear();
}

void WriteStoredNumber(const char16_t* name, std::uint32_t value) {
    MemoryStore& store = Store();
    const std::lock_guard guard(store.lock);
    store.values[name] = value;
}

void WriteStoredText(const char16_t* name, std::u16string_view text) {
    MemoryStore& store = Store();
    const std::lock_guard guard(store.lock);
    store.values[name] = std::u16string(text);
}

}  // namespace Glimtak
