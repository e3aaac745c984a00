#pragma once
// Text rules of the stand-in runtime: Base64, the request filter wildcards, content types of
// mapped folders and the path checks for them. Portable: no platform headers.

#include <string>
#include <string_view>
#include <vector>

namespace WebView2Standin {

std::string EncodeBase64(std::string_view bytes);
// Standard alphabet; whitespace is skipped; false on any other character or bad padding.
bool DecodeBase64(std::string_view text, std::string& bytes);

// The filter syntax of web resource requests: '*' matches any run of characters, '?' exactly one.
// The comparison ignores ASCII letter case.
bool WildcardMatch(std::string_view pattern, std::string_view text);

// Content type for a file name in a folder served under a virtual host.
std::string ContentTypeForPath(std::string_view path);

// The part of an URL after "scheme://host/" for a virtual host, without query or fragment, with
// percent escapes decoded; false when the URL is not under https://<host>/ (host compared without
// regard to ASCII case).
bool VirtualHostPath(std::string_view url, std::string_view host, std::string& path);

// True when a decoded relative path stays inside its folder and names a file: no "..", no drive
// or stream colon, no device name (CON, NUL, AUX, COM1, LPT1 ..., with any extension), no empty
// result.
bool IsSafeRelativePath(std::string_view path);

// Splits a header block of "Name: value" lines (CR LF or LF separated) into pairs.
std::vector<std::pair<std::string, std::string>> ParseHeaderBlock(std::string_view block);

}  // namespace WebView2Standin
