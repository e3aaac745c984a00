#pragma once
// Process DPI awareness and monitor DPI, with the newer entry points looked up at run time.

#include <windows.h>

namespace Glimtak {

// Makes the process per-monitor DPI aware once per process; always true.
bool EnsureDpiAwareness();

// Effective horizontal DPI of monitor; 96 when unknown.
int GetMonitorDpi(HMONITOR monitor);

}  // namespace Glimtak
