// The clipboard image: format, row order, and a clipboard held open by another process.

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/clipboard_image.h"
#include "imaging/pixel_image.h"

namespace Glimtak {
namespace {

// Checks CopyImageToClipboard from both sides: with a free clipboard the stored CF_DIB is compared
// byte by byte with the source picture, and with a busy one the result, message, waiting time and
// memory use are measured. The name here links the second test to the helper process, which sets
// the event of this name once its own OpenClipboard has succeeded. Both tests work on the one
// clipboard of the session, so another program using it at the same time can change their outcome.
const wchar_t kHolderReady[] = L"GlimtakClipboardHolderReady";

TEST(Clipboard, HoldsABottomUp32BitDib) {
    PixelImage image;
    ASSERT_TRUE(image.Create(5, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* pixel = image.PixelAddress(x, y);
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = 0x77;
            pixel[3] = static_cast<std::uint8_t>(0x10 * y);
        }
    }
    // A known text goes in first, so the empty string after the copy proves that success clears
    // the buffer.
    char message[512] = "stale";
    ASSERT_TRUE(CopyImageToClipboard(image, {message, sizeof(message)})) << message;
    EXPECT_STREQ(message, "");

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(data));
    ASSERT_NE(bytes, nullptr);
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof(header));
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 5);
    EXPECT_EQ(header.biHeight, 3) << "positive height: bottom-up rows";
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(header.biSizeImage, 5u * 3 * 4);
    // GlobalSize may round the block up, so the size is a lower bound: 40 header bytes plus 3 rows
    // of 20.
    ASSERT_GE(GlobalSize(data), 40u + 60u);
    for (int row = 0; row < 3; ++row) {
        // Stored row 0 is picture row 2. A row is 5 * 4 = 20 bytes and needs no padding.
        const std::uint8_t* stored = bytes + 40 + row * 20;
        EXPECT_EQ(std::memcmp(stored, image.PixelAddress(0, 2 - row), 20), 0) << "row " << row;
    }
    GlobalUnlock(data);
    CloseClipboard();

    PixelImage empty;
    EXPECT_FALSE(CopyImageToClipboard(empty, {message, sizeof(message)}));
    EXPECT_STREQ(message, "图像无效");
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    // Committed memory counts even when it is not resident, so a leaked block shows here.
    return counters.PagefileUsage;
}

// The holder program opens the clipboard, signals the event and keeps it open for a while.
TEST(Clipboard, BusyClipboardFailsAfterRetriesAndFreesTheMemory) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring holder(self);
    // The helper must lie in the folder of the test program.
    holder = holder.substr(0, holder.find_last_of(L'\\') + 1) + L"clipboard_holder.exe";

    // The event must exist before the helper starts, because the helper opens it and does not
    // create it.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, kHolderReady);
    ASSERT_NE(ready, nullptr);
    // Held far longer than the copies retry; ended by the test once they have given up.
    std::wstring command = L"\"" + holder + L"\" 600000";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);

    PixelImage image;
    ASSERT_TRUE(image.Create(3000, 3000));  // 36 MB per attempt: a leak would show
    const SIZE_T before = PrivateBytes();
    char message[512] = "stale";
    const ULONGLONG start = GetTickCount64();
    int copies = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
        copies += CopyImageToClipboard(image, {message, sizeof(message)}) ? 1 : 0;
    const ULONGLONG elapsed = GetTickCount64() - start;
    const SIZE_T after = PrivateBytes();

    EXPECT_EQ(copies, 0);
    EXPECT_STREQ(message, "打开剪贴板失败");
    EXPECT_GE(elapsed, 3u * 150u) << "each copy retries for about 200 ms";
    // One leaked copy is 36,000,000 bytes, already above the 31,457,280 allowed here.
    EXPECT_LT(after, before + 30u * 1024 * 1024) << "clipboard memory was not freed";

    TerminateProcess(process.hProcess, 0);
    // TerminateProcess returns before the process has ended; the last copy needs it gone.
    WaitForSingleObject(process.hProcess, 20000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(ready);

    // Once the holder is gone the copy works again.
    ASSERT_TRUE(image.Create(2, 2));
    EXPECT_TRUE(CopyImageToClipboard(image, {message, sizeof(message)})) << message;
}

}  // namespace
}  // namespace Glimtak
