// Holds a Wine session open for a test run: touching the desktop makes Wine start its desktop
// process once, before many test programs start side by side, and the session stays up until the
// run ends the Wine server. Prints "ready" when the desktop exists.

#include <windows.h>

#include <cstdio>

int main() {
    // Creating a window (never shown) brings up the desktop the way every test's first window
    // would.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    std::printf(window != nullptr && GetDesktopWindow() != nullptr ? "ready\n" : "no desktop\n");
    std::fflush(stdout);
    for (;;)
        Sleep(60000);
}
