#pragma once
// Output file names: the user's template expanded from one local time stamp and a counter,
// cleaned of characters that file names cannot hold, given the format's extension and made
// unique in the save folder. Texts are UTF-8; byte limits are cut at character boundaries.

#include <cstddef>

#include "imaging/error_text.h"

namespace Glimtak {

constexpr char kDefaultNameTemplate[] = "Snap_%Y%m%d_%H%M%S";

struct LocalStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// ".png" for 0 and any unknown number, ".jpg" for 1, ".bmp" for 2.
const char* ImageExtension(int format);

// Expands nameTemplate (null or empty means the default) into name, which holds at most
// nameCapacity - 1 bytes and never more than 511. Template characters stop once the name has
// reached 504 bytes.
void ExpandNameTemplate(const char* nameTemplate, const LocalStamp& stamp, int counter, char* name,
                        std::size_t nameCapacity);

// Removes one trailing ".png", ".jpg", ".jpeg" or ".bmp" (any case) in place.
void StripImageExtension(char* name);

// Replaces " * / : < > ? \ | by "_" in place.
void ReplaceUnsafeNameCharacters(char* name);

// True when the template holds "%n" or "%N": busy names then count up instead of gaining "_m".
bool TemplateCountsUp(const char* nameTemplate);

// The platform behind BuildOutputPath, replaceable where a test needs another clock or folder.
struct OutputPathPlatform {
    bool (*createFolder)(const char* utf8Path) = nullptr;
    // True when anything (file or folder) already has the name.
    bool (*nameTaken)(const char* utf8Path) = nullptr;
    LocalStamp (*now)() = nullptr;
};

// Creates the save folder (saveDir, "." when null or empty) if needed and writes into out a full
// path "folder\name.ext" that does not exist yet. False with "创建保存目录失败" or
// "无法生成唯一文件名"; false without a message for a null or empty out buffer.
bool BuildOutputPathOn(const OutputPathPlatform& platform, const char* saveDir,
                       const char* nameTemplate, int format, int counter, char* out,
                       int outCapacity, ErrorText error);

// BuildOutputPathOn with this system's folders, files and local clock.
bool BuildOutputPath(const char* saveDir, const char* nameTemplate, int format, int counter,
                     char* out, int outCapacity, ErrorText error);

// Replaces the local clock used by BuildOutputPath (null restores the system clock) and returns
// the previous one, so that tests can fix the time stamp.
using LocalClock = LocalStamp (*)();
LocalClock SetOutputClock(LocalClock clock);

// The platform parts of BuildOutputPath, in the _win and _posix twins.
LocalStamp SystemLocalStamp();
bool OutputNameTaken(const char* utf8Path);

}  // namespace Glimtak
