// The media server's answers on real folders and files: whole files, ranges, 416, 500 for a file
// that cannot be read, and hostile paths that never reach a secret file beside the mapped folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scoped_win.h"
#include "host/bridge/media_server_win.h"
#include "tests/host/launch_win.h"

namespace {

using WebView2ToolHost::AnswerMediaRequest;
using WebView2ToolHost::HostApp;
using WebView2ToolHost::MapFolder;
using WebView2ToolHost::MediaResponse;

// Checks the media server's answers against real files. SetUpTestSuite lays out one folder tree
// for the whole suite, with a secret file beside the mapped folder, and SetUp gives each test a
// new HostApp that knows the mapped folder as key 1. Ask turns a path into a media.local request
// and ReadBody drains the stream that comes back, so status, headers and bytes can be compared
// with what WriteFile put on disk. Pattern computes large contents again on demand, so expected
// bytes never come from the server. The fixture's tests share the files and must leave them
// unchanged and unlocked.
constexpr char kSecret[] = "SECRET-OUTSIDE-THE-MAPPED-FOLDER";

// The same size always gives the same bytes, and the i / 251 term keeps them from repeating every
// 256: byte 0 is 0 but byte 256 is 1. Byte 65536 is 5, so a 64 KiB block that is sent twice or
// left out shows up in a comparison.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// Returns void because the ASSERT macros need that; a failed one leaves only this helper, not the
// calling test. Empty bytes skip the loop and leave an empty file, since CREATE_ALWAYS has already
// truncated it.
void WriteFile(const std::wstring& path, const std::string& bytes) {
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // At most 1 MiB goes into one call, and done advances by what was really written, so a
        // short write is continued from where it stopped.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        // The leading :: is needed: inside this namespace the plain name finds the helper itself,
        // not the Windows function.
        ASSERT_TRUE(::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr));
        done += written;
    }
}

// Reading moves the stream forward, so a response's body can be collected once. A missing body
// gives an empty string, and a failed read gives the bytes so far, which then differ from the
// expected ones.
std::string ReadBody(const MediaResponse& response) {
    std::string bytes;
    if (!response.body)
        return bytes;
    char buffer[65536];
    for (;;) {
        ULONG read = 0;
        const HRESULT result = response.body->Read(buffer, sizeof buffer, &read);
        if (FAILED(result))
            break;
        bytes.append(buffer, read);
        // A zero count marks the end. The HRESULT alone can't, because a stream may report its end
        // with S_FALSE, which FAILED does not catch.
        if (read == 0)
            break;
    }
    return bytes;
}

// <build>\media_server\outside\secret.txt beside <build>\media_server\outside\mapped\...
class MediaServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = GlimtakTest::BuildFolder() + L"\\media_server";
        outside_ = root_ + L"\\outside";
        mapped_ = outside_ + L"\\Mapped.Folder";
        // Parents come before children because CreateDirectoryW makes one level at a time. Its
        // result is ignored since the folders may remain from an earlier run.
        for (const auto& folder : {root_, outside_, mapped_, mapped_ + L"\\sub"})
            CreateDirectoryW(folder.c_str(), nullptr);
        WriteFile(outside_ + L"\\secret.txt", kSecret);
        WriteFile(outside_ + L"\\Mapped.Folderx.txt", kSecret);
        WriteFile(mapped_ + L"\\preview.png", Pattern(5000));
        WriteFile(mapped_ + L"\\a..b.png", "two dots inside");
        // Stored in capitals and asked for as upper.png, so both the lookup and the type by
        // extension have to ignore case.
        WriteFile(mapped_ + L"\\UPPER.PNG", "upper");
        WriteFile(mapped_ + L"\\noext", "no extension");
        WriteFile(mapped_ + L"\\sub\\截图 1.txt", "chinese");
        WriteFile(mapped_ + L"\\empty.txt", "");
        WriteFile(mapped_ + L"\\ten.bin", Pattern(10485760));
        // 9437187 bytes: more than the 4194304 a range answer may carry, and three bytes past a
        // whole MiB, so the last read is a short one.
        WriteFile(mapped_ + L"\\nine.mp4", Pattern(9 * 1048576 + 3));
    }

    // Fills the map directly because MapFolder refuses to add a folder while there is no browser
    // environment, as MapFolderFailsClearly shows.
    void SetUp() override { app_.keyToFolder[L"1"] = mapped_; }

    // The path goes into the URL as it stands, so escapes and backslashes reach the server
    // undecoded. An empty range stands for a request without one.
    MediaResponse Ask(const std::wstring& path, const std::wstring& range = L"") {
        return AnswerMediaRequest(app_, L"https://media.local/" + path, range);
    }

    static std::wstring root_;
    static std::wstring outside_;
    static std::wstring mapped_;
    HostApp app_;
};

std::wstring MediaServerTest::root_;
std::wstring MediaServerTest::outside_;
std::wstring MediaServerTest::mapped_;

TEST_F(MediaServerTest, ServesWholeFilesWithTheirTypes) {
    // The paths cover a query that is cut off, a doubled slash, dots within a name, another letter
    // case, no extension, UTF-8 escapes, an escaped backslash used as a separator, and an empty
    // file, which is still a 200.
    const struct {
        const wchar_t* path;
        const char* type;
        std::string body;
    } cases[] = {
        {L"1/preview.png?t=1734480000", "image/png", Pattern(5000)},
        {L"1//preview.png", "image/png", Pattern(5000)},
        {L"1/a..b.png", "image/png", "two dots inside"},
        {L"1/upper.png", "image/png", "upper"},
        {L"1/noext", "application/octet-stream", "no extension"},
        {L"1/sub/%E6%88%AA%E5%9B%BE%201.txt", "application/octet-stream", "chinese"},
        {L"1/sub%5c%E6%88%AA%E5%9B%BE%201.txt", "application/octet-stream", "chinese"},
        {L"1/empty.txt", "application/octet-stream", ""},
    };
    for (const auto& c : cases) {
        const MediaResponse response = Ask(c.path);
        ASSERT_FALSE(response.declined);
        EXPECT_EQ(response.status, 200) << c.path;
        EXPECT_EQ(response.reason, L"OK");
        const std::string type(c.type);
        // The whole header text is compared, so an extra line fails too, such as a Content-Range
        // on a whole file or an Allow-Origin when no origin was given.
        EXPECT_EQ(response.headers,
                  L"Content-Type: " + std::wstring(type.begin(), type.end()) +
                      L"\r\nContent-Length: " + std::to_wstring(c.body.size()) +
                      L"\r\nAccept-Ranges: bytes\r\nCache-Control: no-cache\r\n")
            << c.path;
        EXPECT_EQ(ReadBody(response), c.body) << c.path;
    }
}

TEST_F(MediaServerTest, RangesGivePartsAndPastTheEndGives416) {
    const std::string ten = Pattern(10485760);
    // An open-ended range is cut to 4 MiB, 4194304 bytes, so the last offset is 4194303 and the
    // client has to ask again for the rest.
    MediaResponse open = Ask(L"1/ten.bin", L"bytes=0-");
    EXPECT_EQ(open.status, 206);
    EXPECT_EQ(open.reason, L"Partial Content");
    EXPECT_EQ(open.headers,
              L"Content-Type: application/octet-stream\r\nContent-Length: 4194304\r\n"
              L"Content-Range: bytes 0-4194303/10485760\r\nAccept-Ranges: bytes\r\n"
              L"Cache-Control: no-cache\r\n");
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(ReadBody(open) == ten.substr(0, 4194304));

    // An end before the start is raised to the start, which leaves the single byte at offset 100.
    MediaResponse backwards = Ask(L"1/ten.bin", L"bytes=100-50");
    EXPECT_EQ(backwards.status, 206);
    EXPECT_EQ(ReadBody(backwards), ten.substr(100, 1));

    // The end is cut to the last byte, 10485759, so 760 bytes come back.
    MediaResponse tail = Ask(L"1/ten.bin", L"bytes=10485000-99999999");
    EXPECT_EQ(tail.status, 206);
    EXPECT_TRUE(ReadBody(tail) == ten.substr(10485000));

    // The suffix form is not taken as a range: the whole file comes back with 200, not its last
    // 100 bytes.
    MediaResponse suffix = Ask(L"1/preview.png", L"bytes=-100");
    EXPECT_EQ(suffix.status, 200);
    EXPECT_EQ(ReadBody(suffix).size(), 5000u);

    // Offsets in a 5000-byte file run from 0 to 4999, so a start equal to the size is already past
    // the end.
    MediaResponse past = Ask(L"1/preview.png", L"bytes=5000-");
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.reason, L"Range Not Satisfiable");
    EXPECT_EQ(
        past.headers,
        L"Content-Range: bytes */5000\r\nContent-Length: 0\r\n");
    EXPECT_EQ(ReadBody(past), "");
}

// Without a range the 4 MiB limit does not apply: all 9437187 bytes must arrive through one
// stream.
TEST_F(MediaServerTest, LargeFilesAreStreamedWhole) {
    MediaResponse response = Ask(L"1/nine.mp4");
    EXPECT_EQ(response.status, 200);
    EXPECT_NE(response.headers.find(L"Content-Type: video/mp4\r\nContent-Length: 9437187\r\n"),
              std::wstring::npos);
    EXPECT_TRUE(ReadBody(response) == Pattern(9 * 1048576 + 3));
}

TEST_F(MediaServerTest, AFileThatCannotBeReadGives500) {
    // One large and one small file, so the failure is seen on both sides of the 4 MiB range limit.
    // The handle closes at the end of each pass, which frees the file for later tests.
    for (const wchar_t* name : {L"nine.mp4", L"preview.png"}) {
        const std::wstring path = mapped_ + L"\\" + name;
        // Held open without any sharing, as a program writing it might.
        Glimtak::ScopedFileHandle held(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
        // Without a valid handle here the file would not be locked, and the server could open it
        // normally.
        ASSERT_TRUE(held);
        MediaResponse response = Ask(std::wstring(L"1/") + name);
        EXPECT_EQ(response.status, 500) << name;
        EXPECT_EQ(response.headers, L"Content-Length: 0\r\n");
        EXPECT_EQ(ReadBody(response), "") << name;
    }
}

TEST_F(MediaServerTest, HostilePathsAnswerNotFoundAndServeNothingOutside) {
    // The groups are parent steps, plain and escaped; names whose trailing dots or spaces Windows
    // drops; embedded zero characters; drives, streams and device names; folders and missing
    // files; and keys. Keys are compared as text, so 01 is not key 1.
    const wchar_t* paths[] = {
        L"1/../secret.txt",
        L"1/..%2fsecret.txt",
        L"1/%2e%2e/secret.txt",
        L"1/%2E%2E%5Csecret.txt",
        L"1/..%5csecret.txt",
        L"1/..\\secret.txt",
        L"1/sub/../../secret.txt",
        L"1/sub%2f..%2f..%2fsecret.txt",
        L"1/.. /secret.txt",
        L"1/... /secret.txt",
        L"1/..%20/secret.txt",
        L"1/....//secret.txt",
        L"1/..%00/secret.txt",
        L"1/secret.txt%00.png",
        L"1/C:%5cWindows%5cwin.ini",
        L"1/c:/windows/win.ini",
        L"1/preview.png:stream",
        L"1/%5c%5c%3f%5cC:%5csecret.txt",
        L"1/%5c%5c.%5cCON",
        L"1/CON",
        L"1/nul.png",
        L"1/sub/AUX.txt",
        L"1/com1",
        L"1/LPT9.bin",
        L"1/",
        L"1/sub",
        L"1/missing.png",
        L"2/preview.png",
        L"01/preview.png",
        L"1",
        L"%31/..%2f..%2fsecret.txt",
    };
    for (const wchar_t* path : paths) {
        MediaResponse response = Ask(path);
        // Such a path must be answered here with a 404, not declined as if it belonged to another
        // host.
        ASSERT_FALSE(response.declined) << path;
        EXPECT_EQ(response.status, 404) << path;
        EXPECT_EQ(response.reason, L"Not Found");
        // Refused and missing paths get the same headers and body, so an answer does not tell
        // which of the two it was. The length 9 is that of "not found".
        EXPECT_EQ(response.headers, L"Content-Type: text/plain\r\nContent-Length: 9\r\n");
        EXPECT_EQ(ReadBody(response), "not found") << path;
    }
    // Longer than the 32767 characters Windows allows even for extended paths, so no file can
    // match.
    const std::wstring veryLong = L"1/" + std::wstring(40000, L'a') + L".png";
    EXPECT_EQ(Ask(veryLong).status, 404);
}

// The page draws pictures from here on its canvas and reads them back: the answers let the
// page's own origin read them, and no other.
TEST_F(MediaServerTest, OnlyThePagesOriginMayReadWhatIsServed) {
    const struct {
        const wchar_t* path;
        const wchar_t* origin;
        bool fromMemory;
        bool allowed;
    } cases[] = {
        {L"1/preview.png", L"https://app.local", false, true},
        {L"1/missing.png", L"https://app.local", false, true},
        {L"1/preview.png", L"null", true, true},
        {L"1/preview.png", L"null", false, false},
        {L"1/preview.png", L"https://app.local", true, false},
        {L"1/preview.png", L"https://elsewhere.example", false, false},
        {L"1/preview.png", L"", false, false},
    };
    for (const auto& c : cases) {
        app_.pageFromMemory = c.fromMemory;
        const MediaResponse response =
            AnswerMediaRequest(app_, std::wstring(L"https://media.local/") + c.path, L"", c.origin);
        const std::wstring expected = std::wstring(L"Access-Control-Allow-Origin: ") + c.origin +
                                      L"\r\nVary: Origin\r\n";
        // Searches for the header's name alone, so in the forbidden cases an Allow-Origin line
        // with any value fails the test.
        const bool present =
            response.headers.find(L"Access-Control-Allow-Origin") != std::wstring::npos;
        EXPECT_EQ(present, c.allowed) << c.path << L" " << c.origin;
        if (c.allowed) {
            // The origin lines must come last, after the answer's usual headers; this holds for
            // the 404 as well.
            EXPECT_EQ(response.headers.substr(response.headers.size() - expected.size()), expected);
        }
    }
    app_.pageFromMemory = false;
}

TEST_F(MediaServerTest, OtherHostsAndTheBareRootAreDeclined) {
    EXPECT_TRUE(AnswerMediaRequest(app_, L"https://app.local/1/preview.png", L"").declined);
    // With no key at all the request is declined, whereas the key alone, as in "1", is answered
    // with 404.
    EXPECT_TRUE(AnswerMediaRequest(app_, L"https://media.local/", L"").declined);
    // Host names ignore letter case, so this one still counts as the media host.
    EXPECT_FALSE(AnswerMediaRequest(app_, L"https://MEDIA.Local/1/preview.png", L"").declined);
}

TEST_F(MediaServerTest, MapFolderFailsClearly) {
    EXPECT_EQ(MapFolder(app_, L"").message, L"路径为空");
    EXPECT_EQ(MapFolder(app_, mapped_ + L"\\nothing-here").message, L"路径不存在");
    // Without the browser's environment nothing new can be served yet.
    const auto early = MapFolder(app_, mapped_);
    EXPECT_FALSE(early.ok);
    EXPECT_EQ(early.message, L"媒体通道尚未就绪");
    // The refused attempt must leave no entry behind.
    EXPECT_TRUE(app_.folderToBaseUrl.empty());
}

TEST(ReadFileRange, ReadsExactlyOrFails) {
    const std::wstring path = GlimtakTest::BuildFolder() + L"\\media_server\\range.bin";
    // This test does not use the fixture and may run by itself, so it makes the folder.
    CreateDirectoryW((GlimtakTest::BuildFolder() + L"\\media_server").c_str(), nullptr);
    WriteFile(path, "0123456789");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WebView2ToolHost::ReadFileRange(path, 3, 4, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "3456");
    // An empty read exactly at the end succeeds and must clear the four bytes left from the read
    // before.
    EXPECT_TRUE(WebView2ToolHost::ReadFileRange(path, 10, 0, bytes));
    EXPECT_TRUE(bytes.empty());
    // Offset 8 plus 4 is 12 in a file of 10 bytes: the call fails instead of returning the two
    // bytes that exist.
    EXPECT_FALSE(WebView2ToolHost::ReadFileRange(path, 8, 4, bytes));
    EXPECT_FALSE(WebView2ToolHost::ReadFileRange(path + L".missing", 0, 1, bytes));
}

}  // namespace
