#pragma once
// Output file names: the user's template expanded from one local time stamp and a counter,
// cleaned of characters that file names cannot hold, given the format's extension and made
// unique in the save folder. Texts are UTF-8; byte limits are cut at character boundaries.

#include <cstddef>
#include <string>

#include "imaging/error_text.h"

namespace Glimtak {

constexpr char kDefaultNameTemplate[] = "Snap_%Y%m%d_%H%M%S";

// The longest output path, in UTF-16 units, that the encoder writes: far past MAX_PATH, which the
// manifest's long-path awareness lifts. A path that would be longer is refused, never cut.
constexpr std::size_t kMaxOutputPathUnits = 1023;
// A byte buffer that holds any such path in UTF-8, with its terminator.
constexpr int kOutputPathBytes = static_cast<int>(kMaxOutputPathUnits) * 3 + 1;

// The longest file name, in UTF-16 units, that the file systems of this platform hold.
constexpr std::size_t kMaxNameUnits = 255;
constexpr char kNameTooLong[] = "文件名过长";

// Templates longer than this many bytes are more than naming can use.
constexpr std::size_t kMaxTemplateBytes = 511;

struct LocalStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// name inside folder: one separator between them, also when folder is a root such as "C:\".
std::string PathInFolder(const std::string& folder, const std::string& name);

// ".png" for 0 and any unknown number, ".jpg" for 1, ".bmp" for 2.
const char* ImageExtension(int format);

// Expands nameTemplate (null or empty means the default) into name, which holds at most
// nameCapacity - 1 bytes and never more than 511. Template characters stop once the name has
// reached 504 bytes. False when anything of the template was left out.
bool ExpandNameTemplate(const char* nameTemplate, const LocalStamp& stamp, int counter, char* name,
                        std::size_t nameCapacity);

// Removes one trailing ".png", ".jpg", ".jpeg" or ".bmp" (any case) in place.
void StripImageExtension(char* name);

// Replaces " * / : < > ? \ | by "_" in place.
void ReplaceUnsafeNameCharacters(char* name);

// True when the template holds a "%n" specifier ("%%n" is a percent sign and an n, "%N" is kept
// as it is).
bool TemplateCountsUp(const char* nameTemplate);

// Why a save folder cannot name a folder, or null when it can: control characters, or the
// characters " * < > ? | anywhere, or ":" other than after a drive letter ("保存目录无效").
const char* SaveFolderProblem(const char* utf8Folder);

// The platform behind BuildOutputPath, replaceable where a test needs another clock or folder.
struct OutputPathPlatform {
    bool (*createFolder)(const char* utf8Path) = nullptr;
    // True when anything (file or folder) already has the name.
    bool (*nameTaken)(const char* utf8Path) = nullptr;
    LocalStamp (*now)() = nullptr;
};

// Creates the save folder (saveDir, "." when null or empty) if needed and writes into out a full
// path "folder\name.ext" that does not exist yet: the very path that was checked, never a cut
// one. False with "保存目录无效", "保存路径过长" or kNameTooLong for a name (with its number and
// extension) past kMaxNameUnits (nothing created), "创建保存目录失败" or
// "无法生成唯一文件名"; false without a message for a null or empty out buffer. A path longer
// than kMaxOutputPathUnits or than out can hold is too long.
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
