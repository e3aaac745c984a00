#pragma once
// Starts and ends the headless browser behind the stand-in runtime.
//
// Under Wine the browser is a Linux program: it is started through a small shell watchdog that
// puts it into its own process group and ends that group when the host stops beating. The host
// beats by touching a file; when the host ends in any way (normal exit, crash, kill) the beat
// goes stale within seconds and the browser goes with it.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace WebView2Standin {

// The Windows form of a Linux path, through Wine; the path unchanged outside Wine or on failure.
std::wstring DosPathFromUnix(const std::string& unixPath);

// What a start needs, read on the caller's thread at the moment the environment is requested:
// the process environment may change right after.
struct BrowserLaunch {
    std::wstring userDataFolder;
    std::wstring browser;         // Windows path of the browser executable
    std::wstring extraArguments;  // space-separated switches
    std::wstring endpointFile;    // where to write the DevTools address; empty for nowhere
};

// Reads GLIMTAK_STANDIN_BROWSER (default: Debian's chromium), GLIMTAK_STANDIN_DEVTOOLS_FILE (a
// file that receives "http://127.0.0.1:PORT" once the browser runs, for tests that attach) and
// the platform's WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
BrowserLaunch ReadBrowserLaunch(const std::wstring& userDataFolder);

class BrowserProcess {
public:
    BrowserProcess() = default;
    ~BrowserProcess() { Stop(); }
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Blocking: starts the browser with its profile under userDataFolder and waits until its
    // DevTools endpoint is published. False with a reason.
    bool Start(const BrowserLaunch& launch, std::string& error);
    // Ends the heartbeat; the watchdog then ends the browser's whole process group.
    void Stop();

    uint16_t Port() const { return port_; }
    const std::string& BrowserPath() const { return browserPath_; }  // "/devtools/browser/…"
    const std::wstring& ProfileFolder() const { return profileFolder_; }

private:
    void Beat();

    std::wstring profileFolder_;
    std::wstring heartbeatFile_;
    std::thread heartbeat_;
    std::atomic<bool> stopping_{false};
    uint16_t port_ = 0;
    std::string browserPath_;
};

}  // namespace WebView2Standin
