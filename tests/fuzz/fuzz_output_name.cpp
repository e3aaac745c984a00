// Feeds arbitrary templates and folders through output naming with small and large buffers and
// checks that a built path is exactly the last one checked, whole, in the folder with the
// format's extension, and that a refused one leaves the empty text and creates nothing.
// Byte 0 picks the output capacity and the format; the text up to the first 0x01 byte is the
// template, the rest the folder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/utf_text.h"
#include "imaging/output_path.h"

namespace {

std::string lastChecked;
int foldersCreated = 0;

bool IsValidUtf8(const std::string& text) {
    return Glimtak::Utf16ToUtf8(Glimtak::Utf8ToUtf16(text)) == text;
}

void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool KnownFailure(const char* message) {
    for (const char* known : {"保存目录无效", "保存路径过长", "创建保存目录失败",
                              "无法生成唯一文件名", "文件名过长", "文件名模板过长"}) {
        if (std::strcmp(message, known) == 0)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const int kCapacities[] = {1, 2, 9, 64, 520, 1100, Glimtak::kOutputPathBytes};
    const int capacity = kCapacities[data[0] % 7];
    const int format = (data[0] / 7) % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = text.find('\x01');
    std::string nameTemplate = text.substr(0, split);
    std::string folder = split == std::string::npos ? "" : text.substr(split + 1);
    nameTemplate = nameTemplate.c_str();  // stop at an embedded 0, as a C string would
    folder = folder.c_str();

    Glimtak::OutputPathPlatform platform;
    platform.createFolder = [](const char*) {
        ++foldersCreated;
        return true;
    };
    // Every other candidate is busy, so both the index and the counter paths run.
    platform.nameTaken = [](const char* path) {
        lastChecked = path;
        return std::strlen(path) % 2 == 0;
    };
    platform.now = [] { return Glimtak::LocalStamp{2024, 12, 31, 23, 59, 58, 999}; };

    lastChecked.clear();
    foldersCreated = 0;
    std::string out(static_cast<std::size_t>(capacity) + 8, '#');
    char message[64] = "stale";
    const bool built =
        Glimtak::BuildOutputPathOn(platform, folder.c_str(), nameTemplate.c_str(), format, 1,
                                   out.data(), capacity, {message, sizeof(message)});
    const std::string path = out.c_str();
    if (path.size() >= static_cast<std::size_t>(capacity) ||
        out[static_cast<std::size_t>(capacity)] != '#')
        Fail("written past the buffer");
    if (built) {
        if (path != lastChecked)
            Fail("the path handed out is not the path that was checked");
        const std::string usedFolder = folder.empty() ? "." : folder;
        const std::string prefix = Glimtak::PathInFolder(usedFolder, "");
        if (path.rfind(prefix, 0) != 0)
            Fail("the path is not in the folder");
        const std::string extension = Glimtak::ImageExtension(format);
        if (path.size() < extension.size() ||
            path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
            Fail("the path lacks the format's extension");
        if (Glimtak::Utf8ToUtf16(path).size() > Glimtak::kMaxOutputPathUnits)
            Fail("the path is longer than the encoder takes");
        // The whole name, never one cut to fit: within a file name's length, and expanded from
        // the whole template.
        char whole[512];
        if (!Glimtak::ExpandNameTemplate(nameTemplate.c_str(), platform.now(), 1, whole,
                                         sizeof(whole)))
            Fail("a name that lost part of its template was used");
        const std::string fileName = path.substr(prefix.size());
        if (Glimtak::Utf8ToUtf16(fileName).size() > Glimtak::kMaxNameUnits)
            Fail("the file name is longer than a file system holds");
        if (message[0] != 0)
            Fail("success with a message");
    } else {
        if (!path.empty())
            Fail("a refused path left text behind");
        if (!KnownFailure(message))
            Fail("failure without one of the known messages");
        const bool beforeAnyCheck =
            std::strcmp(message, "保存路径过长") == 0 || std::strcmp(message, "文件名过长") == 0;
        if (beforeAnyCheck && lastChecked.empty() && foldersCreated != 0)
            Fail("a folder was made for a path that could not be built");
    }

    char name[512];
    Glimtak::ExpandNameTemplate(nameTemplate.c_str(), {2024, 1, 2, 3, 4, 5, 6}, -7, name,
                                sizeof(name));
    if (std::strlen(name) > 511)
        Fail("name longer than 511 bytes");
    // A valid template never yields a split character.
    if (IsValidUtf8(nameTemplate) && !IsValidUtf8(name))
        Fail("a character was split");
    Glimtak::ReplaceUnsafeNameCharacters(name);
    Glimtak::StripImageExtension(name);
    if (std::strpbrk(name, "\"*/:<>?\\|") != nullptr)
        Fail("an unsafe character stayed in the name");
    return 0;
}
