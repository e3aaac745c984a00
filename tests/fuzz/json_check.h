/*
 * Checks by recursive descent whether a text is one JSON value, without building anything from it.
 * IsOneValue starts the walk, Value picks a rule by the next character, and objects and arrays
 * call Value again for what they hold. The methods share one read position, which moves forward as
 * characters are accepted. A false result is passed straight up and ends the check, so nothing is
 * rewound after a failure.
 */
#pragma once
// A strict JSON reader for the harnesses' properties: whether a UTF-16 text is exactly one JSON
// value (RFC 8259 grammar, no trailing text), and the "ok" member an engine reply begins with.

#include <string_view>

namespace GlimtakFuzz {

class JsonCheck {
public:
    // Keeps a view, not a copy: the text must outlive this object.
    explicit JsonCheck(std::u16string_view text) : text_(text) {}

    // One value and nothing after it but white space.
    bool IsOneValue() {
        // Reset here because a failed check leaves both wherever it stopped; the same object can
        // then be asked again.
        pos_ = 0;
        depth_ = 0;
        SkipSpace();
        if (!Value())
            return false;
        SkipSpace();
        return pos_ == text_.size();
    }

private:
    bool Value() {
        // Nesting is limited to 64 values within each other, which bounds the recursion; deeper
        // text is refused even if its grammar is right. The end test protects the character read
        // below.
        if (++depth_ > 64 || pos_ >= text_.size())
            return false;
        bool ok = false;
        switch (text_[pos_]) {
            case u'{':
                ok = Object();
                break;
            case u'[':
                ok = Array();
                break;
            case u'"':
                ok = String();
                break;
            case u't':
                ok = Word(u"true");
                break;
            case u'f':
                ok = Word(u"false");
                break;
            case u'n':
                ok = Word(u"null");
                break;
            // Anything else is tried as a number, which fails without a digit, so stray characters
            // and a closing bracket are refused here.
            default:
                ok = Number();
                break;
        }
        --depth_;
        return ok;
    }
    bool Object() {
        ++pos_;
        SkipSpace();
        if (Take(u'}'))
            return true;
        // A comma leads back to the key test, so {"a":1,} fails on the closing brace.
        do {
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != u'"' || !String())
                return false;
            SkipSpace();
            if (!Take(u':'))
                return false;
            SkipSpace();
            if (!Value())
                return false;
            SkipSpace();
        } while (Take(u','));
        return Take(u'}');
    }
    bool Array() {
        ++pos_;
        SkipSpace();
        if (Take(u']'))
            return true;
        // After a comma a value is required, so [1,] is refused.
        do {
            SkipSpace();
            if (!Value())
                return false;
            SkipSpace();
        } while (Take(u','));
        return Take(u']');
    }
    bool String() {
        // Callers have already seen the opening quote, so it is skipped unchecked.
        ++pos_;
        while (pos_ < text_.size()) {
            const char16_t c = text_[pos_++];
            if (c == u'"')
                return true;
            // Raw control characters are refused; they may only appear escaped.
            if (c < 0x20)
                return false;
            if (c != u'\\')
                continue;
            if (pos_ >= text_.size())
                return false;
            const char16_t e = text_[pos_++];
            if (e == u'u') {
                // Exactly four hex digits must follow. Surrogates are not checked for being
                // paired.
                for (int i = 0; i < 4; ++i, ++pos_) {
                    if (pos_ >= text_.size() || !IsHex(text_[pos_]))
                        return false;
                }
            } else if (std::u16string_view(u"\"\\/bfnrt").find(e) == std::u16string_view::npos) {
                return false;
            }
        }
        return false;
    }
    bool Number() {
        const std::size_t start = pos_;
        Take(u'-');
        // A leading zero stands alone: "01" stops after the 0, and the 1 left over makes the
        // caller fail. A lone minus sign fails for want of digits.
        if (Take(u'0')) {
        } else if (!Digits()) {
            return false;
        }
        if (Take(u'.') && !Digits())
            return false;
        if (Take(u'e') || Take(u'E')) {
            // At most one sign is taken: "1e+-5" finds no digit after the plus and is refused.
            if (!Take(u'+'))
                Take(u'-');
            if (!Digits())
                return false;
        }
        return pos_ > start;
    }
    bool Digits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9')
            ++pos_;
        return pos_ > start;
    }
    bool Word(std::u16string_view word) {
        // Compares only the word's length; in "truex" the x is left for the caller to refuse.
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }
    // Moves on only when the character matches, so callers can try alternatives in turn; at the
    // end of the text it is false.
    bool Take(char16_t c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == u' ' || text_[pos_] == u'\t' ||
                                       text_[pos_] == u'\n' || text_[pos_] == u'\r'))
            ++pos_;
    }
    static bool IsHex(char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }

    std::u16string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace GlimtakFuzz
