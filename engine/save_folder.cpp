/*
 * Turns folder text into a full Windows path by text rules alone. SplitFull takes off the root,
 * AddNames resolves the rest onto a list of names, and Join puts both together with backslashes.
 * ResolveSaveFolder picks the root and the starting names; ParentFolder goes through the same
 * steps and drops the last name. Since the root is kept apart from the names, ".." cannot climb
 * above it.
 */
#include "engine/save_folder.h"

#include <vector>

namespace Glimtak {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// No separator is needed after the colon: "C:shots" has a drive and ends up as "C:\shots".
bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool IsUnc(std::string_view path) {
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A full path split into its root ("C:" or "\\server\share") and its names.
struct SplitPath {
    std::string root;
    std::vector<std::string> names;
};

// Appends to names, which may already hold the base folder's, so ".." can climb into those:
// "..\shots" added to "Tools" leaves "shots".
void AddNames(std::string_view text, std::vector<std::string>& names) {
    std::size_t start = 0;
    // After a trailing separator start equals the size; that yields an empty name, which is
    // skipped.
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        std::string_view name = text.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (name != ".") {
            // Trimming comes after the tests for "." and "..", since it would reduce both to
            // nothing; a name such as "..." does vanish here.
            while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
                name.remove_suffix(1);
            if (!name.empty())
                names.emplace_back(name);
        }
        start = end + 1;
    }
}

// The root of a full path and the rest after it.
SplitPath SplitFull(std::string_view path, std::string_view& rest) {
    SplitPath split;
    if (IsUnc(path)) {
        // "\\server\share" is the root; its two names are never climbed out of.
        std::size_t end = 2;
        // For "\\srv\pics\a" the first pass stops after "srv" and steps over the separator, the
        // second stops after "pics": the root is "\\srv\pics" and the rest "\a".
        for (int part = 0; part < 2; ++part) {
            while (end < path.size() && !IsSeparator(path[end]))
                ++end;
            if (part == 0 && end < path.size())
                ++end;
        }
        split.root = std::string(path.substr(0, end));
        for (char& c : split.root) {
            if (c == '/')
                c = '\\';
        }
        rest = path.substr(end);
    } else if (HasDrive(path)) {
        split.root = std::string(path.substr(0, 2));
        rest = path.substr(2);
    } else {
        rest = path;
    }
    return split;
}

std::string Join(const SplitPath& split) {
    std::string path = split.root;
    // A bare "C:" would mean the current folder of that drive, so a root alone gets its separator.
    if (split.names.empty())
        return path + "\\";
    for (const std::string& name : split.names)
        path += "\\" + name;
    return path;
}

}  // namespace

std::string ResolveSaveFolder(std::string_view text, std::string_view baseFolder,
                              std::string_view defaultFolder) {
    text = TrimSpaces(text);
    if (text.empty())
        return std::string(defaultFolder);
    // Tested before IsUnc, which would also match the two leading separators and take the text
    // apart.
    if (text.size() >= 4 && text.substr(0, 4) == "\\\\?\\")
        return std::string(text);

    std::string_view rest;
    SplitPath split;
    if (IsUnc(text) || HasDrive(text)) {
        split = SplitFull(text, rest);
    } else {
        std::string_view baseRest;
        // With the base "D:\Tools\App", "shots" gives "D:\Tools\App\shots" and "\shots" gives
        // "D:\shots".
        split = SplitFull(baseFolder, baseRest);
        // A text from the root of a drive stays on the executable's drive; any other relative
        // text continues from the executable's folder.
        if (!IsSeparator(text.front()))
            AddNames(baseRest, split.names);
        rest = text;
    }
    AddNames(rest, split.names);
    return Join(split);
}

std::string ParentFolder(std::string_view path) {
    std::string_view rest;
    SplitPath split = SplitFull(path, rest);
    AddNames(rest, split.names);
    if (!split.names.empty())
        split.names.pop_back();
    return Join(split);
}

}  // namespace Glimtak
