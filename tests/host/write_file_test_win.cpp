// WriteFileIfChanged on real files: equal bytes leave the file untouched (time and all), other
// bytes replace it whole, longer or shorter, also past the 64 KiB read chunk.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/scoped_win.h"
#include "host/page_assembly_win.h"
#include "tests/host/launch_win.h"
#include "tests/support/files_and_input_win.h"

namespace {

using Glimtak::Testing::LastWriteTime;
using Glimtak::Testing::SameFileTime;
using Glimtak::Testing::SetOldWriteTime;

using WebView2ToolHost::WriteFileIfChanged;

// Builds byte strings of chosen sizes and checks what WriteFileIfChanged does to a path that
// already holds the same bytes, other bytes or a folder. The fixture gives each test its own path,
// named after the test and cleared before and after it. Both content tests write once, set the
// file's time back, write again and compare times, so the time shows whether the second call
// wrote.
std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
}

class WriteFileIfChangedTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = GlimtakTest::BuildFolder() + L"\\write_file_if_changed";
        CreateDirectoryW(folder_.c_str(), nullptr);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path_ = folder_ + L"\\" + std::wstring(name.begin(), name.end()) + L".bin";
        DeleteFileW(path_.c_str());
    }
    void TearDown() override { DeleteFileW(path_.c_str()); }

    std::wstring folder_;
    std::wstring path_;
};

TEST_F(WriteFileIfChangedTest, EqualBytesLeaveTheFileUntouched) {
    // 65536 bytes fill one read chunk exactly, 200001 take three chunks and 3393 bytes more, and 0
    // covers a file that exists but is empty.
    for (const size_t size : {size_t{0}, size_t{5}, size_t{65536}, size_t{200001}}) {
        const std::string bytes = Pattern(size, 'a');
        WriteFileIfChanged(path_, bytes);
        ASSERT_EQ(GlimtakTest::ReadWholeFile(path_), bytes) << size;
        // Without an old time, a second write within the clock's resolution could leave an equal
        // time and go unnoticed.
        ASSERT_TRUE(SetOldWriteTime(path_));
        const FILETIME before = LastWriteTime(path_);
        WriteFileIfChanged(path_, bytes);
        EXPECT_TRUE(SameFileTime(LastWriteTime(path_), before))
            << size << " bytes were written again";
        DeleteFileW(path_.c_str());
    }
}

TEST_F(WriteFileIfChangedTest, DifferentBytesReplaceTheWholeFile) {
    const struct {
        size_t oldSize;
        size_t newSize;
    } cases[] = {{200001, 200001}, {200001, 10}, {10, 200001}, {65536, 65537}};
    // Seeds 'a' and 'b' make the bytes differ at every shared position, so equal sizes must not
    // pass as equal content; 200001 to 10 fails if the old tail survives.
    for (const auto& c : cases) {
        WriteFileIfChanged(path_, Pattern(c.oldSize, 'a'));
        ASSERT_TRUE(SetOldWriteTime(path_));
        const FILETIME before = LastWriteTime(path_);
        const std::string replacement = Pattern(c.newSize, 'b');
        WriteFileIfChanged(path_, replacement);
        EXPECT_EQ(GlimtakTest::ReadWholeFile(path_), replacement) << c.oldSize << "->" << c.newSize;
        EXPECT_FALSE(SameFileTime(LastWriteTime(path_), before));
        DeleteFileW(path_.c_str());
    }
}

TEST_F(WriteFileIfChangedTest, AFolderInThePathIsLeftAloneWithoutCrashing) {
    CreateDirectoryW(path_.c_str(), nullptr);
    WriteFileIfChanged(path_, "bytes");
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // TearDown's DeleteFileW cannot remove a folder, so the test does it here.
    RemoveDirectoryW(path_.c_str());
}

}  // namespace
