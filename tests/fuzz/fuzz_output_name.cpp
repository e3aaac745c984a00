// Feeds arbitrary templates and folders through output naming with small and large buffers.
// Byte 0 picks the output capacity and the format; the text up to the first 0x01 byte is the
// template, the rest the folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/utf_text.h"
#include "imaging/output_path.h"

namespace {

bool IsValidUtf8(const std::string& text) {
    return Glimtak::Utf16ToUtf8(Glimtak::Utf8ToUtf16(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const int kCapacities[] = {1, 2, 9, 64, 520, 1100};
    const int capacity = kCapacities[data[0] % 6];
    const int format = (data[0] / 6) % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = text.find('\x01');
    std::string nameTemplate = text.substr(0, split);
    std::string folder = split == std::string::npos ? "" : text.substr(split + 1);
    nameTemplate = nameTemplate.c_str();  // stop at an embedded 0, as a C string would
    folder = folder.c_str();

    Glimtak::OutputPathPlatform platform;
    platform.createFolder = [](const char*) { return true; };
    // Every other candidate is busy, so both the index and the counter paths run.
    platform.nameTaken = [](const char* path) { return std::strlen(path) % 2 == 0; };
    platform.now = [] { return Glimtak::LocalStamp{2024, 12, 31, 23, 59, 58, 999}; };

    std::string out(static_cast<std::size_t>(capacity) + 8, '#');
    char message[64];
    Glimtak::BuildOutputPathOn(platform, folder.c_str(), nameTemplate.c_str(), format, 1,
                               out.data(), capacity, {message, sizeof(message)});
    const std::size_t length = std::strlen(out.c_str());
    if (length >= static_cast<std::size_t>(capacity) ||
        out[static_cast<std::size_t>(capacity)] != '#')
        std::abort();

    char name[512];
    Glimtak::ExpandNameTemplate(nameTemplate.c_str(), {2024, 1, 2, 3, 4, 5, 6}, -7, name,
                                sizeof(name));
    if (std::strlen(name) > 511)
        std::abort();
    // A valid template never yields a split character.
    if (IsValidUtf8(nameTemplate) && !IsValidUtf8(name))
        std::abort();
    Glimtak::ReplaceUnsafeNameCharacters(name);
    Glimtak::StripImageExtension(name);
    if (std::strpbrk(name, "\"*/:<>?\\|") != nullptr)
        std::abort();
    return 0;
}
