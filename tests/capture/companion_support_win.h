#pragma once
// Watching the engine's companion from tests: the page events it sends, its window, its tray
// icon, and its tray menu driven by real keys.

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace Glimtak::Testing {

inline constexpr wchar_t kCaptureEvent[] = LR"({"type":"glimtak","event":"capture"})";

// The page's side of the event sink: every JSON text the engine posts.
struct PageEventLog {
    std::mutex lock;
    std::vector<std::wstring> events;

    std::size_t Count();
    std::wstring Last();
};

// Installs a sink that records into log.
void RecordPageEventsInto(PageEventLog& log);

// Pumps this thread's messages until log holds count events or about 3 s have passed. Keys typed
// into a window of this thread become the hotkey only when this thread reads its input.
bool WaitForPageEvents(PageEventLog& log, std::size_t count);

std::vector<HWND> CompanionWindows();

// True while the companion's notification icon exists.
bool TrayIconExists(HWND companion);

// Opens the tray menu as a right click on the icon does and picks "立即截图(&S)" by its key.
bool PickTrayCapture(HWND companion);

}  // namespace Glimtak::Testing
