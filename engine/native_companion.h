#pragma once
// The engine's native companion thread: a hidden window that carries the notification-area icon
// with its menu and the global hotkeys, and runs small jobs that other threads post to it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hotkey_status.h"

namespace Glimtak {

// The first call installs the host's shut-down hook (ShutdownEngine under EngineLock, see
// ShutdownEngineWhenIdle) and starts the companion thread; later calls do nothing. Caller holds
// EngineLock.
void EnsureEngineStarted();

// Starts the companion thread if needed, waits up to 10 s for its window, then installs the
// tray icon and hotkey.
void StartNativeThread();

// Installs the tray icon and the hotkey on the companion thread unless already done.
// Caller holds EngineLock.
void EnsureTrayAndHotkey();

// Runs job on the companion thread; true when it ran within timeoutMs. From the companion thread
// itself the job runs inline. A job that outlives the time-out still runs once.
bool RunOnNativeThread(std::function<void()> job, unsigned timeoutMs);

// Makes the companion hold exactly these hotkeys (canonical texts, empty for none): changed ones
// are released and the new ones registered at once. One that another program holds is reported
// with the reason and asked for again every few seconds until it is free; the page hears of
// every change. Does nothing while the companion is not running.
void ApplyHotkeys(const std::string& captureHotkey, const std::string& regionHotkey);

// Asks again at once for any wanted hotkey that another program held; quick when none is missing.
void RetryMissingHotkeys();

// What replies report of the hotkeys; empty before the companion first installed them.
std::vector<HotkeyStatus> CurrentHotkeyStatuses();

// Hands a UTF-8 JSON event to the page through the host's sink, when the host has installed one.
void PostPageEvent(std::string_view json);

// The icon handle (HICON) the companion shows in the tray, null while there is none. For tests
// that check it is freed.
void* CompanionTrayIcon();

// Stops the companion thread (removing the tray icon and hotkey) and forgets the current image.
// Caller holds EngineLock, which keeps two shut-downs and a running command apart; takes
// ImageLock.
void ShutdownEngine();

}  // namespace Glimtak
