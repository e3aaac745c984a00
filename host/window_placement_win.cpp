/*
 * Keeps the window geometry, the two placement switches and the page zoom as registry values of
 * the current user, and works out the window's first rectangle from them. InitialWindowRect copies
 * the switches into app, plans a rectangle from the saved geometry and fits it to a monitor;
 * SaveWindowGeometry later writes back what those same app fields allow. InitialWindowRect
 * therefore has to run before the first save, and HandleWinPref can change the fields in between.
 * A key that cannot be opened counts as nothing saved when reading and is silently skipped when
 * writing.
 */
#include "host/window_placement_win.h"

#include <utility>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"
#include "host/bridge/json_fields.h"
#include "host/bridge/service_handlers_win.h"
#include "host/host_seams_win.h"
#include "host/script_text.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {
namespace {

// Opening does not create the key, so before anything has been saved the result is empty. The raw
// handle is handed over only on success, so the wrapper owns nothing after a failure.
Glimtak::ScopedRegistryKey OpenForReading() {
    Glimtak::ScopedRegistryKey key;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, HostRegistryKey().c_str(), 0, KEY_READ, &opened) ==
        ERROR_SUCCESS)
        key.Reset(opened);
    return key;
}

// Creates the key if it is missing, or opens the existing one. KEY_WRITE does not include the
// right to query values, so this handle cannot be used with ReadDword.
Glimtak::ScopedRegistryKey OpenForWriting() {
    Glimtak::ScopedRegistryKey key;
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, HostRegistryKey().c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created,
                        nullptr) == ERROR_SUCCESS)
        key.Reset(created);
    return key;
}

// Only a REG_DWORD of exactly four bytes counts.
std::optional<DWORD> ReadDword(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // size goes in as the room available and comes out as the bytes stored: longer data makes the
    // call fail, and shorter data is caught by the size check.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}

// The outcome is not reported; if the write fails, the earlier value stays.
void WriteDword(HKEY key, const wchar_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

PlacementSize PrimaryScreen() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

BOOL CALLBACK FindMonitor(HMONITOR, HDC, LPRECT rect, LPARAM wanted) {
    auto* sought = reinterpret_cast<std::pair<PlacementRect, bool>*>(wanted);
    // All four edges must match, so a monitor whose resolution or place on the desktop has changed
    // counts as gone. Returning FALSE ends the enumeration early.
    if (PlacementRect{rect->left, rect->top, rect->right, rect->bottom} == sought->first) {
        sought->second = true;
        return FALSE;
    }
    return TRUE;
}

bool MonitorExists(const PlacementRect& monitor) {
    std::pair<PlacementRect, bool> sought{monitor, false};
    // The return value is no use here, since it is also zero when the callback stops the
    // enumeration; the flag in the pair holds the answer.
    EnumDisplayMonitors(nullptr, nullptr, FindMonitor, reinterpret_cast<LPARAM>(&sought));
    return sought.second;
}

}  // namespace

PlacementSwitches LoadSwitches() {
    PlacementSwitches switches;
    const Glimtak::ScopedRegistryKey key = OpenForReading();
    if (!key)
        return switches;
    // An empty optional compares unequal to 0, so a missing or wrongly typed value leaves the
    // switch on.
    switches.saveSize = ReadDword(key.Get(), L"SaveWinSize") != DWORD{0};
    switches.savePos = ReadDword(key.Get(), L"SaveWinPos") != DWORD{0};
    return switches;
}

void StoreSwitches(const PlacementSwitches& switches) {
    const Glimtak::ScopedRegistryKey key = OpenForWriting();
    if (!key)
        return;
    WriteDword(key.Get(), L"SaveWinSize", switches.saveSize ? 1 : 0);
    WriteDword(key.Get(), L"SaveWinPos", switches.savePos ? 1 : 0);
}

std::optional<SavedGeometry> LoadWindowGeometry() {
    const Glimtak::ScopedRegistryKey key = OpenForReading();
    if (!key)
        return std::nullopt;
    const auto x = ReadDword(key.Get(), L"WinX");
    const auto y = ReadDword(key.Get(), L"WinY");
    const auto width = ReadDword(key.Get(), L"WinW");
    const auto height = ReadDword(key.Get(), L"WinH");
    // WinMax counts whatever its type, as long as four bytes could be read.
    DWORD maximized = 0;
    DWORD size = sizeof(maximized);
    if (RegQueryValueExW(key.Get(), L"WinMax", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&maximized), &size) != ERROR_SUCCESS)
        maximized = 0;
    SavedGeometry saved;
    // Zero is a valid coordinate, so a position only needs both values to be present, while a size
    // must also be nonzero in both directions.
    saved.hasPos = x && y;
    saved.hasSize = width && height && *width != 0 && *height != 0;
    if (!saved.hasPos && !saved.hasSize)
        return std::nullopt;
    // Coordinates left of or above the primary monitor are negative and are stored as unsigned;
    // the cast restores them, so 0xFFFFFF38 reads as -200.
    saved.x = static_cast<int>(x.value_or(0));
    saved.y = static_cast<int>(y.value_or(0));
    saved.width = static_cast<int>(width.value_or(0));
    saved.height = static_cast<int>(height.value_or(0));
    saved.maximized = maximized != 0;
    const auto monitorX = ReadDword(key.Get(), L"WinMonitorX");
    const auto monitorY = ReadDword(key.Get(), L"WinMonitorY");
    const auto monitorW = ReadDword(key.Get(), L"WinMonitorW");
    const auto monitorH = ReadDword(key.Get(), L"WinMonitorH");
    // An incomplete monitor record leaves monitor empty, and InitialWindowRect then does not treat
    // the monitor as gone.
    if (monitorX && monitorY && monitorW && monitorH && static_cast<int>(*monitorW) > 0 &&
        static_cast<int>(*monitorH) > 0) {
        const int left = static_cast<int>(*monitorX);
        const int top = static_cast<int>(*monitorY);
        // Stored as origin and size but kept as edges: 1920, 0, 2560, 1440 becomes {1920, 0, 4480,
        // 1440}, the form MonitorExists compares.
        saved.monitor = PlacementRect{left, top, left + static_cast<int>(*monitorW),
                                      top + static_cast<int>(*monitorH)};
    }
    return saved;
}

void FitToMonitor(RECT& rect, PlacementSize defaultSize, PlacementSize smallest,
                  bool savedMonitorGone) {
    std::optional<PlacementRect> workArea;
    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize is set beforehand.
    info.cbSize = sizeof(info);
    // The nearest monitor is used even when rect lies on none of them. If its details cannot be
    // read, workArea stays empty and FitToWorkArea only replaces an invalid size.
    if (HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
        monitor != nullptr && GetMonitorInfoW(monitor, &info))
        workArea =
            PlacementRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    const PlacementRect fitted =
        FitToWorkArea({rect.left, rect.top, rect.right, rect.bottom}, defaultSize, smallest,
                      workArea, PrimaryScreen(), savedMonitorGone);
    rect = {fitted.left, fitted.top, fitted.right, fitted.bottom};
}

RECT InitialWindowRect(HostApp& app) {
    const PlacementSize defaultSize =
        DefaultWindowSize(app.config.defaultWidth, app.config.defaultHeight);
    const PlacementSwitches switches = LoadSwitches();
    app.saveSize = switches.saveSize;
    app.savePos = switches.savePos;
    const std::optional<SavedGeometry> saved = LoadWindowGeometry();
    const InitialPlacement plan =
        PlanInitialPlacement(defaultSize, PrimaryScreen(), switches, saved);
    RECT rect{plan.rect.left, plan.rect.top, plan.rect.right, plan.rect.bottom};
    // Matters only when the saved position is in use; a window placed by size alone is centred on
    // the primary screen, wherever it was before.
    const bool monitorGone = switches.savePos && saved && saved->hasPos && saved->monitor &&
                             !MonitorExists(*saved->monitor);
    if (plan.fit)
        FitToMonitor(rect, defaultSize,
                     SmallestWindowSize(app.config.minWidth, app.config.minHeight), monitorGone);
    // The rectangle returned is the restored one even when the window is to open maximized, so the
    // maximized state travels separately in app.
    app.startMaximized = plan.maximized;
    return rect;
}

void SaveWindowGeometry(HostApp& app) {
    const HWND window = app.window;
    if (window == nullptr || !IsWindow(window) || (!app.saveSize && !app.savePos))
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement))
        return;
    // rcNormalPosition is the restored rectangle even while the window is maximized or minimized,
    // so the full-screen size is never saved as the window's own.
    const RECT& normal = placement.rcNormalPosition;
    // An empty rectangle is not written, which keeps the previous record.
    if (normal.left >= normal.right || normal.top >= normal.bottom)
        return;
    const Glimtak::ScopedRegistryKey key = OpenForWriting();
    if (!key)
        return;
    // Values belonging to a switch that is off are left as they are in the registry;
    // PlanInitialPlacement disregards them while the switch stays off.
    if (app.savePos) {
        WriteDword(key.Get(), L"WinX", static_cast<DWORD>(normal.left));
        WriteDword(key.Get(), L"WinY", static_cast<DWORD>(normal.top));
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        // The monitor is found from the restored rectangle, so it matches the position just
        // written. Its full rectangle is stored, not the work area, because that is what
        // MonitorExists gets from the enumeration.
        if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &info)) {
            const RECT& monitor = info.rcMonitor;
            WriteDword(key.Get(), L"WinMonitorX", static_cast<DWORD>(monitor.left));
            WriteDword(key.Get(), L"WinMonitorY", static_cast<DWORD>(monitor.top));
            WriteDword(key.Get(), L"WinMonitorW", static_cast<DWORD>(monitor.right - monitor.left));
            WriteDword(key.Get(), L"WinMonitorH", static_cast<DWORD>(monitor.bottom - monitor.top));
        }
    }
    if (app.saveSize) {
        WriteDword(key.Get(), L"WinW", static_cast<DWORD>(normal.right - normal.left));
        WriteDword(key.Get(), L"WinH", static_cast<DWORD>(normal.bottom - normal.top));
        // Minimized from a maximized state, the window comes back maximized.
        const bool maximized =
            IsZoomed(window) || (placement.showCmd == SW_SHOWMINIMIZED &&
                                 (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
        WriteDword(key.Get(), L"WinMax", maximized ? 1 : 0);
    }
}

// The zoom is kept whatever the size and position switches say.
void SaveZoom(HostApp&, double zoomFactor) {
    const Glimtak::ScopedRegistryKey key = OpenForWriting();
    if (key)
        WriteDword(key.Get(), L"ZoomPermille", ZoomPermilleFor(zoomFactor));
}

void HandleWinPref(HostApp& app, std::wstring_view message) {
    const std::u16string text = Glimtak::FromWide(message);
    const std::u16string id = JsonStringField(text, u"id");
    // Any other op changes nothing and simply gets the current switches back, so the same message
    // serves as a query.
    if (JsonStringField(text, u"op") == u"set") {
        app.saveSize = JsonBoolField(text, u"saveSize", app.saveSize);
        app.savePos = JsonBoolField(text, u"savePos", app.savePos);
        // app is updated as well as the registry, so a save later in this run already follows the
        // new choice.
        StoreSwitches({app.saveSize, app.savePos});
    }
    // Built after any change, so the page receives the values now in force.
    const std::wstring reply = Glimtak::ToWide(WinPrefReplyJson(id, {app.saveSize, app.savePos}));
    PostJsonToPage(app, reply.c_str());
}

}  // namespace WebView2ToolHost
