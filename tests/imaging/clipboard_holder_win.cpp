// Test helper: holds the clipboard open for the given milliseconds, as another program would.

#include <windows.h>

#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    const DWORD holdMs = argc > 1 ? static_cast<DWORD>(_wtoi(argv[1])) : 1000;
    // Programs open the clipboard for one of their windows; a message-only window will do.
    HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr || !OpenClipboard(window))
        return 1;
    if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"GlimtakClipboardHolderReady")) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    Sleep(holdMs);
    CloseClipboard();
    DestroyWindow(window);
    return 0;
}
