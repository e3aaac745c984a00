/*
 * Creates missing folders with std::filesystem after testing the path against a root kept in a
 * function-local static string. While that string is empty each path passes; ConfineFolderCreation
 * fills it, and CreateDirectoryChain consults it through InsideRoot before touching the disk, so a
 * root only affects calls made after it.
 */
#include "imaging/directory_chain.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace Glimtak {
namespace {

std::string& CreationRoot() {
    static std::string root;
    return root;
}

// Compared lexically after making the path absolute, so ".." cannot climb out of the root.
bool InsideRoot(const char* utf8Path) {
    const std::string& root = CreationRoot();
    if (root.empty())
        return true;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(utf8Path, error);
    if (error)
        return false;
    const std::string normal = absolute.lexically_normal().string();
    // The added slash stops sibling matches: root /tmp/out admits /tmp/out/a but not /tmp/outer.
    return normal == root || normal.rfind(root + "/", 0) == 0;
}

}  // namespace

void ConfineFolderCreation(const char* root) {
    std::string normal = std::filesystem::path(root).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    CreationRoot() = normal;
}

bool CreateDirectoryChain(const char* utf8Path) {
    if (utf8Path == nullptr || *utf8Path == 0 || !InsideRoot(utf8Path))
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(utf8Path, ignored);
    // The answer comes from this test because create_directories also returns false when the
    // folder was already there.
    return std::filesystem::exists(utf8Path, ignored);
}

}  // namespace Glimtak
