/*
 * Assembles JSON text in UTF-16 and hands it to callers in fixed buffers. JsonMembers collects the
 * members, whose Text can serve as the payload of OkReply, and both reply functions finish in
 * CopyReplyOut, which decides whether their own code or kReplyTooLongCode is returned.
 */
#include "engine/json_reply.h"

#include "common/utf_text.h"

namespace Glimtak {
namespace {

// Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
// signed.
void AppendAscii(std::u16string& out, std::string_view ascii) {
    for (char c : ascii)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

}  // namespace

std::u16string JsonQuote(std::u16string_view text) {
    return u"\"" + JsonEscape(text) + u"\"";
}

std::u16string JsonQuoteUtf8(std::string_view text) {
    return JsonQuote(Utf8ToUtf16(text));
}

bool CopyReplyOut(std::u16string_view reply, char16_t* out, int capacity) {
    // No buffer counts as a fit, so the reply functions still return their own code.
    if (out == nullptr || capacity <= 0)
        return true;
    const std::size_t room = static_cast<std::size_t>(capacity) - 1;
    // A cut reply is not JSON and may have been a success: the caller must never take it as one.
    const bool fits = reply.size() <= room;
    // The notice takes 29 units, so it needs a capacity of 30; with 10, out receives just the
    // terminating 0.
    if (!fits)
        reply = kReplyTooLong.size() <= room ? kReplyTooLong : std::u16string_view();
    reply.copy(out, reply.size());
    out[reply.size()] = 0;
    return fits;
}

int OkReply(char16_t* out, int capacity, std::u16string_view payload) {
    std::u16string reply = u"{\"ok\":true";
    if (!payload.empty()) {
        reply += u",";
        reply += payload;
    }
    reply += u"}";
    return CopyReplyOut(reply, out, capacity) ? 0 : kReplyTooLongCode;
}

int ErrorReply(char16_t* out, int capacity, int code, std::string_view message) {
    const std::u16string reply = u"{\"ok\":false,\"message\":" + JsonQuoteUtf8(message) + u"}";
    return CopyReplyOut(reply, out, capacity) ? code : kReplyTooLongCode;
}

// Names go in unescaped, so they must be ASCII without quotes or backslashes.
void JsonMembers::Name(std::string_view name) {
    if (!text_.empty())
        text_ += u",";
    text_ += u"\"";
    AppendAscii(text_, name);
    text_ += u"\":";
}

void JsonMembers::Integer(std::string_view name, long long value) {
    Name(name);
    AppendAscii(text_, std::to_string(value));
}

void JsonMembers::Boolean(std::string_view name, bool value) {
    Name(name);
    text_ += value ? u"true" : u"false";
}

void JsonMembers::Utf8String(std::string_view name, std::string_view utf8) {
    Name(name);
    text_ += JsonQuoteUtf8(utf8);
}

// The value is inserted unchecked and must already be valid JSON.
void JsonMembers::Raw(std::string_view name, std::u16string_view json) {
    Name(name);
    text_ += json;
}

}  // namespace Glimtak
