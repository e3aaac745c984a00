#pragma once
// Starting copies of Glimtak.exe under Wine and finding their windows, for the window tests.

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/scoped_win.h"

namespace GlimtakTest {

// The folder of the running test program, where Glimtak.exe is built too.
std::wstring BuildFolder();

// Copies Glimtak.exe to <build>\host_runs\<toolName>\<toolName>.exe, with the test loader that
// never finishes starting the browser beside it when asked. Returns the copy's path.
std::wstring PrepareToolCopy(const std::wstring& toolName, bool neverReadyLoader);

// The same with the stand-in browser runtime beside the copy: the page really shows.
std::wstring PrepareToolCopyWithStandin(const std::wstring& toolName);

// A started copy; one still running when this goes out of scope is ended, so that a failed
// test leaves nothing behind.
struct Child {
    Glimtak::ScopedKernelHandle process;
    DWORD id = 0;

    Child() = default;
    Child(Child&&) = default;
    Child& operator=(Child&&) = default;
    ~Child();
};

// Starts exe with the raw argument text. With output, the child's standard output (and error)
// is that inheritable handle.
Child Launch(const std::wstring& exe, const std::wstring& arguments, HANDLE output = nullptr);

// Starts exe with no standard handles and no console to reach, as a shortcut would.
Child LaunchDetached(const std::wstring& exe, const std::wstring& arguments);

// The exit code, or nothing when the child still runs after timeoutMs.
std::optional<DWORD> WaitForExit(const Child& child, DWORD timeoutMs);

// Ends a child that is still running (test clean-up only).
void EndChild(Child& child);

// The first top-level window of the class whose title is set (a dialog is ready), or null.
HWND WaitForTitledWindow(DWORD processId, const wchar_t* className, DWORD timeoutMs);

// Polls every 25 ms until done() or the time-out; keeps this thread's messages flowing.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);

// Top-level windows of a process, optionally of one class.
std::vector<HWND> TopWindowsOf(DWORD processId, const wchar_t* className = nullptr);

// The first top-level window of the class owned by the process, within the time-out.
HWND WaitForWindow(DWORD processId, const wchar_t* className, DWORD timeoutMs);

std::wstring WindowText(HWND window);

// Texts of a dialog's static controls (a message box's message is one of them).
std::vector<std::wstring> StaticTexts(HWND dialog);

// Creates an inheritable empty file for a child's output and reads it back.
Glimtak::ScopedFileHandle CreateOutputFile(const std::wstring& path);
std::string ReadWholeFile(const std::wstring& path);

}  // namespace GlimtakTest
