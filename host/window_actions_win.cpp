/*
 * Carries out the window actions that the page requests by string message. HandleWindowAction
 * classifies the text, then either updates the colours kept in HostApp or acts on the main window.
 * Colour messages work before the window exists, because the new values are stored first and shown
 * only if there is a window; the other actions need one.
 */
#include "host/window_actions_win.h"

#include <windows.h>

#include <string>

#include "common/wide_text_win.h"
#include "host/dwm_attributes_win.h"
#include "host/host_messages.h"
#include "host/host_seams_win.h"
#include "host/main_window_win.h"
#include "host/window_actions.h"

namespace WebView2ToolHost {
namespace {

// Without a window the colour just stays in app. With one, the whole client area is also
// invalidated, background included, so that it is repainted.
void ShowBorderColor(HostApp& app) {
    if (app.window == nullptr)
        return;
    SetDwmBorderColor(app.window, app.borderColor);
    InvalidateRect(app.window, nullptr, TRUE);
}

void ApplyTheme(HostApp& app, std::u16string_view message) {
    const COLORREF color = ThemeColorFor(message);
    if (color == app.themeColor)
        return;
    app.themeColor = color;
    // A border colour set by the page outlives theme changes; otherwise the border follows the
    // theme.
    if (!app.customBorder)
        app.borderColor = color;
    ShowBorderColor(app);
    SetControllerBackground(app, color);
}

void ApplyBorder(HostApp& app, std::u16string_view message) {
    const BorderChange change = ParseBorderMessage(message);
    switch (change.kind) {
        case BorderChange::Kind::Ignore:
            return;
        case BorderChange::Kind::Reset:
            app.customBorder = false;
            // ApplyTheme keeps themeColor current even while a custom border is shown, so a reset
            // lands on the present theme, not the one in force when the border was set.
            app.borderColor = app.themeColor;
            break;
        case BorderChange::Kind::Set:
            app.customBorder = true;
            app.borderColor = change.color;
            break;
    }
    ShowBorderColor(app);
}

}  // namespace

bool HandleWindowAction(HostApp& app, std::wstring_view message) {
    const std::u16string text = Glimtak::FromWide(message);
    const WindowAction action = ClassifyWindowMessage(text);
    const HWND window = app.window;
    const bool pageAssisted = app.config.pageAssistedClose != 0;
    switch (action) {
        case WindowAction::None:
            return false;
        case WindowAction::Theme:
            ApplyTheme(app, text);
            return true;
        case WindowAction::Border:
            ApplyBorder(app, text);
            return true;
        default:
            break;
    }
    // The message was still recognised, so the caller is told true and does not take it for
    // something else.
    if (window == nullptr)
        return true;
    switch (action) {
        case WindowAction::Drag:
            // Hands the mouse to the system's move loop, as a caption would.
            ReleaseCapture();
            // Sent, not posted: the call returns only when the window procedure has finished with
            // the message, which under the system's default handling is when the move ends.
            SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            break;
        case WindowAction::Minimize:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case WindowAction::ToggleMaximize:
            ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_SHOWMAXIMIZED);
            break;
        case WindowAction::Close:
            // Posted, so this handler can return to its caller before the close is processed.
            PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        case WindowAction::CloseReady:
            // Without page-assisted close, both close answers from the page are swallowed: nothing
            // happens, yet the result is true.
            if (pageAssisted)
                PostMessageW(window, WM_HOST_CLOSE_NOW, 0, 0);
            break;
        case WindowAction::CloseCancel:
            if (pageAssisted) {
                KillTimer(window, kCloseTimer);
                app.closePending = false;
            }
            break;
        case WindowAction::FirstFrame:
            PostMessageW(window, WM_HOST_FIRST_FRAME, 0, 0);
            DeliverLaunchArguments(app, false);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace WebView2ToolHost
