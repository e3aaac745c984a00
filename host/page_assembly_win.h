#pragma once
// Turns the page resource into what the window shows and is titled with.

#include <string>

#include "host/host_app.h"

namespace WebView2ToolHost {

// Fills the executable's folder, the page text, the window title and the page's CLI name.
void AssemblePage(HostApp& app);

// The bytes of an RCDATA resource of the executable; empty when missing.
std::string LoadRcData(unsigned id);

}  // namespace WebView2ToolHost
