#pragma once
// Where the main window starts, and where its geometry is kept between runs.

#include <windows.h>

#include "host/host_app.h"

namespace WebView2ToolHost {

// The default outer size centred on the primary screen.
RECT InitialWindowRect(const HostApp& app);

// Keeps the window's size and position for the next start (nothing is kept yet), and the
// page zoom as "ZoomPermille".
void SaveWindowGeometry(HostApp& app);
void SaveZoom(HostApp& app, double zoomFactor);

}  // namespace WebView2ToolHost
