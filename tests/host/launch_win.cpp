/*
 * Runs copies of the tool in folders of their own and observes them from outside, through process
 * handles and window enumeration. A test prepares a copy, starts it by the returned path, then
 * waits for its exit or for a window found through the child's process id. Those waits share one
 * polling loop that pumps the calling thread's messages between checks. The Child owns the process
 * handle, and its destructor terminates a process still running. To capture output, create the
 * file first, pass its handle at the start and read the file back by path.
 */
#include "tests/host/launch_win.h"

namespace GlimtakTest {

// Asks for the running module's own path, so the result does not depend on the current directory.
// Cutting at the last separator leaves none at the end: C:\b\t.exe gives C:\b.
std::wstring BuildFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

std::wstring PrepareToolCopy(const std::wstring& toolName, bool neverReadyLoader) {
    const std::wstring build = BuildFolder();
    const std::wstring runs = build + L"\\host_runs";
    const std::wstring folder = runs + L"\\" + toolName;
    // CreateDirectoryW makes one level at a time, so the parent comes first. Folders kept from an
    // earlier run just make these calls fail, and the work goes on.
    CreateDirectoryW(runs.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\" + toolName + L".exe";
    CopyFileW((build + L"\\Glimtak.exe").c_str(), exe.c_str(), FALSE);
    // A loader left by an earlier run under the same toolName would still sit beside the copy, so
    // the case without one deletes it.
    const std::wstring loader = folder + L"\\WebView2Loader.dll";
    if (neverReadyLoader)
        CopyFileW((build + L"\\never_ready_loader\\WebView2Loader.dll").c_str(), loader.c_str(),
                  FALSE);
    else
        DeleteFileW(loader.c_str());
    return exe;
}

std::wstring PrepareToolCopyWithStandin(const std::wstring& toolName) {
    // This call has to come first: with false it deletes the loader in that folder, and would
    // remove the one copied below.
    const std::wstring exe = PrepareToolCopy(toolName, false);
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    CopyFileW((BuildFolder() + L"\\WebView2Loader.dll").c_str(),
              (folder + L"\\WebView2Loader.dll").c_str(), FALSE);
    return exe;
}

namespace {

// Wine under load now and then refuses a process start it takes a moment later; a start that
// fails every time still fails the test.
Child StartProcess(const std::wstring& exe, std::wstring commandLine, STARTUPINFOW& startup,
                   bool inheritHandles, DWORD flags) {
    // Stays without a process and with id 0 if all five attempts fail, about a second of sleeping
    // in total.
    Child child;
    for (int attempt = 0; attempt < 5; ++attempt) {
        PROCESS_INFORMATION info{};
        // CreateProcessW may write into the command line, so it gets the writable buffer of this
        // function's own copy.
        if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr,
                           inheritHandles ? TRUE : FALSE, flags, nullptr, nullptr, &startup,
                           &info)) {
            CloseHandle(info.hThread);
            child.process.Reset(info.hProcess);
            child.id = info.dwProcessId;
            return child;
        }
        Sleep(200);
    }
    return child;
}

}  // namespace

Child Launch(const std::wstring& exe, const std::wstring& arguments, HANDLE output) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // The handle reaches the child only if it is inheritable itself and inheritance is switched on
    // in the call, hence the matching condition in the return below.
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    return StartProcess(exe, commandLine, startup, output != nullptr, 0);
}

Child LaunchDetached(const std::wstring& exe, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
    return StartProcess(exe, commandLine, startup, false, DETACHED_PROCESS);
}

std::optional<DWORD> WaitForExit(const Child& child, DWORD timeoutMs) {
    if (!child.process)
        return std::nullopt;
    // Each check asks with a zero time-out and leaves the waiting to WaitUntil; one long blocking
    // wait would stop this thread's messages.
    const bool ended = WaitUntil(
        [&] { return WaitForSingleObject(child.process.Get(), 0) == WAIT_OBJECT_0; }, timeoutMs);
    if (!ended)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(child.process.Get(), &code);
    return code;
}

Child::~Child() {
    EndChild(*this);
}

void EndChild(Child& child) {
    // TerminateProcess only starts the ending, so the wait gives the process up to five seconds to
    // be gone; until then its exe cannot be overwritten by the next copy. A forced end shows as
    // exit code 99.
    if (child.process && WaitForSingleObject(child.process.Get(), 0) != WAIT_OBJECT_0) {
        TerminateProcess(child.process.Get(), 99);
        WaitForSingleObject(child.process.Get(), 5000);
    }
    child.process.Reset();
}

// The condition is tested before the deadline, so it runs at least once even with timeoutMs 0, and
// a success on the last round still counts.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        // Wakes early when a new message arrives. The queue must be drained first, because
        // messages already seen by PeekMessageW do not wake this wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
    }
}

namespace {

struct WindowSearch {
    DWORD processId;
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId)
        return TRUE;
    // A null class name accepts each window of the process. Otherwise the text must match exactly,
    // including case. Returning TRUE on a mismatch keeps the enumeration going.
    if (search->className != nullptr) {
        wchar_t name[256] = {};
        GetClassNameW(window, name, 256);
        if (std::wstring(name) != search->className)
            return TRUE;
    }
    search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND control, LPARAM context) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    if (lstrcmpiW(name, L"Static") == 0) {
        const std::wstring text = WindowText(control);
        if (!text.empty())
            reinterpret_cast<std::vector<std::wstring>*>(context)->push_back(text);
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> TopWindowsOf(DWORD processId, const wchar_t* className) {
    // EnumWindows returns only after the last callback, so passing the address of this local is
    // fine.
    WindowSearch search{processId, className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(DWORD processId, const wchar_t* className, DWORD timeoutMs) {
    HWND window = nullptr;
    WaitUntil(
        [&] {
            const auto windows = TopWindowsOf(processId, className);
            window = windows.empty() ? nullptr : windows.front();
            return window != nullptr;
        },
        timeoutMs);
    return window;
}

HWND WaitForTitledWindow(DWORD processId, const wchar_t* className, DWORD timeoutMs) {
    HWND window = nullptr;
    WaitUntil(
        [&] {
            // Cleared on each poll, so a window that matched earlier but has since gone is not
            // returned. Needing static text as well as a title skips a dialog whose controls are
            // not filled yet.
            window = nullptr;
            for (HWND candidate : TopWindowsOf(processId, className)) {
                if (!WindowText(candidate).empty() && !StaticTexts(candidate).empty())
                    window = candidate;
            }
            return window != nullptr;
        },
        timeoutMs);
    return window;
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One extra character holds the terminator; the resize then keeps only what was copied. A
    // four-letter title uses a buffer of five and ends at four.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::vector<std::wstring> StaticTexts(HWND dialog) {
    std::vector<std::wstring> texts;
    EnumChildWindows(dialog, CollectStaticText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

Glimtak::ScopedFileHandle CreateOutputFile(const std::wstring& path) {
    // The TRUE marks the handle inheritable, which Launch depends on.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    return Glimtak::ScopedFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string ReadWholeFile(const std::wstring& path) {
    // Sharing for writing lets this open succeed while the test or the child still holds the
    // output handle. A file that cannot be opened reads as empty.
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    if (!file)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

}  // namespace GlimtakTest
