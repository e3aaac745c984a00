#include "tools/webview2_standin/browser_process_win.h"

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"

#include <chrono>
#include <vector>

namespace WebView2Standin {
namespace {

constexpr wchar_t kDefaultBrowser[] = L"Z:\\usr\\bin\\chromium";
constexpr wchar_t kShell[] = L"Z:\\bin\\sh";
constexpr int kStartTimeoutMs = 60000;
constexpr DWORD kBeatIntervalMs = 400;

// The watchdog: $1 heartbeat file, $2 log file, then the browser command. The heartbeat counts as
// stale after 5 s without a touch; "alive" treats a zombie as gone so an exited browser is seen.
constexpr char kWatchdogScript[] = R"(beat=$1; log=$2; shift 2
alive() { s=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1); [ -n "$s" ] && [ "$s" != Z ] && [ "$s" != X ]; }
fresh() { [ -f "$beat" ] && [ $(( $(date +%s) - $(stat -c %Y "$beat" 2>/dev/null || echo 0) )) -le 5 ]; }
setsid "$@" </dev/null >>"$log" 2>&1 &
browser=$!
while alive "$browser" && fresh; do sleep 0.3; done
kill -TERM -"$browser" 2>/dev/null
( sleep 4; kill -KILL -"$browser" 2>/dev/null ) &
killer=$!
wait "$browser" 2>/dev/null
sleep 0.3
kill -KILL -"$browser" 2>/dev/null
kill "$killer" 2>/dev/null
echo ended >"$beat.ended"
)";

std::wstring EnvironmentText(const wchar_t* name) {
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0)
        return {};
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
    value.resize(written < length ? written : 0);
    return value;
}

// Wine's own export that turns a DOS path into the Linux path; absent outside Wine.
std::string UnixPath(const std::wstring& path) {
    using Function = char*(CDECL*)(LPCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    if (function == nullptr)
        return {};
    char* unixPath = function(path.c_str());
    if (unixPath == nullptr)
        return {};
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    Glimtak::ScopedFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file &&
           WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    Glimtak::ScopedFileHandle file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr));
    if (!file)
        return false;
    bytes.clear();
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
        if (bytes.size() > 65536)
            return false;
    }
    return true;
}

// One argument quoted so Wine's Windows-style splitting gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::vector<std::wstring> SplitArguments(const std::wstring& text) {
    std::vector<std::wstring> parts;
    std::wstring current;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

}  // namespace

std::wstring DosPathFromUnix(const std::string& unixPath) {
    using Function = WCHAR*(CDECL*)(LPCSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    const std::wstring unchanged = Glimtak::ToWide(Glimtak::Utf8ToUtf16(unixPath));
    if (function == nullptr || unixPath.empty() || unixPath.front() != '/')
        return unchanged;
    WCHAR* dosPath = function(unixPath.c_str());
    if (dosPath == nullptr)
        return unchanged;
    std::wstring result = dosPath;
    HeapFree(GetProcessHeap(), 0, dosPath);
    return result;
}

BrowserLaunch ReadBrowserLaunch(const std::wstring& userDataFolder) {
    BrowserLaunch launch;
    launch.userDataFolder = userDataFolder;
    launch.browser = EnvironmentText(L"GLIMTAK_STANDIN_BROWSER");
    if (launch.browser.empty())
        launch.browser = kDefaultBrowser;
    launch.extraArguments = EnvironmentText(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    launch.endpointFile = EnvironmentText(L"GLIMTAK_STANDIN_DEVTOOLS_FILE");
    return launch;
}

bool BrowserProcess::Start(const BrowserLaunch& launch, std::string& error) {
    const std::wstring& userDataFolder = launch.userDataFolder;
    profileFolder_ = userDataFolder;
    while (!profileFolder_.empty() &&
           (profileFolder_.back() == L'\\' || profileFolder_.back() == L'/'))
        profileFolder_.pop_back();
    profileFolder_ += L"\\StandinBrowser";
    CreateDirectoryW(userDataFolder.c_str(), nullptr);
    CreateDirectoryW(profileFolder_.c_str(), nullptr);
    const std::string unixProfile = UnixPath(profileFolder_);
    if (unixProfile.empty()) {
        error = "the user data folder has no Linux path (not running under Wine?)";
        return false;
    }

    const std::wstring portFile = profileFolder_ + L"\\DevToolsActivePort";
    const std::wstring scriptFile = profileFolder_ + L"\\standin-watchdog.sh";
    heartbeatFile_ = profileFolder_ + L"\\standin-heartbeat";
    DeleteFileW(portFile.c_str());
    DeleteFileW((heartbeatFile_ + L".ended").c_str());
    if (!WriteWholeFile(scriptFile, kWatchdogScript) || !WriteWholeFile(heartbeatFile_, "beat")) {
        error = "cannot write the watchdog files";
        return false;
    }

    const std::wstring& browser = launch.browser;
    const std::string unixBrowser = UnixPath(browser);
    if (unixBrowser.empty() || GetFileAttributesW(browser.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "the browser was not found";
        return false;
    }

    const std::wstring profile = Glimtak::ToWide(Glimtak::Utf8ToUtf16(unixProfile));
    std::vector<std::wstring> arguments = {
        Glimtak::ToWide(Glimtak::Utf8ToUtf16(UnixPath(scriptFile))),
        Glimtak::ToWide(Glimtak::Utf8ToUtf16(UnixPath(heartbeatFile_))),
        profile + L"/browser.log",
        Glimtak::ToWide(Glimtak::Utf8ToUtf16(unixBrowser)),
        L"--headless",
        L"--remote-debugging-address=127.0.0.1",
        L"--remote-debugging-port=0",
        L"--user-data-dir=" + profile,
        L"--no-sandbox",
        L"--disable-gpu",
        L"--disable-quic",
        L"--no-first-run",
        L"--no-default-browser-check",
        L"--disable-background-networking",
        L"--disable-component-update",
        L"--disable-sync",
        L"--disable-features=Translate,MediaRouter,OptimizationHints",
        L"--mute-audio",
    };
    // The same variable the platform's runtime reads for extra browser switches.
    for (auto& extra : SplitArguments(launch.extraArguments))
        arguments.push_back(std::move(extra));
    arguments.push_back(L"about:blank");

    std::wstring commandLine = kShell;
    for (const auto& argument : arguments)
        commandLine += L" " + QuoteArgument(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(kShell, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        error = "cannot start the browser watchdog";
        return false;
    }
    // Wine hands out no handles for a Linux child; close whatever came back.
    if (process.hThread != nullptr)
        CloseHandle(process.hThread);
    if (process.hProcess != nullptr)
        CloseHandle(process.hProcess);

    stopping_ = false;
    heartbeat_ = std::thread([this] { Beat(); });

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string content;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadWholeFile(portFile, content)) {
            const size_t newline = content.find('\n');
            if (newline != std::string::npos && content.size() > newline + 1) {
                port_ = static_cast<uint16_t>(std::atoi(content.substr(0, newline).c_str()));
                browserPath_ = content.substr(newline + 1);
                while (!browserPath_.empty() &&
                       (browserPath_.back() == '\n' || browserPath_.back() == '\r'))
                    browserPath_.pop_back();
                if (port_ != 0 && !browserPath_.empty()) {
                    if (!launch.endpointFile.empty())
                        WriteWholeFile(launch.endpointFile,
                                       "http://127.0.0.1:" + std::to_string(port_) + "\n");
                    return true;
                }
            }
        }
        if (GetFileAttributesW((heartbeatFile_ + L".ended").c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        Sleep(50);
    }
    error = "the browser did not publish its DevTools endpoint";
    Stop();
    return false;
}

// Heartbeat thread: touches the heartbeat file until Stop. Takes no locks.
void BrowserProcess::Beat() {
    while (!stopping_) {
        Glimtak::ScopedFileHandle file(
            CreateFileW(heartbeatFile_.c_str(), FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr));
        if (file) {
            FILETIME now;
            GetSystemTimeAsFileTime(&now);
            SetFileTime(file.Get(), nullptr, nullptr, &now);
        }
        for (DWORD waited = 0; waited < kBeatIntervalMs && !stopping_; waited += 50)
            Sleep(50);
    }
}

void BrowserProcess::Stop() {
    stopping_ = true;
    if (heartbeat_.joinable())
        heartbeat_.join();
    if (!heartbeatFile_.empty())
        DeleteFileW(heartbeatFile_.c_str());
}

}  // namespace WebView2Standin
