/*
 * Lets tests check image files by their pixels, detect whether a file was rewritten, and send real
 * input by starting xdotool. For the rewrite check, SetOldWriteTime puts the file's time far back,
 * and LastWriteTime read before and after the action is compared with SameFileTime. The helpers
 * share no state and report failure through their results.
 */
#include "tests/support/files_and_input_win.h"

#include <wincodec.h>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "common/scoped_win.h"

namespace Glimtak::Testing {
namespace {

constexpr GUID kFormat32bppBgra = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};
constexpr GUID kImagingFactory = {
    0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};

}  // namespace

DecodedImage DecodeImageFile(const std::string& utf8Path) {
    DecodedImage decoded;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ScopedComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(kImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IWICImagingFactory), factory.ReceiveVoid())))
        return decoded;
    const std::wstring path = ToWide(Utf8ToUtf16(utf8Path));
    ScopedComPtr<IWICBitmapDecoder> decoder;
    ScopedComPtr<IWICBitmapFrameDecode> frame;
    ScopedComPtr<IWICFormatConverter> converter;
    UINT width = 0;
    UINT height = 0;
    // Each step needs the object made by the one before, and the chain stops at the first failure
    // with ok still false. The format is read from the frame before conversion, so it describes
    // the file rather than the bgra buffer.
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand,
                                                  decoder.Receive())) ||
        FAILED(decoder->GetFrame(0, frame.Receive())) ||
        FAILED(frame->GetPixelFormat(&decoded.format)) ||
        FAILED(frame->GetResolution(&decoded.dpiX, &decoded.dpiY)) ||
        FAILED(frame->GetSize(&width, &height)) ||
        FAILED(factory->CreateFormatConverter(converter.Receive())) ||
        FAILED(converter->Initialize(frame.Get(), kFormat32bppBgra, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return decoded;
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    // Rows are packed without padding, as At() expects: a 3 by 2 image has a stride of 12 bytes
    // and a buffer of 24, with pixel (1, 1) at byte 16.
    decoded.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    decoded.ok = SUCCEEDED(converter->CopyPixels(
        nullptr, width * 4, static_cast<UINT>(decoded.bgra.size()), decoded.bgra.data()));
    return decoded;
}

FILETIME LastWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // On failure the zeroed data is returned, so two unreadable files compare as having the same
    // time.
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameFileTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool SetOldWriteTime(const std::wstring& path) {
    // OPEN_EXISTING keeps a missing file from being created, and the right to write attributes is
    // enough to change the time.
    const ScopedFileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    // The third field is the day of the week, which the conversion ignores; the fourth is the day
    // of the month.
    SYSTEMTIME old{2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME time{};
    SystemTimeToFileTime(&old, &time);
    // The null pointers leave the creation and access times as they were.
    return SetFileTime(file.Get(), nullptr, nullptr, &time) != FALSE;
}

bool Xdotool(const std::wstring& arguments) {
    // CreateProcessW may write to the command line, so it needs a mutable buffer. Arguments are
    // appended unquoted; callers quote them where needed.
    std::wstring command = L"Z:\\usr\\bin\\xdotool " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    const ScopedKernelHandle process(info.hProcess);
    const ScopedKernelHandle thread(info.hThread);
    // A Linux program started from Wine may report its end before it has done its work; callers
    // wait for the effect they expect rather than trust this wait.
    WaitForSingleObject(process.Get(), 15000);
    // True says only that the program started: neither its exit code nor a timeout of the wait is
    // reported.
    return true;
}

}  // namespace Glimtak::Testing
