/*
 * Builds a complete bitmap in global memory first and opens the clipboard only afterwards. Other
 * programs are thus kept out only briefly, and a failed allocation leaves the clipboard's contents
 * alone.
 */
#include "imaging/clipboard_image.h"

#include <windows.h>

#include <cstring>

#include "imaging/pixel_rows.h"
#include "common/scoped_win.h"

namespace Glimtak {
namespace {

constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenRetryMs = 10;

bool OpenClipboardPatiently() {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        // Another program usually holds the clipboard only for a moment, so a short wait and a
        // retry often succeed.
        Sleep(kOpenRetryMs);
    }
    return false;
}

}  // namespace

bool CopyImageToClipboard(const PixelImage& image, ErrorText error) {
    if (!image.IsValid()) {
        ReportError(error, "图像无效");
        return false;
    }
    // Widened before multiplying, so the product is not computed in int.
    const SIZE_T pixelBytes =
        static_cast<SIZE_T>(image.width) * static_cast<SIZE_T>(image.height) * 4;
    // SetClipboardData needs movable memory. The wrapper keeps ownership until the clipboard has
    // accepted the block.
    ScopedGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, pixelBytes + sizeof(BITMAPINFOHEADER)));
    if (!memory) {
        ReportError(error, "分配剪贴板内存失败");
        return false;
    }
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(memory.Get()));
    if (bytes == nullptr) {
        ReportError(error, "锁定剪贴板内存失败");
        return false;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = image.width;
    header.biHeight = image.height;  // positive: bottom-up rows
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(pixelBytes);
    std::memcpy(bytes, &header, sizeof(header));
    // The rows are turned over to match the positive height in the header.
    CopyRowsBottomUp(image.bits, image.width, image.height, image.stride, bytes + sizeof(header));
    GlobalUnlock(memory.Get());

    if (!OpenClipboardPatiently()) {
        ReportError(error, "打开剪贴板失败");
        return false;
    }
    bool placed = EmptyClipboard() != FALSE;
    if (placed)
        placed = SetClipboardData(CF_DIB, memory.Get()) != nullptr;
    // Closed on failure too, as an open clipboard blocks every other program.
    CloseClipboard();
    if (!placed) {
        ReportError(error, "写入剪贴板失败");
        return false;
    }
    memory.Release();  // the system owns it now
    ReportSuccess(error);
    return true;
}

}  // namespace Glimtak
