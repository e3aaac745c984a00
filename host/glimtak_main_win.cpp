// Glimtak's entry point: the help mode for a switch-like first argument, otherwise the host
// configured with the capture engine.

#include <windows.h>

#include <string>

#include "cli/command_line_win.h"
#include "cli/help_mode.h"
#include "cli/help_rules.h"
#include "common/wide_text_win.h"
#include "engine/run_ui_command.h"
#include "host/host_config.h"
#include "host/tool_names.h"

// Help mode returns before any host configuration is built. Otherwise the host runs on this
// thread, and its exit code becomes the process's.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    // Kept alive for the whole run: the host's configuration points into it.
    const std::wstring launchArgs =
        Glimtak::ToWide(WebView2ToolHost::TrimLaunchArguments(Glimtak::FromWide(commandLine)));

    const auto arguments = Glimtak::ProcessArguments();
    // Index 0 is the program itself, so two entries are needed before [1] may be read. A failed or
    // shorter parse goes on to the host.
    if (arguments && arguments->size() >= 2 && Glimtak::SelectsHelpMode((*arguments)[1]))
        return Glimtak::RunHelpMode();

    WebView2ToolHost::HostConfig config;
    config.instance = instance;
    config.windowClass = L"Orvane.WebView2ToolHost";
    config.defaultTitle = L"Tessel 工具";
    // Null makes InitHostApp derive the folder from the tool's name.
    config.userDataSubfolder = nullptr;
    config.appHost = L"app.local";
    config.mediaHost = L"media.local";
    config.extraBrowserArgs = nullptr;
    config.cliExeName = nullptr;
    config.commandLine = launchArgs.c_str();
    config.pageResourceId = 100;
    config.windowIconId = 1;
    config.pageIconResourceId = 2;
    config.defaultWidth = 1040;
    config.defaultHeight = 720;
    config.minWidth = 720;
    config.minHeight = 520;
    config.backgroundColor = RGB(0x14, 0x15, 0x18);
    config.revealTimeoutMs = 5000;
    config.loadedRevealTimeoutMs = 1500;
    // The main window adds 300 ms to this for its hard deadline: 2800 ms in all.
    config.closeTimeoutMs = 2500;
    // The cast accepts just a function of this exact signature.
    config.commandHandler =
        static_cast<int (*)(const wchar_t*, wchar_t*, int)>(&Glimtak::RunUiCommand);
    config.messageHandler = nullptr;
    config.messageContext = nullptr;
    // Zero makes a close go straight to shutdown, without asking the page first.
    config.pageAssistedClose = 0;
    config.writeWebFolder = 1;
    config.singleInstance = 1;
    return WebView2ToolHost::RunHost(&config);
}
