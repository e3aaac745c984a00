// Glimtak.exe started with command lines that do or do not select the help mode, with its
// standard output redirected to a file or a pipe.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/host/launch_win.h"

namespace {

using GlimtakTest::Child;

// The manual as it must arrive in a redirected output: UTF-8, CR LF, no byte-order mark.
const std::string kManualBytes =
    "Glimtak · 截图\r\n"
    "全屏/窗口/区域截图，放大镜取色，标注（箭头/方框/文字/马赛克），PNG/JPEG/BMP 输出。\r\n"
    "\r\n"
    "用法\r\n"
    "  Glimtak.exe                           打开图形界面（托盘常驻）\r\n"
    "  Glimtak.exe --help                    显示本手册（/? /help -h 等效）\r\n"
    "\r\n"
    "说明\r\n"
    "  纯界面工具：全局热键起截，截完直接进标注；保存目录在设置里选。\r\n";

// One row of the command-line table. The arguments are a single string, so a row can hold several
// words (-x -h) or quotes that must not count as part of the word ("-h").
struct HelpCase {
    const wchar_t* arguments;
    DWORD exitCode;
    bool printsManual;
};

// One copy of the program is prepared for the whole suite and its path kept in exe_; the window
// case prepares another copy for itself.
class HelpMode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { exe_ = GlimtakTest::PrepareToolCopy(L"HelpMode", false); }

    // Runs the copy with its output in a file; returns the exit code and the file's bytes.
    static std::pair<DWORD, std::string> RunWithFileOutput(const std::wstring& arguments) {
        // Each table row reuses this path, so the runs must follow one another; two at once would
        // mix their bytes.
        const std::wstring outputPath = GlimtakTest::BuildFolder() + L"\\host_runs\\help_out.txt";
        // Stays in place when the child does not exit in time. It equals neither 0 nor 2, so the
        // caller's comparison of exit codes fails as well.
        DWORD code = 0xFFFFFFFF;
        {
            // Declared in an inner scope so that output and child are gone before the file is read
            // back below.
            auto output = GlimtakTest::CreateOutputFile(outputPath);
            EXPECT_TRUE(output.IsValid());
            Child child = GlimtakTest::Launch(exe_, arguments, output.Get());
            EXPECT_TRUE(child.process.IsValid());
            const auto exit = GlimtakTest::WaitForExit(child, 30000);
            EXPECT_TRUE(exit.has_value()) << "still running";
            if (exit)
                code = *exit;
            // The checks above are EXPECTs, which do not return, so this also runs after a
            // timeout.
            GlimtakTest::EndChild(child);
        }
        return {code, GlimtakTest::ReadWholeFile(outputPath)};
    }

    static std::wstring exe_;
};
std::wstring HelpMode::exe_;

TEST_F(HelpMode, SwitchesPrintTheManualAndOtherWordsExitWithTwoSilently) {
    // The first word selects the help mode and any word may then be the switch: -x -h prints the
    // manual, while -x h exits with 2 because h has no dash or slash before it.
    const HelpCase cases[] = {
        {L"-h", 0, true},    {L"--help", 0, true}, {L"/?", 0, true},     {L"/HELP", 0, true},
        {L"-?", 0, true},    {L"--H", 0, true},    {L"-x -h", 0, true},  {L"/foo --help", 0, true},
        {L"-", 2, false},    {L"//", 2, false},    {L"-hh", 2, false},   {L"-helpme", 2, false},
        {L"/foo", 2, false}, {L"-x h", 2, false},  {L"\"-h\"", 0, true},
    };
    for (const HelpCase& c : cases) {
        const auto [code, output] = RunWithFileOutput(c.arguments);
        EXPECT_EQ(code, c.exitCode) << "arguments: " << testing::PrintToString(c.arguments);
        EXPECT_EQ(output, c.printsManual ? kManualBytes : std::string())
            << "arguments: " << testing::PrintToString(c.arguments);
    }
}

TEST_F(HelpMode, ManualReachesAPipeAsUtf8) {
    // TRUE makes both pipe ends inheritable, which the child needs for the end it writes to.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    Glimtak::ScopedFileHandle reader(readEnd);
    Glimtak::ScopedFileHandle writer(writeEnd);
    // The read end stays with this process; without this the child could inherit it too.
    SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);

    Child child = GlimtakTest::Launch(exe_, L"/?", writer.Get());
    ASSERT_TRUE(child.process.IsValid());
    writer.Reset();  // the child's copy is the only writer left: reads end when it exits
    std::string output;
    char buffer[1024];
    DWORD read = 0;
    // Reading comes before the wait for exit: a child blocked on a full pipe would never finish.
    // ReadFile fails once the last write handle is closed, and that ends the loop.
    while (ReadFile(reader.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        output.append(buffer, read);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 30000), std::optional<DWORD>(0));
    EXPECT_EQ(output, kManualBytes);
}

TEST_F(HelpMode, GuiFirstStartsTheWindowProgramEvenWithASwitchAfterIt) {
    const std::wstring exe = GlimtakTest::PrepareToolCopy(L"HelpGui", false);
    const std::wstring outputPath = GlimtakTest::BuildFolder() + L"\\host_runs\\gui_out.txt";
    auto output = GlimtakTest::CreateOutputFile(outputPath);
    Child child = GlimtakTest::Launch(exe, L"--GUI -h", output.Get());
    ASSERT_TRUE(child.process.IsValid());
    // No browser runtime beside this copy: the window comes up and reports that.
    EXPECT_NE(GlimtakTest::WaitForWindow(child.id, L"Orvane.WebView2ToolHost.HelpGui", 20000),
              nullptr);
    // #32770 is the system's class for dialogs, message boxes included.
    const HWND box = GlimtakTest::WaitForTitledWindow(child.id, L"#32770", 20000);
    ASSERT_NE(box, nullptr);
    // Stands for a press of OK. The box is modal, so the program cannot exit before it is
    // dismissed.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
    GlimtakTest::EndChild(child);
    output.Reset();
    // An empty file shows that -h after --GUI printed nothing.
    EXPECT_EQ(GlimtakTest::ReadWholeFile(outputPath), "");
}

TEST_F(HelpMode, WithoutAnyOutputTheManualIsShownInAMessageBox) {
    Child child = GlimtakTest::LaunchDetached(exe_, L"/?");
    ASSERT_TRUE(child.process.IsValid());
    const HWND box = GlimtakTest::WaitForTitledWindow(child.id, L"#32770", 20000);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(GlimtakTest::WindowText(box), L"命令行帮助");
    const auto texts = GlimtakTest::StaticTexts(box);
    // The manual must sit in exactly one static control, which also makes front() below valid.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts.front().starts_with(L"Glimtak · 截图\r\n")) << "CR LF line ends";
    EXPECT_NE(texts.front().find(L"  Glimtak.exe --help                    显示本手册"),
              std::wstring::npos);
    // The process waits in the box, so without this the exit wait would time out.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
}

}  // namespace
