#pragma once
// Watching the engine's companion from tests: the page events it sends, its window, its tray
// icon, and its tray menu driven by real keys.

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace Glimtak::Testing {

inline constexpr wchar_t kCaptureEvent[] = LR"({"type":"glimtak","event":"capture"})";
inline constexpr wchar_t kRepeatRegionEvent[] = LR"({"type":"glimtak","event":"repeatRegion"})";

// The page's side of the event sink: every JSON text the engine posts.
struct PageEventLog {
    std::mutex lock;
    std::vector<std::wstring> events;

    std::size_t Count();
    std::wstring Last();
    // The events from index first on that contain part.
    std::vector<std::wstring> Since(std::size_t first);
};

// Installs a sink that records into log.
void RecordPageEventsInto(PageEventLog& log);

// Pumps this thread's messages until log holds count events or about 3 s have passed. Keys typed
// into a window of this thread become the hotkey only when this thread reads its input.
bool WaitForPageEvents(PageEventLog& log, std::size_t count);

// Pumps this thread's messages until an event from index first on contains part, for at most
// limitMs; true when one did.
bool WaitForPageEventContaining(PageEventLog& log, std::size_t first, const std::wstring& part,
                                unsigned limitMs);

// The engine's reply to "--ui state", run on this thread.
std::wstring EngineState();

// Presses the combination (xdotool's spelling, "ctrl+alt+s") with the pointer over a fresh
// window of this thread that has the focus, as keys reach Wine's hotkeys only through a Wine
// window that has the keyboard focus. The window lives until the returned owner goes.
struct FocusWindow {
    HWND window = nullptr;
    FocusWindow();
    ~FocusWindow();
    FocusWindow(const FocusWindow&) = delete;
    FocusWindow& operator=(const FocusWindow&) = delete;
    bool Press(const std::wstring& keys);
};

std::vector<HWND> CompanionWindows();

// True while the companion's notification icon exists.
bool TrayIconExists(HWND companion);

// Opens the tray menu as a right click on the icon does and picks "立即截图(&S)" by its key.
bool PickTrayCapture(HWND companion);

}  // namespace Glimtak::Testing
