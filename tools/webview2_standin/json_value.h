#pragma once
// A small JSON document model for the DevTools protocol: a reader that builds a tree and a writer
// that produces compact text. Portable: no platform headers.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace WebView2Standin {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;  // in document order

    const JsonValue* Find(std::string_view key) const;
    // Member lookups that fall back when the member is missing or of another kind.
    std::string StringAt(std::string_view key, std::string_view fallback = {}) const;
    double NumberAt(std::string_view key, double fallback = 0) const;
    bool BoolAt(std::string_view key, bool fallback = false) const;
};

struct JsonMember {
    std::string first;  // the key
    JsonValue second;
};

// Parses one JSON text (surrounding whitespace allowed). Nesting is capped so hostile input
// cannot exhaust the stack. False on any syntax error.
bool ParseJson(std::string_view text, JsonValue& value);

// Compact JSON for a value; numbers without a fraction are written as integers.
std::string WriteJson(const JsonValue& value);

// A JSON string literal, quotes included, for UTF-8 text.
std::string JsonQuote(std::string_view utf8);

}  // namespace WebView2Standin
