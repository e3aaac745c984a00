#include <windows.h>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/capture_commands.h"
#include "engine/capture_options.h"
#include "engine/countdown.h"
#include "engine/capture_win.h"
#include "engine/engine_paths.h"
#include "common/host_hooks_win.h"
#include "engine/json_reply.h"
#include "engine/native_companion.h"
#include "engine/region_repeat_win.h"
#include "engine/session_store.h"
#include "engine/thread_com_win.h"
#include "imaging/image_encoder.h"
#include "imaging/pixel_image_pool.h"
#include "imaging/region_overlay.h"
#include "imaging/screen_capture.h"

namespace Glimtak {
namespace {

constexpr int kMessageBytes = 512;

void HideHostWindow() {
    if (const HWND host = WebView2ToolHost::HostMainWindow.load())
        ShowWindow(host, SW_HIDE);
}

void ShowHostWindow() {
    if (const HWND host = WebView2ToolHost::HostMainWindow.load()) {
        ShowWindow(host, SW_SHOW);
        SetForegroundWindow(host);
    }
}

// Region mode: the whole virtual screen is frozen once, the user picks on it, and the pick is
// cropped out of that frozen image.
bool CaptureRegion(bool drawPointer, PixelImage& local, ErrorText message, std::string& failure,
                   RECT& chosen) {
    RECT screenRect{};
    GetVirtualScreenRect(&screenRect);
    PooledImage pooled;
    PixelImage& frozen = pooled.image;
    FullSizeImages().Take(screenRect.right - screenRect.left, screenRect.bottom - screenRect.top,
                          frozen);
    if (!CaptureVirtualScreen(&frozen, message)) {
        ShowHostWindow();
        failure = message.buffer[0] != 0 ? message.buffer : "抓取屏幕失败";
        return false;
    }
    RegionOverlay overlay;
    overlay.Reset();
    RegionResult selection;
    if (!SelectRegion(overlay, WebView2ToolHost::HostMainWindow.load(), frozen, screenRect,
                      &selection)) {
        ShowHostWindow();
        failure = "已取消";
        return false;
    }
    const RECT& rect = selection.rect;
    chosen = rect;
    if (local.CropFrom(frozen, rect.left - screenRect.left, rect.top - screenRect.top,
                       rect.right - rect.left, rect.bottom - rect.top)) {
        if (drawPointer)
            DrawCursorInto(local, rect);
    } else {
        failure = "裁剪选区失败";
    }
    return true;
}

}  // namespace

// The preview is the capture itself, pixel for pixel, so the page can show it at any zoom and
// compute effects from the real pixels. It is written whole into a file of its own and only then
// moved over preview.png: a failed write leaves the page's preview as it was. Holds no lock; the
// capture is not yet the engine's.
bool WritePreview(const PixelImage& capture, std::string& previewFolder) {
    previewFolder = PreviewFolder();
    // A name of this process's own: another engine may write its preview into the same folder.
    const std::string written =
        previewFolder + "\\preview-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    const ScopedThreadCom com;
    char message[256] = {};
    const bool encoded = EncodePreviewPng(capture, written.c_str(), {message, sizeof(message)});
    const std::wstring wideWritten = ToWide(Utf8ToUtf16(written));
    if (encoded && MoveFileExW(wideWritten.c_str(),
                               ToWide(Utf8ToUtf16(previewFolder + "\\preview.png")).c_str(),
                               MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    DeleteFileW(wideWritten.c_str());
    return false;
}

bool MakeCurrentImage(EngineState& state, PixelImage& image, std::string& failure) {
    // The engine's picture changes only with a preview the page can show: until then the
    // earlier one and its preview stay whole.
    std::string previewFolder;
    if (!WritePreview(image, previewFolder)) {
        failure = "写入预览图失败";
        return false;
    }
    const std::lock_guard guard(state.imageLock);
    state.previewFolder = previewFolder;
    state.previewFile = previewFolder + "\\preview.png";
    // The new picture takes the place of the old one without a second full-size copy; the old
    // buffer is kept for the next capture when it has the screen's size.
    FullSizeImages().Give(CurrentImage());
    CurrentImage() = std::move(image);
    return true;
}

PixelImage& CurrentImage() {
    static PixelImage image;
    return image;
}

ImageSummary CurrentImageSummary(EngineState& state) {
    const std::lock_guard guard(state.imageLock);
    const PixelImage& image = CurrentImage();
    if (!image.IsValid())
        return {};
    return {true, image.width, image.height};
}

void ForgetCurrentImage(EngineState& state) {
    const std::lock_guard guard(state.imageLock);
    CurrentImage().Release();
    state.previewFile.clear();
    // Spare buffers live only as long as a capture does.
    FullSizeImages().Clear();
}

bool CaptureNow(EngineState& state, int mode, bool drawPointer, int delaySeconds,
                std::string& failure) {
    EnsureTrayAndHotkey();
    HideHostWindow();
    ShowCountdown(delaySeconds);

    PixelImage local;
    RECT screenRect{};
    char buffer[kMessageBytes] = {};
    const ErrorText message{buffer, kMessageBytes};
    bool captured = false;
    if (mode == 1) {
        // The pointer is never drawn into a window capture.
        const HWND foreground = GetForegroundWindow();
        RECT bounds{};
        if (foreground != nullptr && foreground != WebView2ToolHost::HostMainWindow.load()) {
            captured = CaptureWindow(foreground, &local, &bounds, message);
        } else {
            captured = CaptureActiveWindow(&local, &bounds, message);
        }
    } else if (mode == 2) {
        RECT chosen{};
        if (!CaptureRegion(drawPointer, local, message, failure, chosen))
            return false;
        captured = failure.empty();
        if (captured)
            RememberRegion(state, chosen);
    } else if (mode == kRepeatRegionMode) {
        captured = CaptureLastRegion(state.hotkeys.lastRegion, drawPointer, local, message);
    } else {
        // The full screen lands in a spare buffer of the last capture's size when there is one.
        RECT screen{};
        GetVirtualScreenRect(&screen);
        FullSizeImages().Take(screen.right - screen.left, screen.bottom - screen.top, local);
        captured = CaptureVirtualScreen(&local, message);
        if (captured) {
            GetVirtualScreenRect(&screenRect);
            if (drawPointer)
                DrawCursorInto(local, screenRect);
        }
    }

    ShowHostWindow();
    if (!captured) {
        if (failure.empty())
            failure = buffer[0] != 0 ? buffer : "截图失败";
        return false;
    }

    if (!MakeCurrentImage(state, local, failure))
        return false;
    const std::lock_guard guard(state.imageLock);
    KeepCaptureInSession(state);
    return true;
}

int CaptureCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    const CaptureRequest request = ReadCaptureRequest(tokens, state.settings);
    if (request.repeatRegion) {
        if (const char* problem = LastRegionProblem(state.hotkeys.lastRegion))
            return ErrorReply(out, capacity, 2, problem);
    }
    const int mode = request.repeatRegion ? kRepeatRegionMode : request.mode;
    std::string failure;
    if (!CaptureNow(state, mode, request.drawPointer, request.delay, failure)) {
        return ErrorReply(out, capacity, 2, failure.empty() ? "已取消" : failure);
    }
    return StateWithSessionReply(state, out, capacity);
}

int ClearCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    ForgetCurrentImage(state);
    ForgetSessionScreen();
    return OkReply(out, capacity, StatePayload(state));
}

}  // namespace Glimtak
