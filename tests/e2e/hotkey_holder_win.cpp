// Test helper: holds a global hotkey as another program would, until told to let go.
//   e2e_hotkey_holder.exe MODIFIERS VIRTUAL_KEY READY_FILE RELEASE_FILE
// Registers the combination, writes "held" (or "taken" when it could not) to READY_FILE, keeps
// it until RELEASE_FILE exists, then lets go and ends with 0. Wrong arguments end with 2.

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool Exists(const wchar_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void WriteReady(const wchar_t* path, const char* text) {
    FILE* file = _wfopen(path, L"wb");
    if (file == nullptr)
        return;
    std::fputs(text, file);
    std::fclose(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5)
        return 2;
    const auto modifiers = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 0));
    const auto key = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
    const HWND window = CreateWindowExW(0, L"STATIC", L"hotkey holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, nullptr, nullptr);
    const bool held = window != nullptr && RegisterHotKey(window, 1, modifiers, key);
    WriteReady(argv[3], held ? "held" : "taken");
    // A helper, not a test: polling for the release file is all it needs.
    while (!Exists(argv[4])) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(50);
    }
    if (held)
        UnregisterHotKey(window, 1);
    if (window != nullptr)
        DestroyWindow(window);
    return 0;
}
