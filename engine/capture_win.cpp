#include <windows.h>

#include "engine/capture_commands.h"
#include "engine/capture_options.h"
#include "engine/countdown.h"
#include "engine/capture_win.h"
#include "engine/engine_paths.h"
#include "host/host_hooks.h"
#include "engine/json_reply.h"
#include "engine/native_companion.h"
#include "engine/preview_size.h"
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
bool CaptureRegion(bool drawPointer, PixelImage& local, ErrorText message, std::string& failure) {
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

// Holding imageLock. The preview is at most 1400 × 900 so the page never loads a full capture.
bool WritePreview(EngineState& state) {
    const PixelImage& current = CurrentImage();
    const PreviewSize size = ComputePreviewSize(current.width, current.height);
    state.previewFolder = PreviewFolder();
    state.previewFile = state.previewFolder + "\\preview.png";
    const ScopedThreadCom com;
    char message[256] = {};
    if (size.width == current.width && size.height == current.height) {
        return EncodePreviewPng(current, state.previewFile.c_str(), {message, sizeof(message)});
    }
    PixelImage preview;
    if (!preview.Create(size.width, size.height))
        return false;
    SetStretchBltMode(preview.dc, HALFTONE);
    SetBrushOrgEx(preview.dc, 0, 0, nullptr);
    StretchBlt(preview.dc, 0, 0, size.width, size.height, current.dc, 0, 0, current.width,
               current.height, SRCCOPY);
    GdiFlush();
    // The stretch does not promise alpha bytes; a see-through preview would show nothing.
    preview.MakeOpaque();
    return EncodePreviewPng(preview, state.previewFile.c_str(), {message, sizeof(message)});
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
        if (!CaptureRegion(drawPointer, local, message, failure))
            return false;
        captured = failure.empty();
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

    const std::lock_guard guard(state.imageLock);
    // The new capture takes the place of the old one without a second full-size copy; the old
    // buffer is kept for the next capture when it has the screen's size.
    FullSizeImages().Give(CurrentImage());
    CurrentImage() = std::move(local);
    if (!WritePreview(state)) {
        failure = "写入预览图失败";
        return false;
    }
    KeepCaptureInSession(state);
    return true;
}

int CaptureCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    const CaptureRequest request = ReadCaptureRequest(tokens, state.settings);
    std::string failure;
    if (!CaptureNow(state, request.mode, request.drawPointer, request.delay, failure)) {
        return ErrorReply(out, capacity, 2, failure.empty() ? "已取消" : failure);
    }
    return OkReply(out, capacity, StatePayload(state) + SessionReplyMembers(state));
}

int ClearCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    ForgetCurrentImage(state);
    ForgetSessionScreen();
    return OkReply(out, capacity, StatePayload(state));
}

}  // namespace Glimtak
