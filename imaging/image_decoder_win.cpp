/*
 * Decodes the first frame of a picture file with the Windows Imaging Component. One factory makes
 * the file decoder and a format converter; the converter wraps the frame and delivers its pixels
 * as 32-bit BGRA straight into the PixelImage. Each step needs the one before it, and the first
 * failure fills the error text and returns false, leaving the image released.
 */
#include "imaging/image_decoder.h"

#include <windows.h>

#include <wincodec.h>

#include <string>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"

namespace Glimtak {
namespace {

constexpr GUID kImagingFactory2 = {
    0x317d06e8, 0x5f24, 0x433d, {0xbd, 0xf7, 0x79, 0xce, 0x68, 0xd8, 0xab, 0xc2}};
constexpr GUID kFormat32bppBgra = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};

// Returns false so that a caller can report and leave in one statement.
bool Fail(ErrorText error, const char* message, HRESULT result) {
    ReportErrorCode(error, message, static_cast<std::uint32_t>(result));
    return false;
}

}  // namespace

bool DecodeImageFile(const char* path, PixelImage& out, ErrorText error) {
    // Emptied before any check, so a failed call cannot leave the previous picture in out.
    out.Release();
    if (path == nullptr || *path == 0) {
        ReportError(error, "图像路径无效");
        return false;
    }
    ScopedComPtr<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(kImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                      __uuidof(IWICImagingFactory), factory.ReceiveVoid());
    if (FAILED(result))
        return Fail(error, "创建 WIC 工厂失败", result);
    const std::wstring widePath = ToWide(Utf8ToUtf16(path));
    ScopedComPtr<IWICBitmapDecoder> decoder;
    result = factory->CreateDecoderFromFilename(widePath.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.Receive());
    if (FAILED(result))
        return Fail(error, "读取图像文件失败", result);
    ScopedComPtr<IWICBitmapFrameDecode> frame;
    result = decoder->GetFrame(0, frame.Receive());
    if (FAILED(result))
        return Fail(error, "读取图像文件失败", result);
    ScopedComPtr<IWICFormatConverter> converter;
    result = factory->CreateFormatConverter(converter.Receive());
    if (SUCCEEDED(result)) {
        result = converter->Initialize(frame.Get(), kFormat32bppBgra, WICBitmapDitherTypeNone,
                                       nullptr, 0.0, WICBitmapPaletteTypeCustom);
    }
    if (FAILED(result))
        return Fail(error, "转换图像格式失败", result);
    UINT width = 0;
    UINT height = 0;
    result = converter->GetSize(&width, &height);
    if (FAILED(result))
        return Fail(error, "读取图像文件失败", result);
    // The sides are compared while still unsigned, so a huge value is refused before the casts to
    // int; Create runs only for sizes that passed.
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        !out.Create(static_cast<int>(width), static_cast<int>(height))) {
        ReportError(error, "内存不足，无法读取图像");
        return false;
    }
    // Completes the thread's batched GDI calls, so none is still pending when the pixels are
    // written directly.
    GdiFlush();
    const UINT stride = static_cast<UINT>(out.stride);
    // The size is the whole buffer: a stride of 7680 and 1080 rows give 8,294,400 bytes.
    result = converter->CopyPixels(nullptr, stride, stride * height, out.bits);
    if (FAILED(result)) {
        out.Release();
        return Fail(error, "读取图像文件失败", result);
    }
    ReportSuccess(error);
    return true;
}

}  // namespace Glimtak
