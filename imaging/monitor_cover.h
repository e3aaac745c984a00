#pragma once
// Parts of the virtual screen that no monitor shows. Windows reads them back as black; other
// screens (an X server under Wine) hold whatever was last drawn there, so a capture blackens
// them itself. Portable.

#include <cstdint>
#include <vector>

namespace Glimtak {

// A monitor's rectangle in virtual-screen pixels; right and bottom are outside it.
struct MonitorBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A 32-bit top-down image (blue, green, red, alpha) whose top-left pixel shows the screen point
// (originX, originY): every pixel that none of the monitors covers becomes opaque black, the
// others keep their bytes. With no monitors at all, nothing is covered.
void BlackenUncoveredPixels(std::uint8_t* bits, int width, int height, int stride, int originX,
                            int originY, const std::vector<MonitorBox>& monitors);

// True when the monitors together cover every pixel of the rectangle (left, top)-(right, bottom).
bool MonitorsCoverRect(int left, int top, int right, int bottom,
                       const std::vector<MonitorBox>& monitors);

}  // namespace Glimtak
