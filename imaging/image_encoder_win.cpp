/*
 * Encodes a PixelImage into a file, either through the portable PNG and JPEG writers or through
 * the Windows Imaging Component. Both public shortcuts end in EncodeImageFileWith, which checks
 * the input and picks the side. WriteOwnFile opens the file and hands the writers a FileSink to
 * stream into; WriteWithWic prepares COM, a factory and a bitmap, then lets WriteFile run the
 * stream, encoder and frame in order. Both sides report write failures through ReportWriteFailure,
 * so a full disk gives the same message either way.
 */
#include "imaging/image_encoder.h"

#include <windows.h>

#include <ocidl.h>
#include <wincodec.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "common/scoped_win.h"
#include "imaging/jpeg_writer.h"
#include "imaging/png_writer.h"

namespace Glimtak {
namespace {

// The WIC identifiers this encoder uses, spelled out so that no import library must carry them.
constexpr GUID kImagingFactory2 = {
    0x317d06e8, 0x5f24, 0x433d, {0xbd, 0xf7, 0x79, 0xce, 0x68, 0xd8, 0xab, 0xc2}};
constexpr GUID kPngContainer = {
    0x1b7cfaf4, 0x713f, 0x473c, {0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, 0xaf}};
constexpr GUID kJpegContainer = {
    0x19e4a5aa, 0x5662, 0x4fc5, {0xa0, 0xc0, 0x17, 0x58, 0x02, 0x8e, 0x10, 0x57}};
constexpr GUID kBmpContainer = {
    0x0af1d87e, 0xfcfe, 0x4188, {0xbd, 0xeb, 0xa7, 0x90, 0x64, 0x71, 0xcb, 0xe3}};
constexpr GUID kFormat32bppBgra = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};
constexpr GUID kFormat24bppBgr = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0c}};

// Counted in UTF-16 units, so a character outside the basic plane uses two of them.
constexpr std::size_t kMaxPathUnits = 1023;

// Saved PNGs go through our writer: on the screenshot corpus (bench/corpus) its files are within
// a few per cent of WIC's at the median and it is several times faster.
constexpr bool kOwnPngForSaves = true;

// Set once COM answers on the encoding thread; all encodes run on the engine's one worker.
bool comReady = false;

void EnsureCom() {
    if (comReady)
        return;
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE and RPC_E_CHANGED_MODE both mean that the thread already had COM, in the second case
    // with another threading model. Other results leave the flag unset and the next encode tries
    // again.
    if (result == S_OK || result == S_FALSE || result == RPC_E_CHANGED_MODE)
        comReady = true;
}

struct ContainerChoice {
    const GUID* container;
    const GUID* pixelFormat;
};

// Unknown numbers fall through to PNG, the only choice here that keeps alpha.
ContainerChoice ChooseContainer(int format) {
    if (format == 1)
        return {&kJpegContainer, &kFormat24bppBgr};
    if (format == 2)
        return {&kBmpContainer, &kFormat24bppBgr};
    return {&kPngContainer, &kFormat32bppBgra};
}

void ReportWriteFailure(ErrorText error, HRESULT result) {
    if (IsDiskFullResult(static_cast<std::uint32_t>(result)))
        ReportError(error, kDiskFull);
    else
        ReportErrorCode(error, "保存图片失败", static_cast<std::uint32_t>(result));
}

bool WidePath(const char* path, std::wstring* wide) {
    const std::string_view text(path);
    const std::u16string units = Utf8ToUtf16(text);
    // Converting back and comparing finds malformed UTF-8, which would not survive the round trip
    // and could otherwise name a different file. On refusal wide stays untouched.
    if (units.size() > kMaxPathUnits || Utf16ToUtf8(units) != text)
        return false;
    *wide = ToWide(units);
    return true;
}

HRESULT WriteJpegQuality(IPropertyBag2* bag, int quality) {
    // A local array, because pstrName takes a pointer to non-const characters.
    wchar_t name[] = L"ImageQuality";
    PROPBAG2 option = {};
    option.pstrName = name;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    // WIC expects this option as a float from 0 to 1, so 85 becomes 0.85.
    value.fltVal = static_cast<float>(quality) / 100.0f;
    return bag->Write(1, &option, &value);
}

// Steps from the stream to the committed file; the first failing result is returned.
HRESULT WriteFile(IWICImagingFactory* factory, IWICBitmap* bitmap, const std::wstring& path,
                  const PixelImage& image, int format, int quality) {
    const ContainerChoice choice = ChooseContainer(format);
    ScopedComPtr<IWICStream> stream;
    HRESULT result = factory->CreateStream(stream.Receive());
    if (SUCCEEDED(result))
        result = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    // Declared after the stream and therefore released before it, as the encoder writes into that
    // stream.
    ScopedComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(*choice.container, nullptr, encoder.Receive());
    if (SUCCEEDED(result))
        result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    ScopedComPtr<IWICBitmapFrameEncode> frame;
    ScopedComPtr<IPropertyBag2> bag;
    if (SUCCEEDED(result))
        result = encoder->CreateNewFrame(frame.Receive(), bag.Receive());
    // The option must be in the bag before frame->Initialize reads it; of the three containers
    // only JPEG has this one.
    if (SUCCEEDED(result) && format == 1 && bag)
        result = WriteJpegQuality(bag.Get(), quality);
    if (SUCCEEDED(result))
        result = frame->Initialize(bag.Get());
    if (SUCCEEDED(result))
        result = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
    if (SUCCEEDED(result))
        result = frame->SetResolution(96.0, 96.0);
    // Passed in and out: SetPixelFormat replaces it with the format that the encoder will really
    // take.
    WICPixelFormatGUID agreed = *choice.pixelFormat;
    if (SUCCEEDED(result))
        result = frame->SetPixelFormat(&agreed);
    if (FAILED(result))
        return result;

    // The encoder may answer with another pixel format; convert only then.
    ScopedComPtr<IWICFormatConverter> converter;
    IWICBitmapSource* source = bitmap;
    // bitmap is always 32-bit BGRA. A PNG encoder that agrees to that reads it directly, while a
    // 24-bit JPEG or BMP goes through the converter.
    if (!IsEqualGUID(agreed, kFormat32bppBgra)) {
        result = factory->CreateFormatConverter(converter.Receive());
        if (SUCCEEDED(result))
            result = converter->Initialize(bitmap, agreed, WICBitmapDitherTypeNone, nullptr, 0.0,
                                           WICBitmapPaletteTypeCustom);
        if (FAILED(result))
            return result;
        source = converter.Get();
    }
    result = frame->WriteSource(source, nullptr);
    // The frame has to be committed before its encoder; the encoder's commit finishes the file.
    if (SUCCEEDED(result))
        result = frame->Commit();
    if (SUCCEEDED(result))
        result = encoder->Commit();
    return result;
}

// The file our writers stream into; the first failure is kept as a result code.
struct FileSink {
    ScopedFileHandle file;
    HRESULT failure = S_OK;

    // Has the signature of ByteSink's write pointer, with context carrying the FileSink. It
    // returns true only once the whole piece is in the file, and an empty piece succeeds without a
    // system call.
    static bool Write(void* context, const std::uint8_t* data, std::size_t size) {
        auto* sink = static_cast<FileSink*>(context);
        while (size > 0) {
            // The system call counts in a DWORD, so larger data goes in pieces of at most 1 GiB:
            // 2.5 GiB takes three turns.
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD written = 0;
            // The leading :: selects the Windows function; without it the WriteFile of this
            // namespace would be found.
            if (!::WriteFile(sink->file.Get(), data, piece, &written, nullptr) ||
                written != piece) {
                sink->failure = HRESULT_FROM_WIN32(GetLastError());
                // A short write may leave no error code, and code 0 converts to S_OK; E_FAIL keeps
                // failure a failing value.
                if (SUCCEEDED(sink->failure))
                    sink->failure = E_FAIL;
                return false;
            }
            data += piece;
            size -= piece;
        }
        return true;
    }
};

// PNG or JPEG through our own writers, straight into the file.
bool WriteOwnFile(const PixelImage& image, const char* path, int format, int quality,
                  ErrorText error) {
    std::wstring widePath;
    if (!WidePath(path, &widePath)) {
        ReportError(error, "输出路径无效");
        return false;
    }
    FileSink sink;
    // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it until
    // the handle closes.
    sink.file.Reset(CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!sink.file.IsValid()) {
        ReportWriteFailure(error, HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    // The view borrows the image's pixels and out points at the local sink, so both serve only
    // during this call.
    const BgraView pixels{image.bits, image.width, image.height, image.stride};
    const ByteSink out{&sink, &FileSink::Write};
    // Format 2 does not arrive here, since EncodeImageFileWith sends it to WIC.
    const bool written = format == 1 ? WriteJpeg(pixels, quality, out) : WritePng(pixels, out);
    if (!written) {
        // A writer can also refuse its input without touching the sink. Then failure is still
        // S_OK, and E_FAIL is reported instead.
        ReportWriteFailure(error, FAILED(sink.failure) ? sink.failure : E_FAIL);
        return false;
    }
    ReportSuccess(error);
    return true;
}

bool WriteWithWic(const PixelImage& image, const char* path, int format, int quality,
                  ErrorText error) {
    EnsureCom();
    ScopedComPtr<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(kImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                      __uuidof(IWICImagingFactory), factory.ReceiveVoid());
    if (FAILED(result)) {
        ReportErrorCode(error, "创建 WIC 工厂失败", static_cast<std::uint32_t>(result));
        return false;
    }
    ScopedComPtr<IWICBitmap> bitmap;
    const UINT stride = static_cast<UINT>(image.stride);
    // The view of the memory is given as stride times height bytes, so both must describe the same
    // buffer as image.bits.
    result = factory->CreateBitmapFromMemory(
        static_cast<UINT>(image.width), static_cast<UINT>(image.height), kFormat32bppBgra, stride,
        stride * static_cast<UINT>(image.height), image.bits, bitmap.Receive());
    if (FAILED(result)) {
        ReportErrorCode(error, "创建 WIC 位图失败", static_cast<std::uint32_t>(result));
        return false;
    }
    std::wstring widePath;
    if (!WidePath(path, &widePath)) {
        ReportError(error, "输出路径无效");
        return false;
    }
    result = WriteFile(factory.Get(), bitmap.Get(), widePath, image, format, quality);
    if (FAILED(result)) {
        ReportWriteFailure(error, result);
        return false;
    }
    ReportSuccess(error);
    return true;
}

bool IsPng(int format) {
    return format != 1 && format != 2;
}

}  // namespace

bool IsDiskFullResult(std::uint32_t result) {
    const auto code = static_cast<HRESULT>(result);
    // File calls report a full disk with one of the two Win32 codes, storage streams with
    // STG_E_MEDIUMFULL.
    return code == HRESULT_FROM_WIN32(ERROR_DISK_FULL) ||
           code == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) || code == STG_E_MEDIUMFULL;
}

bool EncodeImageFileWith(ImageWriter writer, const PixelImage& image, const char* path, int format,
                         int quality, ErrorText error) {
    if (!image.IsValid() || path == nullptr || *path == 0) {
        ReportError(error, "图像或路径无效");
        return false;
    }
    // JPEG is always ours: WIC's JPEG encoder under Wine ignores the quality, so only our writer
    // honours the setting and gives the same file on every platform. BMP stays with WIC.
    bool own = false;
    // BMP goes to WIC even when our own side is forced, because there are only PNG and JPEG
    // writers. ImageWriter::Wic matches neither branch and leaves own false.
    if (writer == ImageWriter::Own)
        own = format != 2;
    else if (writer == ImageWriter::Routed)
        own = format == 1 || (IsPng(format) && kOwnPngForSaves);
    if (own)
        return WriteOwnFile(image, path, format, quality, error);
    return WriteWithWic(image, path, format, quality, error);
}

bool EncodeImageFile(const PixelImage& image, const char* path, int format, int quality,
                     ErrorText error) {
    return EncodeImageFileWith(ImageWriter::Routed, image, path, format, quality, error);
}

bool EncodePreviewPng(const PixelImage& image, const char* path, ErrorText error) {
    // The quality of 100 only fills the parameter; format 0 is PNG, which does not use it.
    return EncodeImageFileWith(ImageWriter::Own, image, path, 0, 100, error);
}

}  // namespace Glimtak
