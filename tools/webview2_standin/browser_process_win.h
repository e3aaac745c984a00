#pragma once
// Starts the headless browser behind one stand-in environment.
//
// Under Wine the browser is a Linux program. A small launcher picks a browser profile that no
// other running environment owns and hands over to the bridge (devtools_bridge.mjs), which runs
// the browser with its DevTools protocol on a private pipe. The host reaches the bridge through a
// loopback port that takes one caller only, and only with the secret token the bridge wrote into
// an owner-only file; no port of the browser's own is open. When the host's connection ends in any
// way (close, crash, kill) the bridge ends the browser's whole process group.

#include <windows.h>

#include <cstdint>
#include <string>

namespace WebView2Standin {

// The Windows form of a Linux path, through Wine; the path unchanged outside Wine or on failure.
std::wstring DosPathFromUnix(const std::string& unixPath);

// What a start needs, read on the caller's thread at the moment the environment is requested:
// the process environment may change right after.
struct BrowserLaunch {
    std::wstring userDataFolder;
    std::wstring browser;         // Windows path of the browser executable
    std::wstring extraArguments;  // space-separated switches
    std::wstring endpointFile;    // where to write the test tools' endpoint; empty for nowhere
};

// Reads GLIMTAK_STANDIN_BROWSER (default: Debian's chromium), GLIMTAK_STANDIN_DEVTOOLS_FILE (a
// file that receives "unix:<socket path>" once the browser runs: test tools of the same account
// attach there) and the platform's WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
BrowserLaunch ReadBrowserLaunch(const std::wstring& userDataFolder);

// Where the host reaches its browser.
struct BrowserEndpoint {
    uint16_t port = 0;
    std::string token;
};

// Blocking: starts the launcher, the bridge and the browser for one environment and waits for
// the bridge to announce itself. False with a reason.
bool StartBrowser(const BrowserLaunch& launch, BrowserEndpoint& endpoint, std::string& error);

}  // namespace WebView2Standin
