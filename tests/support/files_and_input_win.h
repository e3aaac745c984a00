#pragma once
// Test helpers: decoding written image files, and real input through the display's test
// extension.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Glimtak::Testing {

struct DecodedImage {
    bool ok = false;
    GUID format = {};
    double dpiX = 0;
    double dpiY = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;  // converted to 32bppBGRA, top-down

    const std::uint8_t* At(int x, int y) const {
        return &bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     4];
    }
};

// Decodes a PNG, JPEG or BMP file (UTF-8 path) through WIC.
DecodedImage DecodeImageFile(const std::string& utf8Path);

// A file's last write time, zero when it cannot be read.
FILETIME LastWriteTime(const std::wstring& path);

bool SameFileTime(const FILETIME& a, const FILETIME& b);

// Sets a file's last write time to 2001, so that any later write shows; false when it cannot.
bool SetOldWriteTime(const std::wstring& path);

// Starts xdotool with the given arguments; false when it could not be started.
bool Xdotool(const std::wstring& arguments);

}  // namespace Glimtak::Testing
