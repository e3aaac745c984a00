/*
 * Turns a save folder, a name template and a time stamp into a full output path that is not yet
 * taken. The template is expanded by NameWriter, a trailing image extension is stripped, unsafe
 * characters are replaced, and Candidate joins folder, name, number and extension.
 * BuildOutputPathOn drives these steps through a table of platform functions; BuildOutputPath
 * fills that table with the real ones. Folder, template and lengths are checked before the folder
 * is created, and only then are names probed. The one piece of shared state is outputClock, which
 * SetOutputClock swaps and ClockNow reads.
 */
#include "imaging/output_path.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/utf_text.h"
#include "imaging/bounded_format.h"
#include "imaging/directory_chain.h"

namespace Glimtak {
namespace {

constexpr std::size_t kMaxNameBytes = 511;
// Once a name has this many bytes and template text remains, expansion ends and the name counts as
// cut, even though a few bytes up to kMaxNameBytes are still free.
constexpr std::size_t kNameStopBytes = 504;
constexpr int kCandidateTries = 2000;

// Null means the system's local time is used.
LocalClock outputClock = nullptr;

// Bytes of the UTF-8 sequence that starts with lead; 1 for stray continuation or invalid bytes,
// which then travel alone.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    // Bytes from 0xF8 up fail the test above and land here, where they count as 1.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The character at text[i], not reaching past the terminator.
std::size_t CharacterLength(const char* text, std::size_t i) {
    const std::size_t want = SequenceLength(static_cast<unsigned char>(text[i]));
    std::size_t length = 1;
    // A sequence cut short by the end of the text yields only the bytes present, so callers can
    // step by the result without passing the terminator.
    while (length < want && text[i + length] != 0)
        ++length;
    return length;
}

// Builds a name in a caller's buffer that stays terminated after every append. Once whole_ turns
// false it stays false, which is how a cut anywhere in the expansion reaches BuildName and finally
// refuses the path.
class NameWriter {
public:
    // capacity must be at least 1, because one byte is kept for the terminator and capacity - 1 is
    // unsigned.
    NameWriter(char* name, std::size_t capacity)
        : name_(name), limit_(capacity - 1 < kMaxNameBytes ? capacity - 1 : kMaxNameBytes) {
        name_[0] = 0;
    }
    std::size_t Length() const { return length_; }
    bool Whole() const { return whole_; }
    void Stop() { whole_ = false; }

    // Appends as much of text as fits, never splitting a character.
    void Append(std::string_view text) {
        const std::size_t room = limit_ - length_;
        const std::size_t take = Utf8BoundaryPrefix(text, room);
        std::memcpy(name_ + length_, text.data(), take);
        length_ += take;
        name_[length_] = 0;
        if (take < text.size())
            whole_ = false;
    }

private:
    char* name_;
    std::size_t limit_;
    std::size_t length_ = 0;
    bool whole_ = true;
};

// Formats one field; a field is used only when the formatter produced something.
void AppendField(NameWriter& writer, const char* format, unsigned value) {
    char field[40];
    if (BoundedFormat(field, sizeof(field), format, value) > 0)
        writer.Append(field);
}

// The digits are minimum widths with leading zeros, so month 3 becomes "03" and millisecond 7
// becomes "007". The counter has no padding, so 7 stays "7". The cases here must match the list in
// IsKnownSpecifier: a letter known there but missing here would vanish from the name.
void AppendSpecifier(NameWriter& writer, char specifier, const LocalStamp& stamp, int counter) {
    char field[40];
    switch (specifier) {
        case 'Y':
            AppendField(writer, "%04u", static_cast<unsigned>(stamp.year));
            return;
        case 'm':
            AppendField(writer, "%02u", static_cast<unsigned>(stamp.month));
            return;
        case 'd':
            AppendField(writer, "%02u", static_cast<unsigned>(stamp.day));
            return;
        case 'H':
            AppendField(writer, "%02u", static_cast<unsigned>(stamp.hour));
            return;
        case 'M':
            AppendField(writer, "%02u", static_cast<unsigned>(stamp.minute));
            return;
        case 'S':
            AppendField(writer, "%02u", static_cast<unsigned>(stamp.second));
            return;
        case 's':
            AppendField(writer, "%03u", static_cast<unsigned>(stamp.millisecond));
            return;
        case 'n':
            if (BoundedFormat(field, sizeof(field), "%d", counter) > 0)
                writer.Append(field);
            return;
        case '%':
            if (BoundedFormat(field, sizeof(field), "%%") > 0)
                writer.Append(field);
            return;
        default:
            return;
    }
}

// strchr also finds the terminator, so c must not be 0; the expander tests for the end of the
// template first.
bool IsKnownSpecifier(char c) {
    return std::strchr("YmdHMSsn%", c) != nullptr;
}

LocalStamp ClockNow() {
    return outputClock != nullptr ? outputClock() : SystemLocalStamp();
}

// Copies at most maxBytes, less if the buffer is smaller, ending on a character boundary and
// always terminating. capacity must be at least 1.
void CopyCut(const char* text, std::size_t maxBytes, char* out, std::size_t capacity) {
    const std::string_view view(text);
    const std::size_t limit = maxBytes < capacity - 1 ? maxBytes : capacity - 1;
    const std::size_t take = Utf8BoundaryPrefix(view, limit);
    std::memcpy(out, view.data(), take);
    out[take] = 0;
}

// The cleaned name; false when the template does not fit a name whole.
bool BuildName(const char* nameTemplate, const LocalStamp& stamp, int counter, std::string& out) {
    char name[kMaxNameBytes + 1];
    const bool whole = ExpandNameTemplate(nameTemplate, stamp, counter, name, sizeof(name));
    StripImageExtension(name);
    ReplaceUnsafeNameCharacters(name);
    out = name;
    return whole;
}

// Index 0 leaves the name bare: "shot" gives "shot.png", and index 2 gives "shot_2.png".
std::string Candidate(const std::string& folder, const std::string& name, int index,
                      const char* extension) {
    std::string path = PathInFolder(folder, name);
    if (index > 0)
        path += "_" + std::to_string(index);
    return path + extension;
}

// The whole path fits the encoder and the caller's buffer, or it is refused.
bool PathFits(const std::string& path, int outCapacity) {
    // Two different units are measured: bytes against the caller's buffer, where the strict
    // comparison leaves room for the terminator, and UTF-16 units against the path limit.
    return path.size() < static_cast<std::size_t>(outCapacity) &&
           Utf8ToUtf16(path).size() <= kMaxOutputPathUnits;
}

// The file name of a candidate, its number and extension included, fits one name of the file
// system: a longer one would be refused by the system (or cut by some), so it is refused here.
const char* CandidateProblem(const std::string& folder, const std::string& candidate,
                             int outCapacity) {
    // folder must be the one candidate was built from, since the length of its joined prefix is
    // what gets cut off to leave the bare file name.
    if (Utf8ToUtf16(std::string_view(candidate).substr(PathInFolder(folder, "").size())).size() >
        kMaxNameUnits)
        return kNameTooLong;
    if (!PathFits(candidate, outCapacity))
        return "保存路径过长";
    return nullptr;
}

// Only ASCII letters of text are folded, so suffix must be given in lower case.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

}  // namespace

// A folder already ending in either slash gets no second separator. An empty folder would give
// "\name", which is why BuildOutputPathOn replaces it with "." beforehand.
std::string PathInFolder(const std::string& folder, const std::string& name) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return separated ? folder + name : folder + "\\" + name;
}

// Any value other than 1 or 2 falls back to PNG.
const char* ImageExtension(int format) {
    if (format == 1)
        return ".jpg";
    if (format == 2)
        return ".bmp";
    return ".png";
}

// With year 2024 and counter 7, "%Y-%n" becomes "2024-7". On a false result caused by length, name
// still holds the terminated part that fitted.
bool ExpandNameTemplate(const char* nameTemplate, const LocalStamp& stamp, int counter, char* name,
                        std::size_t nameCapacity) {
    if (name == nullptr || nameCapacity == 0)
        return false;
    if (nameTemplate == nullptr || *nameTemplate == 0)
        nameTemplate = kDefaultNameTemplate;
    NameWriter writer(name, nameCapacity);
    std::size_t i = 0;
    while (nameTemplate[i] != 0) {
        if (writer.Length() >= kNameStopBytes) {
            writer.Stop();
            break;
        }
        // A percent sign that ends the template has nothing after it, so it falls through and is
        // copied as an ordinary character.
        if (nameTemplate[i] == '%' && nameTemplate[i + 1] != 0) {
            const char specifier = nameTemplate[i + 1];
            if (IsKnownSpecifier(specifier)) {
                AppendSpecifier(writer, specifier, stamp, counter);
                i += 2;
            } else {
                // Unknown: the percent sign and the whole character after it stay as they are.
                const std::size_t length = 1 + CharacterLength(nameTemplate, i + 1);
                writer.Append(std::string_view(nameTemplate + i, length));
                i += length;
            }
            continue;
        }
        const std::size_t length = CharacterLength(nameTemplate, i);
        writer.Append(std::string_view(nameTemplate + i, length));
        i += length;
    }
    return writer.Whole();
}

// Removes at most one extension, in any letter case: "a.png.JPG" becomes "a.png".
void StripImageExtension(char* name) {
    if (name == nullptr)
        return;
    const std::string_view text(name);
    for (const char* extension : {".png", ".jpg", ".jpeg", ".bmp"}) {
        if (EndsWithIgnoringCase(text, extension)) {
            name[text.size() - std::strlen(extension)] = 0;
            return;
        }
    }
}

// Works byte by byte in place. The listed characters are all ASCII, so bytes of multi-byte UTF-8
// characters never match and the length stays the same.
void ReplaceUnsafeNameCharacters(char* name) {
    if (name == nullptr)
        return;
    for (char* c = name; *c != 0; ++c) {
        if (std::strchr("\"*/:<>?\\|", *c) != nullptr)
            *c = '_';
    }
}

bool TemplateCountsUp(const char* nameTemplate) {
    if (nameTemplate == nullptr)
        return false;
    // Read the way the expander reads it, so that "%%n" is no counter.
    for (std::size_t i = 0; nameTemplate[i] != 0; ++i) {
        if (nameTemplate[i] != '%' || nameTemplate[i + 1] == 0)
            continue;
        if (nameTemplate[i + 1] == 'n')
            return true;
        // Steps over the character after the percent sign, so in "%%n" the second percent sign
        // does not start a new specifier.
        ++i;
    }
    return false;
}

// Returns null when nothing is wrong, which includes a null folder; otherwise the message to
// report.
const char* SaveFolderProblem(const char* utf8Folder) {
    if (utf8Folder == nullptr)
        return nullptr;
    std::string_view folder(utf8Folder);
    // "\\?\" and "\\.\" prefixes are the system's own long-path and device forms.
    if (folder.size() >= 4 &&
        (folder.substr(0, 4) == "\\\\?\\" || folder.substr(0, 4) == "\\\\.\\"))
        folder.remove_prefix(4);
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(folder[i]);
        // A colon is accepted only as the second character after a letter, as in "C:\shots";
        // "shots:a" is refused.
        const bool driveColon =
            c == ':' && i == 1 &&
            ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
        if (c < 0x20 || c == 0x7F || (c == ':' && !driveColon) ||
            std::strchr("\"*<>?|", c) != nullptr) {
            return "保存目录无效";
        }
    }
    return nullptr;
}

bool BuildOutputPathOn(const OutputPathPlatform& platform, const char* saveDir,
                       const char* nameTemplate, int format, int counter, char* out,
                       int outCapacity, ErrorText error) {
    if (out == nullptr || outCapacity <= 0)
        return false;
    // Every later failure leaves the caller with an empty string instead of old contents.
    out[0] = 0;

    const std::string folder = saveDir != nullptr && *saveDir != 0 ? saveDir : ".";
    if (const char* problem = SaveFolderProblem(folder.c_str())) {
        ReportError(error, problem);
        return false;
    }

    // A template past what naming uses would lose its end.
    if (nameTemplate != nullptr && std::strlen(nameTemplate) > kMaxTemplateBytes) {
        ReportError(error, "文件名模板过长");
        return false;
    }
    char usedTemplate[kMaxTemplateBytes + 1];
    CopyCut(nameTemplate != nullptr && *nameTemplate != 0 ? nameTemplate : kDefaultNameTemplate,
            kMaxTemplateBytes, usedTemplate, sizeof(usedTemplate));

    const LocalStamp stamp = platform.now != nullptr ? platform.now() : LocalStamp{};
    std::string name;
    const bool whole = BuildName(usedTemplate, stamp, counter, name);
    // Counting up helps only where the counter reaches the name; otherwise busy names gain
    // "_m", so that every candidate differs.
    std::string next;
    // Decided by trial: the name is built again with the next counter and must come out whole and
    // different.
    const bool countsUp = TemplateCountsUp(usedTemplate) &&
                          BuildName(usedTemplate, stamp, counter + 1, next) && next != name;
    const char* extension = ImageExtension(format);

    // Checked before anything is created: a name too long, or a folder that leaves no room for
    // the name, is refused. A name that lost part of its template is never used.
    if (!whole) {
        ReportError(error, kNameTooLong);
        return false;
    }
    if (const char* problem =
            CandidateProblem(folder, Candidate(folder, name, 0, extension), outCapacity)) {
        ReportError(error, problem);
        return false;
    }
    // Has to come after the checks, so a refused name leaves no new folder behind, and before the
    // search for a free name.
    if (platform.createFolder == nullptr || !platform.createFolder(folder.c_str())) {
        ReportError(error, "创建保存目录失败");
        return false;
    }

    // When counting up, m only limits the tries and the counter changes the name: "shot%n" from 5
    // tries "shot5", then "shot6". Otherwise m is the suffix: "shot", "shot_1", "shot_2".
    for (int m = 0; m < kCandidateTries; ++m) {
        const std::string candidate = Candidate(folder, name, countsUp ? 0 : m, extension);
        // Checked again for each candidate, because a longer suffix or counter can push a name
        // that fitted at first over a limit.
        if (const char* problem = CandidateProblem(folder, candidate, outCapacity)) {
            ReportError(error, problem);
            return false;
        }
        // Without a nameTaken function the first candidate is accepted.
        if (platform.nameTaken != nullptr && platform.nameTaken(candidate.c_str())) {
            if (countsUp) {
                ++counter;
                if (!BuildName(usedTemplate, stamp, counter, name)) {
                    ReportError(error, kNameTooLong);
                    return false;
                }
            }
            continue;
        }
        // The path handed out is the path that was checked, whole.
        std::memcpy(out, candidate.c_str(), candidate.size() + 1);
        ReportSuccess(error);
        return true;
    }
    ReportError(error, "无法生成唯一文件名");
    return false;
}

// ClockNow is passed instead of the system clock itself, so a clock set through SetOutputClock
// takes effect here. BuildOutputPathOn uses only the clock in its platform table.
bool BuildOutputPath(const char* saveDir, const char* nameTemplate, int format, int counter,
                     char* out, int outCapacity, ErrorText error) {
    OutputPathPlatform platform;
    platform.createFolder = CreateDirectoryChain;
    platform.nameTaken = OutputNameTaken;
    platform.now = ClockNow;
    return BuildOutputPathOn(platform, saveDir, nameTemplate, format, counter, out, outCapacity,
                             error);
}

// Returns the clock it replaces so that a caller can put it back later; passing null returns to
// system time.
LocalClock SetOutputClock(LocalClock clock) {
    const LocalClock previous = outputClock;
    outputClock = clock;
    return previous;
}

}  // namespace Glimtak
