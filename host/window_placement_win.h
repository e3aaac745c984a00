#pragma once
// Where the main window starts, and where its geometry, the size and position switches and the
// page zoom are kept between runs (the host's registry key). User-interface thread.

#include <windows.h>

#include <optional>

#include "host/host_app.h"
#include "host/window_placement.h"

namespace WebView2ToolHost {

// "SaveWinSize" and "SaveWinPos": a switch is off only when its value is a 4-byte REG_DWORD 0.
PlacementSwitches LoadSwitches();
void StoreSwitches(const PlacementSwitches& switches);

// "WinX", "WinY", "WinW", "WinH", "WinMax" and the monitor the window was on ("WinMonitorX",
// "WinMonitorY", "WinMonitorW", "WinMonitorH"); nothing when neither a position nor a size is
// kept.
std::optional<SavedGeometry> LoadWindowGeometry();

// Fits rect onto the work area of the nearest monitor; wholly onto it, centred, when the monitor
// the rectangle was saved on is gone.
void FitToMonitor(RECT& rect, PlacementSize defaultSize, PlacementSize smallest,
                  bool savedMonitorGone = false);

// Reads the switches into app and gives the window's first rectangle: the saved size and
// position as the switches allow, fitted onto a monitor; sets app.startMaximized.
RECT InitialWindowRect(HostApp& app);

// Keeps the window's restored rectangle and maximized state as the switches allow.
void SaveWindowGeometry(HostApp& app);

// Keeps the page zoom as "ZoomPermille".
void SaveZoom(HostApp& app, double zoomFactor);

}  // namespace WebView2ToolHost
