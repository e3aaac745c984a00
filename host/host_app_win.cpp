/*
 * Turns the tool's configuration into the host's working state, replacing absent values with
 * defaults. Order matters: the splash class name is built from the finished main class name, and
 * the window title starts as a copy of the finished title.
 */
#include "host/host_app.h"

#include "common/wide_text_win.h"
#include "host/tool_names.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {
namespace {

std::u16string OrEmpty(const wchar_t* text) {
    return Glimtak::FromWide(text);
}

}  // namespace

void InitHostApp(HostApp& app, const HostConfig& config) {
    // A shallow copy: its string pointers still refer to the caller's text.
    app.config = config;
    // A null name yields the module of the running executable.
    app.module = config.instance != nullptr ? config.instance : GetModuleHandleW(nullptr);

    const std::u16string toolName = Glimtak::FromWide(ToolName());
    app.windowClassName = Glimtak::ToWide(
        WindowClassName(OrEmpty(config.windowClass), toolName, config.singleInstance != 0));
    app.splashClassName = Glimtak::ToWide(SplashClassName(Glimtak::FromWide(app.windowClassName)));
    const std::u16string title = OrEmpty(config.defaultTitle);
    app.title = Glimtak::ToWide(title.empty() ? std::u16string(kDefaultTitle) : title);
    app.windowTitle = app.title;
    const std::u16string subfolder = OrEmpty(config.userDataSubfolder);
    app.userDataSubfolder =
        Glimtak::ToWide(subfolder.empty() ? DefaultUserDataSubfolder(toolName) : subfolder);
    // Assigning a null pointer to a std::wstring is undefined, hence the explicit empty text.
    app.launchArgs = config.commandLine != nullptr ? config.commandLine : L"";

    app.themeColor = config.backgroundColor;
    app.borderColor = config.backgroundColor;
    app.saveSize = true;
    app.savePos = true;
}

}  // namespace WebView2ToolHost
