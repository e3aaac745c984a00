// Capture settings against the real registry key, and across processes.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/run_ui_command.h"
#include "engine/settings_store.h"
#include "engine/snap_settings.h"

namespace Glimtak {
namespace {

// The tests clear, write and read this key under HKEY_CURRENT_USER, and the engine, in this
// process and in the child processes, must use the same one, or the raw values planted here would
// not reach it.
const wchar_t kKey[] = L"Software\\Vandrel\\Framlet";

// Gives a test an empty key before and after its body. The key belongs to the user, not to the
// process, so two of these tests running at once under one user would wipe each other's values.
class SettingsRegistry : public ::testing::Test {
protected:
    // The result is ignored because a missing key is the normal case here.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

    // Type, bytes and size are passed separately so that a test can store malformed values. The
    // size is in bytes. A failed ASSERT leaves only this helper, and the calling test goes on.
    static void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ScopedRegistryKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    static void SetDword(const wchar_t* name, DWORD value) {
        SetRaw(name, REG_DWORD, &value, sizeof(value));
    }
    // Counts the terminator in the stored size: L"1" is stored as (1 + 1) * 2 = 4 bytes.
    static void SetText(const wchar_t* name, DWORD type, const std::wstring& text) {
        SetRaw(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    // Opens instead of creating, so that the check itself cannot bring the key into being.
    static bool KeyExists() {
        ScopedRegistryKey key;
        return RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
    }

    struct RawValue {
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    // Asks for the size first, then for the bytes. A missing key or value comes back with empty
    // data, which the callers' size checks catch before they look at the bytes.
    static RawValue GetRaw(const wchar_t* name) {
        RawValue value;
        ScopedRegistryKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
            return value;
        DWORD size = 0;
        if (RegQueryValueExW(key.Get(), name, nullptr, &value.type, nullptr, &size) !=
            ERROR_SUCCESS)
            return value;
        value.data.resize(size);
        RegQueryValueExW(key.Get(), name, nullptr, &value.type, value.data.data(), &size);
        return value;
    }
};

// Compares field by field, so that one run reports each field that differs. A field added to
// SnapSettings has to be added here too, or these tests will not notice it.
void ExpectSettings(const SnapSettings& actual, const SnapSettings& expected) {
    EXPECT_EQ(actual.mode, expected.mode);
    EXPECT_EQ(actual.delay, expected.delay);
    EXPECT_EQ(actual.cursor, expected.cursor);
    EXPECT_EQ(actual.format, expected.format);
    EXPECT_EQ(actual.quality, expected.quality);
    EXPECT_EQ(actual.saveDir, expected.saveDir);
    EXPECT_EQ(actual.nameTemplate, expected.nameTemplate);
    EXPECT_EQ(actual.toolStyles, expected.toolStyles);
}

// Reading must have no side effect: the key is still absent after the defaults were returned.
TEST_F(SettingsRegistry, FreshUserGetsDefaultsWithoutCreatingTheKey) {
    ExpectSettings(ReadStoredSettings(), SnapSettings{});
    EXPECT_FALSE(KeyExists());
}

// Delay, format and quality must land on the nearest bound, 0, 2 and 1, and not on their defaults
// 3, 0 and 90. For the mode the expected 2 is also the default, so that value cannot tell the two
// apart.
TEST_F(SettingsRegistry, OutOfRangeValuesAreClamped) {
    SetDword(L"CaptureMode", 7);
    // Stored as 0xFFFFFFFB. The expected 0 shows that the number is read as signed: read as
    // unsigned it would be clamped to the upper bound.
    SetDword(L"DelaySeconds", static_cast<DWORD>(-5));
    // Non-zero with a zero low byte: cutting the number down to a byte would turn it into false.
    SetDword(L"IncludeCursor", 0x100);
    SetDword(L"OutputFormat", 99);
    SetDword(L"JpegQuality", 0);
    ExpectSettings(ReadStoredSettings(),
                   SnapSettings{2, 0, true, 2, 1, "", kDefaultNameTemplate, ""});
}

// Most of these values would change a setting if they were converted: mode 1, delay 5, cursor on.
// Getting plain defaults back shows that the type is checked before the data is used.
TEST_F(SettingsRegistry, ValuesOfTheWrongTypeAreIgnored) {
    SetText(L"CaptureMode", REG_SZ, L"1");
    SetText(L"DelaySeconds", REG_EXPAND_SZ, L"5");
    const std::uint64_t wide = 1;
    SetRaw(L"IncludeCursor", REG_QWORD, &wide, sizeof(wide));
    SetDword(L"SaveDir", 4);
    // Read as wide text, these four bytes would be one character and a terminator, so only the
    // type can rule them out.
    SetRaw(L"FileNameTemplate", REG_BINARY, "ab\0\0", 4);
    ExpectSettings(ReadStoredSettings(), SnapSettings{});
}

// REG_EXPAND_SZ is accepted as text, but %TEMP% must stay as written, and so must the %H of the
// template. The numbers in the expected value are the defaults, since none were stored.
TEST_F(SettingsRegistry, StringValuesAreTakenLiterally) {
    SetText(L"SaveDir", REG_EXPAND_SZ, L"%TEMP%\\截图");
    SetText(L"FileNameTemplate", REG_SZ, L"Shot_%H");
    ExpectSettings(ReadStoredSettings(),
                   SnapSettings{2, 3, false, 0, 90, "%TEMP%\\截图", "Shot_%H", ""});
}

TEST_F(SettingsRegistry, EmptyAndUnterminatedStrings) {
    SetText(L"SaveDir", REG_SZ, L"");           // just the terminator: assigned as empty
    SetText(L"FileNameTemplate", REG_SZ, L"");  // empty template: the default comes back
    SnapSettings settings = ReadStoredSettings();
    EXPECT_EQ(settings.saveDir, "");
    EXPECT_EQ(settings.nameTemplate, kDefaultNameTemplate);

    // Six characters of two bytes make 12, so the reader has to take the end of the text from the
    // stored size.
    SetRaw(L"SaveDir", REG_SZ, L"D:\\out", 12);   // no terminator stored
    SetRaw(L"FileNameTemplate", REG_SZ, "x", 1);  // one byte: too short to hold a character
    settings = ReadStoredSettings();
    EXPECT_EQ(settings.saveDir, "D:\\out");
    EXPECT_EQ(settings.nameTemplate, kDefaultNameTemplate);

    // Five characters, 10 bytes, with the NUL in third place: what follows it is dropped.
    SetRaw(L"SaveDir", REG_SZ, L"ab\0cd", 10);  // text ends at the first NUL
    EXPECT_EQ(ReadStoredSettings().saveDir, "ab");
}

// The first command sets all the values, then the registry is changed directly, and a command
// without options must put everything back. That works only if the engine writes from the settings
// it holds in memory and writes the unchanged ones too.
TEST_F(SettingsRegistry, EverySettingsCommandRewritesEveryValue) {
    std::wstring reply(8192, L'\0');
    // The capacity passed with the buffer counts characters, not bytes.
    ASSERT_EQ(RunUiCommand(L"--ui settings --mode 1 --delay 0 --cursor 1 --format 1 --quality 55 "
                           L"--saveDir \"D:\\截图 目录\" --template \"\" --toolStyles pen=1",
                           reply.data(), 8192),
              0);
    SetDword(L"CaptureMode", 0);  // changed behind the engine's back
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"FileNameTemplate");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"ToolStyles");
    ASSERT_EQ(RunUiCommand(L"--ui settings", reply.data(), 8192), 0);

    // The values of the first command are expected, so CaptureMode is 1 again and not the 0
    // written in between.
    const struct {
        const wchar_t* name;
        DWORD number;
    } numbers[] = {{L"CaptureMode", 1},
                   {L"DelaySeconds", 0},
                   {L"IncludeCursor", 1},
                   {L"OutputFormat", 1},
                   {L"JpegQuality", 55}};
    for (const auto& n : numbers) {
        const RawValue value = GetRaw(n.name);
        ASSERT_EQ(value.type, static_cast<DWORD>(REG_DWORD)) << n.name;
        ASSERT_EQ(value.data.size(), sizeof(DWORD));
        DWORD stored = 0;
        // Copied out because a byte buffer should not be read through a DWORD pointer; the size
        // check above makes sure that four bytes are there.
        memcpy(&stored, value.data.data(), sizeof(stored));
        EXPECT_EQ(stored, n.number);
    }
    // The first command gave an empty template, so the default template is what gets stored.
    const struct {
        const wchar_t* name;
        std::wstring text;
    } texts[] = {{L"SaveDir", L"D:\\截图 目录"},
                 {L"FileNameTemplate", L"Snap_%Y%m%d_%H%M%S"},
                 {L"ToolStyles", L"pen=1"}};
    for (const auto& t : texts) {
        const RawValue value = GetRaw(t.name);
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
        // The data is the text with its terminator.
        ASSERT_EQ(value.data.size(), (t.text.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(value.data.data())), t.text);
    }
}

// Runs the engine console with the given commands; returns its stdout and exit code.
struct ProcessResult {
    // No test expects this value, so a process that could not be started fails the exit code
    // checks.
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
    bool exited = false;
};

// Starts the console with its output on a pipe, feeds it the input if there is any, collects the
// output until the pipe closes and only then waits for the exit. With empty input the child gets
// the test's own standard input. A failed pipe or start returns the default result.
ProcessResult RunEngineConsole(const std::wstring& arguments, const std::string& input = "") {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring console(self);
    // Keeps the folder with its separator, C:\\out\\tests.exe becoming C:\\out\\, so the console
    // has to lie beside the test program.
    console.resize(console.find_last_of(L"\\/") + 1);
    console += L"glimtak-engine.exe";

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    ScopedKernelHandle readEnd;
    ScopedKernelHandle writeEnd;
    ProcessResult result;
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inherit, 0))
        return result;
    readEnd.Reset(readRaw);
    writeEnd.Reset(writeRaw);
    // Both ends were created inheritable; the child needs only the write end.
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    ScopedKernelHandle inputRead;
    ScopedKernelHandle inputWrite;
    if (!input.empty()) {
        HANDLE inRead = nullptr;
        HANDLE inWrite = nullptr;
        if (!CreatePipe(&inRead, &inWrite, &inherit, 0))
            return result;
        inputRead.Reset(inRead);
        inputWrite.Reset(inWrite);
        // If the child inherited this end, it would hold its own input open and would not see the
        // end of it.
        SetHandleInformation(inputWrite.Get(), HANDLE_FLAG_INHERIT, 0);
        startup.hStdInput = inputRead.Get();
    }
    // The quoted program path becomes argument 0, which the console skips. The string must be
    // writable, because CreateProcessW may change it in place.
    std::wstring commandLine = L"\"" + console + L"\" " + arguments;
    // Wine under load now and then refuses a process start it takes a moment later.
    PROCESS_INFORMATION info{};
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = CreateProcessW(console.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &startup, &info) != FALSE;
        if (!started)
            Sleep(200);
    }
    if (!started)
        return result;
    const ScopedKernelHandle process(info.hProcess);
    const ScopedKernelHandle thread(info.hThread);
    writeEnd.Reset();  // so the read ends when the child exits
    std::thread writer;
    if (!input.empty()) {
        // With the test's copy closed, a child that exits early makes the write fail instead of
        // leaving it blocked on a full pipe.
        inputRead.Reset();
        // A pipe buffer takes far less than the longest input: write from a thread of its own.
        writer = std::thread([&inputWrite, &input] {
            DWORD put = 0;
            for (std::size_t at = 0; at < input.size(); at += put) {
                if (!WriteFile(inputWrite.Get(), input.data() + at,
                               static_cast<DWORD>(input.size() - at), &put, nullptr))
                    break;
            }
            // Closing the write end is what ends the child's input; with --stdin the console runs
            // nothing before that.
            inputWrite.Reset();
        });
    }
    // Read before waiting for the exit: a child whose output fills the pipe would block on it, and
    // the wait would not end.
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(readEnd.Get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
        result.output.append(chunk, got);
    }
    // The thread uses locals of this function by reference, so it must be done before they go.
    if (writer.joinable())
        writer.join();
    // A process that never ends keeps its output open, so a hang stops at the read above and the
    // test's own time-out reports it.
    result.exited = WaitForSingleObject(process.Get(), 60000) == WAIT_OBJECT_0;
    // After a time-out this yields the code of a running process, so the exited field has to be
    // checked to tell a real exit.
    GetExitCodeProcess(process.Get(), &result.exitCode);
    return result;
}

TEST_F(SettingsRegistry, ASecondProcessSeesWhatTheFirstStored) {
    const ProcessResult first =
        RunEngineConsole(L"\"--ui settings --mode 0 --delay 5 --template \\\"截图_%H\\\"\"");
    ASSERT_EQ(first.exitCode, 0u) << first.output;
    // Two commands in one process: the exit code 2 comes from the last one, although the first
    // succeeds.
    const ProcessResult second = RunEngineConsole(L"\"--ui state\" \"--ui INIT\"");
    EXPECT_EQ(second.exitCode, 2u);
    // Mode, delay and template come from the first process; the rest are defaults.
    const std::string settings =
        "\"settings\":{\"mode\":0,\"delay\":5,\"cursor\":false,\"format\":0,\"quality\":90,"
        "\"saveDir\":\"\",\"template\":\"截图_%H\",";
    EXPECT_NE(second.output.find(settings), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("\n{\"ok\":false,\"message\":\"未知命令\"}\n"), std::string::npos)
        << second.output;
}

// The page's per-tool styles outlive the process that stored them; a refused text leaves the
// stored one as it was for the next process too.
TEST_F(SettingsRegistry, ToolStylesComeBackInTheNextProcess) {
    // Quoted twice: once for the console's own command line, once for the command text.
    const std::wstring styles = LR"({\\\"rect\\\":[16711680,4],\\\"text\\\":[255,24]})";
    // Each level removes one layer: three backslashes and a quote reach the console as a backslash
    // and a quote, and the command's own splitting leaves the bare quote.
    const ProcessResult first =
        RunEngineConsole(L"\"--ui settings --toolStyles \\\"" + styles + L"\\\"\"");
    ASSERT_EQ(first.exitCode, 0u) << first.output;
    const std::string member = R"("toolStyles":"{\"rect\":[16711680,4],\"text\":[255,24]}")";
    EXPECT_NE(first.output.find(member), std::string::npos) << first.output;

    const ProcessResult refused =
        RunEngineConsole(L"\"--ui settings --toolStyles " + std::wstring(4097, L'x') + L"\"");
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_NE(refused.output.find("工具样式过长"), std::string::npos) << refused.output;

    const ProcessResult second = RunEngineConsole(L"\"--ui state\"");
    ASSERT_EQ(second.exitCode, 0u) << second.output;
    EXPECT_NE(second.output.find(member), std::string::npos) << second.output;
    // Read from the registry by the test process itself, so this is the bare text without the JSON
    // escaping of the replies.
    EXPECT_EQ(ReadStoredSettings().toolStyles, R"({"rect":[16711680,4],"text":[255,24]})");
}

// Command texts read from standard input, one per line, as many as a command line cannot carry:
// each gets its reply line; empty lines are skipped; a NUL inside a line is refused whole.
TEST_F(SettingsRegistry, TheConsoleRunsTextsFromStandardInput) {
    std::string input = "--ui settings --delay 7\r\n\n";
    // The length is given because the text holds a NUL: 23 characters before it, the NUL and 12
    // after it make 36. Without it the string would end at the NUL.
    input += std::string("--ui settings --delay 9\0 --saveDir x", 36) + "\n";
    for (int i = 0; i < 2000; ++i)
        input += "--ui state\n";
    // No line end here: the last line must run without one.
    input += "--ui INIT";
    const ProcessResult run = RunEngineConsole(L"--stdin", input);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 2u);
    std::size_t lines = 0;
    for (const char c : run.output)
        lines += c == '\n';
    // One reply for the delay, one for the refused line, 2000 for the states and one for the
    // unknown command; the empty line gives none.
    EXPECT_EQ(lines, 2003u);
    // The refusal must be the second reply, so it starts right after the first line end.
    EXPECT_EQ(run.output.find("{\"ok\":false,\"message\":\"命令含有空字符\"}\n"),
              run.output.find('\n') + 1);
    EXPECT_NE(run.output.rfind("\"delay\":7,"), std::string::npos)
        << "the refused line changed nothing";
    EXPECT_EQ(run.output.find("\"delay\":9"), std::string::npos);
    const std::string unknown = "{\"ok\":false,\"message\":\"未知命令\"}\n";
    // Keeps the subtraction below from wrapping around on short output.
    ASSERT_GT(run.output.size(), unknown.size());
    EXPECT_EQ(run.output.substr(run.output.size() - unknown.size()), unknown);
}

// A process that ends without the "shutdown" command stops its companion thread on the way out;
// an earlier teardown order let it walk freed memory there and hang.
TEST_F(SettingsRegistry, TheEngineProcessExitsWithoutShutdown) {
    // Covers a success, a refused setting and a run of several commands whose last one decides the
    // exit code.
    const struct {
        std::wstring arguments;
        DWORD exitCode;
    } cases[] = {
        {L"\"--ui state\"", 0},
        {L"\"--ui settings --template " + std::wstring(2000, L'T') + L"\"", 2},
        {L"\"--ui state\" \"--ui clear\" \"--ui copy\"", 3},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunEngineConsole(c.arguments);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // Searching backwards from position 0 can match only there, so this tests how the output
        // starts.
        EXPECT_EQ(run.output.rfind("{\"ok\":", 0), 0u) << run.output;
    }
}

}  // namespace
}  // namespace Glimtak
