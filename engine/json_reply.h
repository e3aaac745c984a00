#pragma once
// The engine's JSON replies: one UTF-16 object whose first member is "ok", copied into the
// caller's buffer.

#include <string>
#include <string_view>

#include "common/json_escape.h"

namespace Glimtak {

// JsonEscape's text in double quotes, every control unit kept.
std::u16string JsonQuote(std::u16string_view text);

// The same for texts the engine keeps in UTF-8; invalid sequences become U+FFFD.
std::u16string JsonQuoteUtf8(std::string_view text);

// What the caller gets instead of a reply that does not fit its buffer.
inline constexpr std::u16string_view kReplyTooLong = u"{\"ok\":false,\"message\":\"回复过长\"}";
inline constexpr int kReplyTooLongCode = 2;

// Copies reply into out with a terminating 0; nothing for a null buffer or a capacity of 0 or
// less. A reply is never handed out cut: one that does not fit is replaced by kReplyTooLong, or
// by the empty text when not even that fits, and the result is false.
bool CopyReplyOut(std::u16string_view reply, char16_t* out, int capacity);

// {"ok":true[,payload]}; returns 0, or kReplyTooLongCode when it did not fit.
int OkReply(char16_t* out, int capacity, std::u16string_view payload);

// {"ok":false,"message":...} with a UTF-8 message; returns code, or kReplyTooLongCode when it did
// not fit.
int ErrorReply(char16_t* out, int capacity, int code, std::string_view message);

// Builds a run of JSON members without braces, separated by commas.
class JsonMembers {
public:
    void Integer(std::string_view name, long long value);
    void Boolean(std::string_view name, bool value);
    void Utf8String(std::string_view name, std::string_view utf8);
    void Raw(std::string_view name, std::u16string_view json);
    const std::u16string& Text() const { return text_; }

private:
    void Name(std::string_view name);
    std::u16string text_;
};

}  // namespace Glimtak
