/*
 * Asks the system for per-monitor DPI awareness and for a monitor's DPI, trying the newest entry
 * point first and falling back when it is absent or fails. LookUp resolves the newer functions by
 * name, so a system lacking them still loads the program. GetMonitorDpi does not set awareness
 * itself; Windows answers according to the awareness in force, so EnsureDpiAwareness belongs
 * before it.
 */
#include "imaging/dpi.h"

namespace Glimtak {
namespace {

// Values of the newer DPI interfaces, spelled out so that no newer SDK header is needed.
const DPI_AWARENESS_CONTEXT kPerMonitorAwareV2 = reinterpret_cast<DPI_AWARENESS_CONTEXT>(-4);
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kMonitorEffectiveDpi = 0;

using SetContextFunction = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetAwarenessFunction = HRESULT(WINAPI*)(int);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// Set by whichever route ends the search, so later calls return without asking the system again.
bool dpiAwarenessDone = false;

template <typename Function>
Function LookUp(HMODULE module, const char* name) {
    // GetProcAddress hands back a generic function pointer; the signature is the documented one.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool EnsureDpiAwareness() {
    if (dpiAwarenessDone)
        return true;
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        if (auto setContext = LookUp<SetContextFunction>(user32, "SetProcessDpiAwarenessContext")) {
            if (setContext(kPerMonitorAwareV2)) {
                dpiAwarenessDone = true;
                return true;
            }
        }
    }
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto setAwareness = LookUp<SetAwarenessFunction>(shcore, "SetProcessDpiAwareness");
        // E_NOTIMPL stands for a missing export and leads on to the oldest call below.
        const HRESULT result =
            setAwareness != nullptr ? setAwareness(kProcessPerMonitorDpiAware) : E_NOTIMPL;
        // Balances LoadLibraryW; the function has already run, and afterwards its pointer is only
        // compared with null.
        FreeLibrary(shcore);
        if (setAwareness != nullptr && SUCCEEDED(result)) {
            dpiAwarenessDone = true;
            return true;
        }
    }
    SetProcessDPIAware();
    dpiAwarenessDone = true;
    return true;
}

int GetMonitorDpi(HMONITOR monitor) {
    HMODULE shcore = GetModuleHandleW(L"shcore.dll");
    if (shcore == nullptr)
        shcore = LoadLibraryW(L"shcore.dll");  // stays loaded for later calls
    if (shcore != nullptr) {
        if (auto getDpi = LookUp<GetDpiForMonitorFunction>(shcore, "GetDpiForMonitor")) {
            UINT dpiX = 96;
            UINT dpiY = 96;
            if (SUCCEEDED(getDpi(monitor, kMonitorEffectiveDpi, &dpiX, &dpiY)) && dpiX != 0)
                return static_cast<int>(dpiX);
        }
    }
    int dpi = 0;
    // This fallback asks the display as a whole, so the answer does not depend on monitor.
    if (HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        DeleteDC(screen);
    }
    // dpi is still 0 when no device context could be made, which gives 96.
    return dpi > 0 ? dpi : 96;
}

}  // namespace Glimtak
