// The save folder text read into the one folder that saves, the output folder and the page use.

#include "engine/save_folder.h"

#include <gtest/gtest.h>

namespace Glimtak {
namespace {

constexpr char kExeFolder[] = "Z:\\apps\\Glimtak";
constexpr char kDefault[] = "Z:\\apps\\Glimtak\\Snapshots";

TEST(ResolveSaveFolder, Table) {
    const struct {
        const char* text;
        const char* folder;
    } cases[] = {
        {"", kDefault},
        {"   ", kDefault},
        {"D:\\shots", "D:\\shots"},
        {"  D:\\shots  ", "D:\\shots"},
        // The system drops trailing spaces and dots of each name; the folder made and the
        // folder written to must be the same.
        {"D:\\shots ", "D:\\shots"},
        {"D:\\shots.", "D:\\shots"},
        {"D:\\a. .\\b ..\\c", "D:\\a\\b\\c"},
        {"D:\\. \\shots", "D:\\shots"},
        {"D:/a//b\\\\c/", "D:\\a\\b\\c"},
        {"D:\\a\\.\\b\\..\\c", "D:\\a\\c"},
        {"D:\\..\\..\\a", "D:\\a"},
        {"D:\\", "D:\\"},
        {"D:", "D:\\"},
        {"D:rel", "D:\\rel"},
        // Spaces around the whole text are no one's intent; a name's leading spaces are kept.
        {" 截图 \\ 文件夹. ", "Z:\\apps\\Glimtak\\截图\\ 文件夹"},
        // Relative folders sit beside the executable, whatever the working folder.
        {"relative\\dir", "Z:\\apps\\Glimtak\\relative\\dir"},
        {"relative\\dir ", "Z:\\apps\\Glimtak\\relative\\dir"},
        {".\\shots", "Z:\\apps\\Glimtak\\shots"},
        {"..\\shots", "Z:\\apps\\shots"},
        {"\\shots", "Z:\\shots"},
        {"\\\\server\\share\\shots. ", "\\\\server\\share\\shots"},
        {"//server/share/a/../b", "\\\\server\\share\\b"},
        {"\\\\server\\share\\..\\..\\x", "\\\\server\\share\\x"},
        {"\\\\?\\D:\\literal. ", "\\\\?\\D:\\literal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ResolveSaveFolder(c.text, kExeFolder, kDefault), c.folder);
    }
}

TEST(ParentFolder, Table) {
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"D:\\shots\\picture.png", "D:\\shots"},
        {"D:\\picture.png", "D:\\"},
        {"D:\\", "D:\\"},
        {"\\\\server\\share\\a.png", "\\\\server\\share\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ParentFolder(c.path), c.parent);
    }
}

}  // namespace
}  // namespace Glimtak
