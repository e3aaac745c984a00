// The common item dialogs under real keyboard input: a helper thread waits for the dialog, types
// a path and presses Enter (or Escape) through the display's test extension, while the dialog
// runs modally on the test's own thread, as it does on the host's user-interface thread.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/scoped_win.h"
#include "host/bridge/file_pickers_win.h"
#include "tests/host/launch_win.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/test_window_win.h"

namespace {

using namespace WebView2ToolHost;
using Glimtak::Testing::Xdotool;

constexpr wchar_t kDialogClass[] = L"#32770";

void Touch(const std::wstring& path) {
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Text for xdotool's command line: the whole argument in double quotes.
std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

struct DialogSeen {
    HWND dialog = nullptr;
    HWND owner = nullptr;
    std::wstring fileNameShown;
};

// Finds the dialog by its title, gives it the keyboard, then runs the keys.
class DialogDriver {
public:
    DialogDriver(std::wstring title, std::wstring typed, std::wstring finalKey)
        : title_(std::move(title)), typed_(std::move(typed)), finalKey_(std::move(finalKey)),
          thread_([this] { Run(); }) {}
    ~DialogDriver() { Join(); }

    // What the driver saw; waits for it to finish first.
    DialogSeen Join() {
        done_.store(true);
        if (thread_.joinable())
            thread_.join();
        return seen_;
    }

private:
    void Run() {
        HWND dialog = nullptr;
        for (int i = 0; i < 600 && dialog == nullptr; ++i) {
            dialog = FindWindowW(kDialogClass, title_.c_str());
            if (dialog == nullptr || !IsWindowVisible(dialog)) {
                dialog = nullptr;
                Sleep(50);
            }
        }
        if (dialog == nullptr)
            return;
        seen_.dialog = dialog;
        seen_.owner = GetWindow(dialog, GW_OWNER);
        Sleep(300);  // the dialog fills its lists before it takes keys
        HWND edit = FindFileNameEdit(dialog);
        if (edit != nullptr) {
            wchar_t text[512] = {};
            GetWindowTextW(edit, text, 512);
            seen_.fileNameShown = text;
        }
        SetForegroundWindow(dialog);
        // One xdotool run, so that the input arrives in this order: a click into the file name
        // box gives it the keyboard.
        std::wstring keys = L"search --sync --name " + Quoted(L"^" + title_ + L"$") +
                            L" windowfocus --sync";
        RECT box{};
        if (edit != nullptr && GetWindowRect(edit, &box))
            keys += L" mousemove " + std::to_wstring((box.left + box.right) / 2) + L" " +
                    std::to_wstring((box.top + box.bottom) / 2) + L" click 1";
        if (!typed_.empty())
            keys += L" key End shift+Home Delete type --args 1 --delay 15 " + Quoted(typed_);
        Xdotool(keys + L" sleep 0.3 key " + finalKey_);
        // Windows that did not take the keys (a message box about a bad name among them) are
        // closed, so that the test fails instead of waiting for ever.
        for (int i = 0; i < 200 && !done_.load(); ++i)
            Sleep(50);
        for (int i = 0; i < 20 && !done_.load(); ++i) {
            EnumThreadWindows(
                dialogThread_,
                [](HWND window, LPARAM) -> BOOL {
                    wchar_t name[16] = {};
                    GetClassNameW(window, name, 16);
                    if (IsWindowVisible(window) && std::wstring(name) == kDialogClass)
                        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                    return TRUE;
                },
                0);
            Sleep(500);
        }
    }

    static HWND FindFileNameEdit(HWND dialog) {
        // The file name box is the first edit control (inside a combo box on some systems).
        HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        if (edit != nullptr)
            return edit;
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (HWND inner = FindWindowExW(child, nullptr, L"Edit", nullptr))
                return inner;
        }
        return nullptr;
    }

    std::wstring title_;
    std::wstring typed_;
    std::wstring finalKey_;
    DialogSeen seen_;
    DWORD dialogThread_ = GetCurrentThreadId();
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class FilePickers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The dialog refuses a colon in a typed name, so paths are typed without their drive:
        // the folder lives on C:, where the dialog starts (the current folder or the desktop).
        folder_ = L"C:\\glimtak_file_pickers";
        CreateDirectoryW(folder_.c_str(), nullptr);
        CreateDirectoryW((folder_ + L"\\chosen folder").c_str(), nullptr);
        Touch(folder_ + L"\\one.png");
        Touch(folder_ + L"\\two.png");
        SetCurrentDirectoryW(folder_.c_str());
    }
    static std::wstring Typed(const std::wstring& name) {
        return L"\\glimtak_file_pickers\\" + name;
    }

    void SetUp() override {
        owner_ = std::make_unique<Glimtak::Testing::TestWindow>(RECT{50, 50, 350, 250}, false);
    }

    PickResult Pick(PickMode mode, const std::wstring& title, const std::wstring& typed,
                    const std::wstring& finalKey, DialogSeen& seen,
                    const std::wstring& defaultName = L"", const std::wstring& filter = L"图片|*.png") {
        DialogDriver driver(title, typed, finalKey);
        PickResult result = ShowFileDialog(owner_->Get(), mode, filter, title, defaultName);
        seen = driver.Join();
        return result;
    }

    static std::wstring folder_;
    Glimtak::OleSession ole_;
    std::unique_ptr<Glimtak::Testing::TestWindow> owner_;
};

std::wstring FilePickers::folder_;

TEST_F(FilePickers, OpenTakesTheTypedPath) {
    DialogSeen seen;
    const PickResult result =
        Pick(PickMode::Open, L"Glimtak pick open", Typed(L"one.png"), L"Return", seen);
    EXPECT_EQ(seen.owner, owner_->Get()) << "the dialog is not modal to the owner";
    EXPECT_FALSE(result.canceled);
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_EQ(result.paths[0], folder_ + L"\\one.png");
}

TEST_F(FilePickers, EscapeCancels) {
    DialogSeen seen;
    const PickResult result = Pick(PickMode::Open, L"Glimtak pick escape", L"", L"Escape", seen);
    EXPECT_NE(seen.dialog, nullptr);
    EXPECT_TRUE(result.canceled);
    EXPECT_TRUE(result.paths.empty());
}

// Only the catch-all file type: Wine's save dialog appends the selected type's extension even
// without a default extension, which Windows does not.
TEST_F(FilePickers, SaveIsPrefilledAndReturnsTheNameAsTyped) {
    DialogSeen seen;
    const PickResult result = Pick(PickMode::Save, L"Glimtak pick save",
                                   Typed(L"saved name without extension"), L"Return", seen,
                                   L"prefilled.png", L"");
    EXPECT_EQ(seen.fileNameShown, L"prefilled.png");
    EXPECT_FALSE(result.canceled);
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_EQ(result.paths[0], folder_ + L"\\saved name without extension");
}

TEST_F(FilePickers, FolderModeReturnsTheFolder) {
    DialogSeen seen;
    const std::wstring target = folder_ + L"\\chosen folder";
    const PickResult result =
        Pick(PickMode::Folder, L"Glimtak pick folder", Typed(L"chosen folder"), L"Return", seen);
    EXPECT_FALSE(result.canceled);
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_EQ(result.paths[0], target);
}

TEST_F(FilePickers, MultiReturnsEveryChosenFile) {
    DialogSeen seen;
    const PickResult result =
        Pick(PickMode::Multi, L"Glimtak pick multi", Typed(L"two.png"), L"Return", seen);
    EXPECT_FALSE(result.canceled);
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_EQ(result.paths[0], folder_ + L"\\two.png");
}

}  // namespace
