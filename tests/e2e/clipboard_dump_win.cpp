// Test helper: writes the clipboard's device-independent bitmap to a file as a binary PPM (P6),
// top row first, so that tests outside Wine can read what a paste would get.
//   e2e_clipboard_dump.exe OUTPUT.ppm
// Exit codes: 0 written, 1 no bitmap on the clipboard, 2 a bitmap layout this helper does not
// read, 3 the file could not be written.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads one pixel of a 24- or 32-bit BI_RGB/BI_BITFIELDS row as red, green, blue.
void Pixel(const std::uint8_t* row, int x, int bits, std::uint8_t rgb[3]) {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
}

int Dump(const BITMAPINFOHEADER& header, std::size_t bytes, const std::wstring& path) {
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const int bits = header.biBitCount;
    if (width <= 0 || height <= 0 || (bits != 24 && bits != 32) ||
        (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS))
        return 2;
    std::size_t offset = header.biSize;
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER))
        offset += 3 * sizeof(DWORD);
    const std::size_t stride = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
    if (offset + stride * static_cast<std::size_t>(height) > bytes)
        return 2;
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(&header) + offset;

    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    out.reserve(out.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        const int source = header.biHeight < 0 ? y : height - 1 - y;
        const std::uint8_t* row = pixels + stride * static_cast<std::size_t>(source);
        for (int x = 0; x < width; ++x) {
            std::uint8_t rgb[3];
            Pixel(row, x, bits, rgb);
            out.append(reinterpret_cast<const char*>(rgb), 3);
        }
    }
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr)
        return 3;
    const bool written = fwrite(out.data(), 1, out.size(), file) == out.size();
    return fclose(file) == 0 && written ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 3;
    if (!OpenClipboard(nullptr))
        return 1;
    int code = 1;
    if (HANDLE data = GetClipboardData(CF_DIB)) {
        if (const void* locked = GlobalLock(data)) {
            code = Dump(*static_cast<const BITMAPINFOHEADER*>(locked), GlobalSize(data), argv[1]);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return code;
}
