// A helper for the page tests: finds a program's main window by its class and acts on it from
// outside, as another program would.
//   window_probe <class> state              prints "visible=<0|1> iconic=<0|1> zoomed=<0|1>"
//   window_probe <class> post <message>      posts the message (decimal or 0x hex), no parameters
//   window_probe <class> pixel <x> <y>       prints the screen colour at that point of the
//                                            window as RRGGBB
//   window_probe <class> drop <path>...      posts WM_DROPFILES with those paths
//   window_probe <class> rect                prints the window's screen rectangle
//                                            "left top right bottom"
// Exit code 0 on success, 2 when the window is not found, 1 for a failed action.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int Drop(HWND window, int count, wchar_t** paths) {
    std::vector<wchar_t> list;
    for (int i = 0; i < count; ++i) {
        list.insert(list.end(), paths[i], paths[i] + wcslen(paths[i]));
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (memory == nullptr)
        return 1;
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(),
                list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
        GlobalFree(memory);
        return 1;
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 1;
    const HWND window = FindWindowW(argv[1], nullptr);
    if (window == nullptr)
        return 2;
    const std::wstring action = argv[2];
    if (action == L"state") {
        std::printf("visible=%d iconic=%d zoomed=%d\n", IsWindowVisible(window) ? 1 : 0,
                    IsIconic(window) ? 1 : 0, IsZoomed(window) ? 1 : 0);
        return 0;
    }
    if (action == L"post" && argc >= 4)
        return PostMessageW(window, static_cast<UINT>(wcstoul(argv[3], nullptr, 0)), 0, 0) ? 0 : 1;
    if (action == L"pixel" && argc >= 5) {
        RECT rect{};
        GetWindowRect(window, &rect);
        HDC screen = GetDC(nullptr);
        const COLORREF color =
            GetPixel(screen, rect.left + _wtoi(argv[3]), rect.top + _wtoi(argv[4]));
        ReleaseDC(nullptr, screen);
        std::printf("%02X%02X%02X\n", GetRValue(color), GetGValue(color), GetBValue(color));
        return 0;
    }
    if (action == L"rect") {
        RECT rect{};
        GetWindowRect(window, &rect);
        std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
        return 0;
    }
    if (action == L"drop")
        return Drop(window, argc - 3, argv + 3);
    return 1;
}
