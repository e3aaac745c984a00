// Feeds arbitrary bytes to the stand-in's JSON reader; whatever it accepts must write back to
// text that reads again to the same text.
#include "tools/webview2_standin/json_value.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace WebView2Standin;
    JsonValue value;
    if (!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), value))
        return 0;
    const std::string written = WriteJson(value);
    JsonValue again;
    if (!ParseJson(written, again) || WriteJson(again) != written)
        std::abort();
    return 0;
}
