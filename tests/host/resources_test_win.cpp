// What Glimtak.exe carries: the manifest, both icons, the page icon file and the page.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "common/scoped_win.h"
#include "host/page_modules.h"
#include "tests/host/launch_win.h"

namespace {

// Maps the built Glimtak.exe as a data file and checks the resources inside it without running the
// program. SetUp opens the module, the tests read raw bytes through ResourceBytes or load icons
// from it, and the scoped owner frees it afterwards. The byte views point into the mapped module,
// so they are valid only while module_ holds it.
struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static bool IsValid(HMODULE module) { return module != nullptr; }
    static void Close(HMODULE module) { FreeLibrary(module); }
};
using ScopedModule = Glimtak::ScopedHandle<HMODULE, ModuleTraits>;

// A missing resource gives an empty view, so a test can check for absence with empty(). Nothing is
// copied, and LoadResource's handle needs no release.
std::string_view ResourceBytes(HMODULE module, const wchar_t* type, int id) {
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (resource == nullptr)
        return {};
    const HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    return data == nullptr
               ? std::string_view()
               : std::string_view(static_cast<const char*>(data), SizeofResource(module, resource));
}

class GlimtakResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The data-file flags map the program without running its code or loading its imports.
        module_.Reset(LoadLibraryExW((GlimtakTest::BuildFolder() + L"\\Glimtak.exe").c_str(),
                                     nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        ASSERT_TRUE(module_.IsValid());
    }
    ScopedModule module_;
};

TEST_F(GlimtakResources, ManifestAsksForWhatTheProgramNeeds) {
    const std::string_view manifest = ResourceBytes(module_.Get(), RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty());
    // The long-path element is matched in two pieces, so attributes may stand between its name and
    // its value.
    for (const char* part : {"level=\"asInvoker\"", ">PerMonitorV2,PerMonitor<", ">true/pm<",
                             "<longPathAware", ">true</longPathAware>", ">UTF-8</activeCodePage>"})
        EXPECT_NE(manifest.find(part), std::string_view::npos) << part;
}

TEST_F(GlimtakResources, WindowAndTrayIconsLoadAtTheirSizes) {
    for (const int id : {1, 101}) {
        for (const int size : {16, 20, 24, 32, 48}) {
            const Glimtak::ScopedIcon icon(static_cast<HICON>(
                LoadImageW(module_.Get(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
            ASSERT_TRUE(icon.IsValid()) << id << " at " << size;
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
            BITMAP bitmap{};
            GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
            EXPECT_EQ(bitmap.bmWidth, size) << id;
            // GetIconInfo hands over copies of both bitmaps; destroying the icon does not free
            // them.
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
    }
}

TEST_F(GlimtakResources, PageIconIsAnIcoFileWithFourPngImages) {
    const std::string_view ico = ResourceBytes(module_.Get(), RT_RCDATA, 2);
    // A 6-byte header and four 16-byte entries make 70 bytes, which keeps the fixed reads below in
    // range.
    ASSERT_GE(ico.size(), 6u + 4 * 16);
    // Little-endian: bytes 04 00 give 4. The unsigned casts keep bytes from 0x80 up from turning
    // negative.
    const auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(ico[at]) |
                                     static_cast<unsigned char>(ico[at + 1]) << 8);
    };
    const auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    EXPECT_EQ(word(0), 0u);
    EXPECT_EQ(word(2), 1u);  // icon
    ASSERT_EQ(word(4), 4u);
    for (std::size_t entry = 0; entry < 4; ++entry) {
        // Entry 2 starts at 6 + 32 = 38, with its length at 46 and its offset at 50.
        const std::size_t at = 6 + entry * 16;
        const unsigned bytes = dword(at + 8);
        const unsigned offset = dword(at + 12);
        // Must come before substr, which throws when the offset lies past the end.
        ASSERT_LE(static_cast<std::size_t>(offset) + bytes, ico.size());
        EXPECT_EQ(ico.substr(offset, 8), std::string_view("\x89PNG\r\n\x1a\n", 8)) << entry;
    }
}

TEST_F(GlimtakResources, PageIsUtf8WithItsTitleCliNameAndIconPlaceholder) {
    const std::string_view page = ResourceBytes(module_.Get(), RT_RCDATA, 100);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(page.find("<title>Glimtak · 截图</title>"), std::string_view::npos);
    EXPECT_NE(page.find("name=\"tool-cli\" content=\"Glimtak.exe\""), std::string_view::npos);
    EXPECT_NE(page.find("{{APP_ICON}}"), std::string_view::npos);
}

// The page names its modules by file name; each must be embedded under the id the host serves it
// by, or the page starts without it.
TEST_F(GlimtakResources, EveryModuleThePageLoadsIsEmbeddedUnderItsId) {
    const std::string_view page = ResourceBytes(module_.Get(), RT_RCDATA, 100);
    std::size_t named = 0;
    for (std::size_t at = 0; (at = page.find("<script src=\"", at)) != std::string_view::npos;) {
        // Steps over the 13 characters of the search text to the file name, which also moves the
        // next search forward.
        at += 13;
        const std::string_view name = page.substr(at, page.find('"', at) - at);
        // The page's own script is not in the module table, so it is neither looked up nor
        // counted.
        if (name == "app.js")
            continue;
        ++named;
        bool listed = false;
        for (const WebView2ToolHost::PageModule& module : WebView2ToolHost::kPageModules)
            listed = listed || module.name == name;
        EXPECT_TRUE(listed) << name;
    }
    // The loop finds scripts the table lacks; the count finds table entries the page does not
    // name.
    EXPECT_EQ(named, std::size(WebView2ToolHost::kPageModules));
    for (const WebView2ToolHost::PageModule& module : WebView2ToolHost::kPageModules) {
        const std::string_view script =
            ResourceBytes(module_.Get(), RT_RCDATA, static_cast<int>(module.resourceId));
        // An absent resource is an empty view, so this one check covers a missing module too.
        EXPECT_NE(script.find("window.glimtakPage"), std::string_view::npos) << module.name;
    }
}

}  // namespace
