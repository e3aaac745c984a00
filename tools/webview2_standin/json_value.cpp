/*
 * Parses JSON text into a tree of JsonValue nodes and writes such trees back as compact text.
 * ParseJson runs a recursive descent Reader, whose methods share one cursor and report failure by
 * returning false up the whole chain. WriteJson walks the tree recursively and uses JsonQuote for
 * strings and keys; JsonQuote also serves callers who assemble JSON by hand. Lookups by key go
 * through Find, and the typed getters fall back to a default when the member is absent or of
 * another kind.
 */
#include "tools/webview2_standin/json_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/ascii_text.h"

namespace WebView2Standin {
namespace {

// Bounds the recursion so that deeply nested input cannot exhaust the stack. The outermost value
// has depth 0, so 201 nested arrays are accepted and 202 are refused.
constexpr int kMaxDepth = 200;

// Keeps only a view, so the text must outlive the reader. position_ never passes the end of the
// text. After a failure the cursor and the partly filled value are left as they were, and
// ParseJson discards them.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // One value must fill the whole text apart from surrounding white space: "{} " is accepted,
    // "{} x" is not.
    bool ReadDocument(JsonValue& value) {
        SkipSpace();
        if (!ReadValue(value, 0))
            return false;
        SkipSpace();
        return position_ == text_.size();
    }

private:
    void SkipSpace() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                            text_[position_] == '\n' || text_[position_] == '\r'))
            ++position_;
    }

    // Moves the cursor only on a full match. It compares a prefix, so "truex" passes as true here
    // and fails at the next step, when the caller meets the x.
    bool Consume(std::string_view word) {
        if (text_.substr(position_, word.size()) != word)
            return false;
        position_ += word.size();
        return true;
    }

    // Expects white space to be skipped already and the value to be freshly constructed, since
    // strings, items and members are appended to it. The first character decides the kind;
    // whatever matches nothing else is tried as a number.
    bool ReadValue(JsonValue& value, int depth) {
        if (depth > kMaxDepth || position_ >= text_.size())
            return false;
        const char c = text_[position_];
        if (c == '{')
            return ReadObject(value, depth);
        if (c == '[')
            return ReadArray(value, depth);
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return ReadString(value.text);
        }
        if (Consume("true")) {
            value.kind = JsonValue::Kind::Bool;
            value.boolean = true;
            return true;
        }
        if (Consume("false")) {
            value.kind = JsonValue::Kind::Bool;
            value.boolean = false;
            return true;
        }
        if (Consume("null")) {
            value.kind = JsonValue::Kind::Null;
            return true;
        }
        return ReadNumber(value);
    }

    bool ReadObject(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++position_;
        SkipSpace();
        // The empty object is handled apart because the loop insists on a key. That is also why a
        // trailing comma, as in {"a":1,}, is refused.
        if (position_ < text_.size() && text_[position_] == '}') {
            ++position_;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (position_ >= text_.size() || text_[position_] != '"')
                return false;
            std::string key;
            if (!ReadString(key))
                return false;
            SkipSpace();
            if (!Consume(":"))
                return false;
            SkipSpace();
            JsonValue member;
            if (!ReadValue(member, depth + 1))
                return false;
            // Members keep their order in the text, and repeated keys are all stored. For
            // {"a":1,"a":2}, Find("a") returns the first, 1.
            value.members.push_back(JsonMember{std::move(key), std::move(member)});
            SkipSpace();
            if (Consume(","))
                continue;
            return Consume("}");
        }
    }

    bool ReadArray(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++position_;
        SkipSpace();
        // As with objects, only a bracket right after the opening one makes an empty array. In
        // [1,] the second pass asks for a value, finds the bracket and fails.
        if (position_ < text_.size() && text_[position_] == ']') {
            ++position_;
            return true;
        }
        for (;;) {
            SkipSpace();
            JsonValue item;
            if (!ReadValue(item, depth + 1))
                return false;
            value.items.push_back(std::move(item));
            SkipSpace();
            if (Consume(","))
                continue;
            return Consume("]");
        }
    }

    // Picks one to four bytes by the size of the code point, with six bits in each continuation
    // byte. U+20AC takes the three-byte branch and becomes E2 82 AC.
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    bool ReadHex4(unsigned& code) {
        // The subtraction cannot wrap, because position_ is at most the size of the text.
        if (text_.size() - position_ < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = Glimtak::HexDigitValue(text_[position_++]);
            if (digit < 0)
                return false;
            // Each digit shifts the earlier ones up by four bits, so "00e9" gives 0xE9. When a
            // digit is bad the cursor has already moved, and the caller must restore it or give
            // up.
            code = code << 4 | static_cast<unsigned>(digit);
        }
        return true;
    }

    // Starts on the opening quote and ends just past the closing one. Bytes from 0x80 up are
    // copied unchanged and not checked as UTF-8.
    bool ReadString(std::string& out) {
        ++position_;  // opening quote
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (c == '"')
                return true;
            // JSON requires control characters inside strings to be escaped, so a raw newline or
            // tab ends the parse.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (position_ >= text_.size())
                return false;
            const char escape = text_[position_++];
            switch (escape) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    unsigned code = 0;
                    if (!ReadHex4(code))
                        return false;
                    if (code >= 0xD800 && code < 0xDC00) {
                        // A high surrogate pairs with an escaped low one; alone it is replaced.
                        unsigned low = 0;
                        const size_t mark = position_;
                        if (Consume("\\u") && ReadHex4(low) && low >= 0xDC00 && low < 0xE000) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            position_ = mark;
                            code = 0xFFFD;
                        }
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        code = 0xFFFD;
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    return false;
            }
        }
        // The text ended before a closing quote.
        return false;
    }

    // Gathers a run of characters that can occur in a number and leaves the judgement to strtod,
    // which must use up the whole run. "1-2" is gathered entirely, but strtod stops after the 1,
    // so it fails.
    bool ReadNumber(JsonValue& value) {
        const size_t start = position_;
        if (position_ < text_.size() && text_[position_] == '-')
            ++position_;
        const size_t digits = position_;
        while (position_ < text_.size() &&
               ((text_[position_] >= '0' && text_[position_] <= '9') || text_[position_] == '.' ||
                text_[position_] == 'e' || text_[position_] == 'E' || text_[position_] == '+' ||
                text_[position_] == '-'))
            ++position_;
        // Nothing followed the optional minus sign. Input that starts no JSON value, such as a
        // stray letter, is refused here as well.
        if (position_ == digits)
            return false;
        // strtod needs a terminating null, which a string_view does not promise, hence the copy.
        const std::string number(text_.substr(start, position_ - start));
        char* end = nullptr;
        value.kind = JsonValue::Kind::Number;
        value.number = std::strtod(number.c_str(), &end);
        return end == number.c_str() + number.size();
    }

    std::string_view text_;
    size_t position_ = 0;
};

// Appends to out, so nested values share one buffer. No white space is added: an object with a
// holding 1 and 2.5 becomes {"a":[1,2.5]}.
void Write(const JsonValue& value, std::string& out) {
    switch (value.kind) {
        case JsonValue::Kind::Null:
            out += "null";
            break;
        case JsonValue::Kind::Bool:
            out += value.boolean ? "true" : "false";
            break;
        case JsonValue::Kind::Number: {
            char buffer[40];
            // JSON has no notation for infinity or NaN. Parsing 1e999 gives infinity, which is
            // therefore written back as null.
            if (!std::isfinite(value.number)) {
                out += "null";
            } else if (value.number == std::floor(value.number) &&
                       std::fabs(value.number) < 9007199254740992.0) {
                // Whole numbers below 2^53 in magnitude are exact in a double and fit a long long,
                // so 3.0 is written as 3 without fraction or exponent, the form expected for ids.
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value.number));
                out += buffer;
            } else {
                // Seventeen significant digits are enough to read back the same double, at the
                // price of longer text: 0.1 becomes 0.10000000000000001.
                std::snprintf(buffer, sizeof buffer, "%.17g", value.number);
                out += buffer;
            }
            break;
        }
        case JsonValue::Kind::String:
            out += JsonQuote(value.text);
            break;
        case JsonValue::Kind::Array: {
            out.push_back('[');
            for (size_t i = 0; i < value.items.size(); ++i) {
                if (i > 0)
                    out.push_back(',');
                Write(value.items[i], out);
            }
            out.push_back(']');
            break;
        }
        case JsonValue::Kind::Object: {
            out.push_back('{');
            for (size_t i = 0; i < value.members.size(); ++i) {
                if (i > 0)
                    out.push_back(',');
                out += JsonQuote(value.members[i].first);
                out.push_back(':');
                Write(value.members[i].second, out);
            }
            out.push_back('}');
            break;
        }
    }
}

}  // namespace

// Searches in order and returns a pointer into members, which stays valid only while this value is
// neither changed nor destroyed. A value that is not an object simply has no members to find.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (kind != Kind::Object)
        return nullptr;
    for (const auto& member : members) {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

// Returns a copy, so the result may outlive this value. Kinds are not converted: a member holding
// the number 5 yields the fallback.
std::string JsonValue::StringAt(std::string_view key, std::string_view fallback) const {
    const JsonValue* member = Find(key);
    return member != nullptr && member->kind == Kind::String ? member->text : std::string(fallback);
}

double JsonValue::NumberAt(std::string_view key, double fallback) const {
    const JsonValue* member = Find(key);
    return member != nullptr && member->kind == Kind::Number ? member->number : fallback;
}

bool JsonValue::BoolAt(std::string_view key, bool fallback) const {
    const JsonValue* member = Find(key);
    return member != nullptr && member->kind == Kind::Bool ? member->boolean : fallback;
}

bool ParseJson(std::string_view text, JsonValue& value) {
    // The reader appends to the value, so old content must go first. For the same reason text must
    // not point into strings owned by value.
    value = JsonValue();
    Reader reader(text);
    if (reader.ReadDocument(value))
        return true;
    // Removes whatever was read before the error, so a failed parse leaves a fresh default value.
    value = JsonValue();
    return false;
}

std::string WriteJson(const JsonValue& value) {
    std::string out;
    Write(value, out);
    return out;
}

// Returns the text with its surrounding quotes, ready to be placed in JSON. Bytes from 0x80 up
// pass through, except for the two separators handled below.
std::string JsonQuote(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                } else if (c == 0xE2 && i + 2 < utf8.size() &&
                           static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
                    // Line and paragraph separators: escaped so the text is also a script literal.
                    out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // The separator takes three bytes; the loop's own increment skips the third.
                    i += 2;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace WebView2Standin
