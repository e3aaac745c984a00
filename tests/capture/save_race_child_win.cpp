// Test helper: one of two writers saving into one folder under one fixed template at the same
// time. Arguments: folder (UTF-16 path), writer number (0..255), number of saves, and the name of
// an event that starts every writer at once. Each file's pixels carry the writer and the save
// number, so that a file overwritten by the other writer shows. Exits with the number of failed
// saves, after printing each failure's message.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/image_file_save.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 5)
        return 100;
    const std::string folder = Glimtak::Utf16ToUtf8(Glimtak::FromWide(argv[1]));
    const int writer = _wtoi(argv[2]);
    const int saves = _wtoi(argv[3]);
    if (HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, argv[4])) {
        WaitForSingleObject(start, 120000);
        CloseHandle(start);
    }
    Glimtak::PixelImage image;
    if (!image.Create(16, 16))
        return 101;
    int failures = 0;
    for (int save = 0; save < saves; ++save) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                std::uint8_t* pixel = image.PixelAddress(x, y);
                pixel[0] = static_cast<std::uint8_t>(save & 0xFF);
                pixel[1] = static_cast<std::uint8_t>(save >> 8);
                pixel[2] = static_cast<std::uint8_t>(writer);
                pixel[3] = 255;
            }
        }
        char message[512] = {};
        std::string path;
        if (!Glimtak::SaveNewImageFile(image, folder.c_str(), "race", 0, 100, path,
                                       {message, sizeof(message)})) {
            std::printf("save %d failed: %s\n", save, message);
            ++failures;
        }
    }
    std::fflush(stdout);
    return failures;
}
