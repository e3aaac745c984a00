/*
 * Starts a Linux browser from a Windows program under Wine and finds out how to reach it.
 * ReadBrowserLaunch gathers the choices from the environment; StartBrowser writes a launcher
 * script and a bridge script into the user data folder, runs the launcher through the Linux shell
 * and polls for the file in which the bridge announces its port and token. The Windows side opens
 * files by DOS path while the scripts get Linux paths, so paths are translated on the way.
 */
#include "tools/webview2_standin/browser_process_win.h"

#include "tools/webview2_standin/json_value.h"
#include "tools/webview2_standin/standin_scripts.h"

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace WebView2Standin {
namespace {

constexpr wchar_t kDefaultBrowser[] = L"Z:\\usr\\bin\\chromium";
constexpr wchar_t kShell[] = L"Z:\\bin\\sh";
constexpr int kStartTimeoutMs = 60000;

// The first call returns the length with the terminator, the second without it: for "abc" 4, then
// 3. If the variable grew in between, the second result is not below the length and the text comes
// back empty, as for an unset variable.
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
    // The export allocates the text on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Replaces an existing file and succeeds only if the whole text was written. The handle closes on
// return, so the file can be opened by others afterwards.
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
    // Sharing for write and delete lets the other side replace or remove the file while it is open
    // here.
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
        // Up to 65536 bytes are accepted; a longer file is refused instead of being read on.
        if (bytes.size() > 65536)
            return false;
    }
    return true;
}

// One argument quoted so Wine's Windows-style splitting gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument) {
    // Backslashes alone need no quoting, since they are special only in front of a quote. An empty
    // argument must be quoted or it would vanish.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known. Before a quote they are
        // doubled and one more escapes the quote, so one backslash and a quote become three
        // backslashes and a quote; before other characters they stay as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows, so trailing backslashes are doubled; otherwise the last one would
    // escape it.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// Splits at spaces and tabs only and knows no quoting, so a switch whose value holds a space falls
// into two. Runs of blanks give no empty parts.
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

// The way back from UnixPath. A text that does not start with a slash, or that cannot be
// translated, is returned as it came, so the caller gets a usable string outside Wine too.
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

// An unset variable reads as empty: the browser then falls back to the default path, and an empty
// endpoint file later selects the private mode.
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

namespace {

std::wstring UnixArgument(const std::wstring& path) {
    return Glimtak::ToWide(Glimtak::Utf8ToUtf16(UnixPath(path)));
}

}  // namespace

// On failure returns false with a reason in error. On success the endpoint holds a non-zero port
// and a non-empty token. Blocks the calling thread for up to kStartTimeoutMs while it waits for
// the announcement.
bool StartBrowser(const BrowserLaunch& launch, BrowserEndpoint& endpoint, std::string& error) {
    std::wstring folder = launch.userDataFolder;
    // The file names below bring their own leading backslash.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    // The result is ignored because the folder may exist already; a folder that cannot be used
    // shows up when the scripts are written.
    CreateDirectoryW(folder.c_str(), nullptr);
    if (UnixPath(folder).empty()) {
        error = "the user data folder has no Linux path (not running under Wine?)";
        return false;
    }
    const std::wstring& browser = launch.browser;
    const std::string unixBrowser = UnixPath(browser);
    if (unixBrowser.empty() || GetFileAttributesW(browser.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "the browser was not found";
        return false;
    }

    // Every file of this start carries a name of its own: environments started side by side
    // never read each other's.
    std::random_device random;
    // Nine characters, two numbers of eight hex digits and the terminator take 26 of the 32
    // places.
    wchar_t name[32];
    std::swprintf(name, 32, L"\\standin-%08x%08x", random(), random());
    const std::wstring launcherFile = folder + name + L".sh";
    const std::wstring bridgeFile = folder + name + L".mjs";
    const std::wstring announceFile = folder + name + L".json";
    if (!WriteWholeFile(launcherFile, kStandinLauncherScript) ||
        !WriteWholeFile(bridgeFile, kDevToolsBridgeScript)) {
        error = "cannot write the browser launcher";
        return false;
    }

    // The order matters: the shell takes the first entry as its script and hands the rest to it by
    // position, with the browser's own switches after the browser path.
    std::vector<std::wstring> arguments = {
        UnixArgument(launcherFile),
        UnixArgument(announceFile),
        UnixArgument(folder),
        UnixArgument(bridgeFile),
        launch.endpointFile.empty() ? L"private" : L"attach",
        Glimtak::ToWide(Glimtak::Utf8ToUtf16(unixBrowser)),
        L"--headless",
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

    std::wstring commandLine = kShell;
    for (const auto& argument : arguments)
        commandLine += L" " + QuoteArgument(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(kShell, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        // Nothing has run yet that could use the scripts, so they are removed here.
        DeleteFileW(launcherFile.c_str());
        DeleteFileW(bridgeFile.c_str());
        error = "cannot start the browser launcher";
        return false;
    }
    // Wine hands out no process handle for a Linux child, and the thread value it leaves is not
    // ours to close: closing it can close whatever later receives the same value (our socket).
    if (process.hProcess != nullptr) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    // The bridge renames a finished announcement into place, so a text read is a whole one.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string content;
    // A missing or not yet readable file just means another try 50 ms later, until the deadline.
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadWholeFile(announceFile, content)) {
            DeleteFileW(announceFile.c_str());
            JsonValue announced;
            if (!ParseJson(content, announced)) {
                error = "the browser bridge announced nothing readable";
                return false;
            }
            if (!announced.StringAt("error").empty()) {
                error = announced.StringAt("error");
                return false;
            }
            const double port = announced.NumberAt("port");
            // The range is checked before the cast, because converting a number that does not fit
            // is undefined. A port of 70000 becomes 0 and is refused below, and so is 0.5, which
            // the cast cuts to 0.
            endpoint.port = port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 0;
            endpoint.token = announced.StringAt("token");
            if (endpoint.port == 0 || endpoint.token.empty()) {
                error = "the browser bridge announced no endpoint";
                return false;
            }
            // Only in attach mode: leaves the socket the bridge announced where another program
            // can pick it up. Failing to write it does not fail the start.
            if (!launch.endpointFile.empty())
                WriteWholeFile(launch.endpointFile, "unix:" + announced.StringAt("socket") + "\n");
            return true;
        }
        Sleep(50);
    }
    error = "the browser bridge did not start";
    return false;
}

}  // namespace WebView2Standin
