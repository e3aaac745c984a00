// Pixel images and screen capture against real GDI, with windows these tests create and paint.

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "imaging/dpi.h"
#include "imaging/pixel_image.h"
#include "imaging/screen_capture.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

using Testing::PatternAt;
using Testing::PumpMessagesFor;
using Testing::TestWindow;

// Checks pixel images (creation, memory layout, copying, moving, cropping) and then the screen
// capture, DPI and pointer drawing functions that fill or change them. The capture tests put up a
// window painted with a position-dependent pattern, capture it and compare each pixel, so a shift,
// a gap or swapped channels shows. Screen coordinates start from the virtual screen's corner, read
// anew before each test. Failing calls are checked for their message text and for what they leave
// in an image that was valid before.
struct Message {
    // The starting text lets a test tell a message that was cleared from one that was never
    // written: success must leave "".
    char text[512] = "untouched";
    ErrorText Get() { return {text, sizeof(text)}; }
};

// The offsets say which pattern position image pixel (0, 0) shows, so that a capture of part of a
// window can be compared too. Bytes are read as blue, green, red, alpha, and alpha must be 255.
void ExpectPattern(const PixelImage& image, int offsetX, int offsetY) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Testing::PatternColor want = PatternAt(x + offsetX, y + offsetY);
            const std::uint8_t* pixel = image.PixelAddress(x, y);
            if (pixel[0] != want.blue || pixel[1] != want.green || pixel[2] != want.red ||
                pixel[3] != 255) {
                // Only the first three wrong pixels are named, as a shifted image would otherwise
                // report thousands; the total follows at the end.
                if (++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

void Fill(PixelImage& image, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
          std::uint8_t alpha) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* pixel = image.PixelAddress(x, y);
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
            pixel[3] = alpha;
        }
    }
}

TEST(PixelImage, SizeLimits) {
    PixelImage image;
    // 32768 is the largest side accepted, and 32769 is refused below.
    ASSERT_TRUE(image.Create(32768, 1));
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.stride, 32768 * 4);
    EXPECT_EQ(image.ColorAt(32767, 0), 0);
    EXPECT_EQ(image.PixelAddress(32767, 0)[3], 0) << "fresh pixels are transparent black";

    const int bad[][2] = {{32769, 1}, {1, 32769}, {0, 5}, {5, 0}, {-1, 5}};
    // The first refused size meets the valid 32768 x 1 image, so a failed Create must also drop
    // what the record held before.
    for (const auto& size : bad) {
        EXPECT_FALSE(image.Create(size[0], size[1])) << size[0] << " x " << size[1];
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.bits, nullptr);
        EXPECT_EQ(image.dc, nullptr);
        EXPECT_EQ(image.bitmap, nullptr);
    }
}

TEST(PixelImage, ColorAtByteOrderAndBounds) {
    PixelImage image;
    ASSERT_TRUE(image.Create(3, 2));
    std::uint8_t* pixel = image.PixelAddress(2, 1);
    // Rows are 3 * 4 = 12 bytes here, so pixel (2, 1) lies at 12 + 8 = 20 bytes from the start.
    ASSERT_EQ(pixel, image.bits + 1 * image.stride + 2 * 4);
    pixel[0] = 0x10;  // blue
    pixel[1] = 0x20;  // green
    pixel[2] = 0x30;  // red
    // ColorAt gives a COLORREF: blue 0x10 moves to bits 16 to 23, and red 0x30 stays in the low
    // byte.
    EXPECT_EQ(image.ColorAt(2, 1), 0x00102030);
    // GDI reads the same memory: red in the low byte of a COLORREF.
    EXPECT_EQ(GetPixel(image.dc, 2, 1), RGB(0x30, 0x20, 0x10));
    // In a 3 x 2 image the last valid pixel is (2, 1), so x = 3 and y = 2 are the first ones
    // outside. No colour can equal -1, because a COLORREF from ColorAt has a zero top byte.
    for (const POINT outside : {POINT{-1, 0}, POINT{3, 0}, POINT{0, 2}, POINT{0, -1}}) {
        EXPECT_EQ(image.ColorAt(outside.x, outside.y), -1);
        EXPECT_EQ(image.PixelAddress(outside.x, outside.y), nullptr);
    }
    PixelImage empty;
    EXPECT_EQ(empty.ColorAt(0, 0), -1);
    empty.MakeOpaque();  // harmless on an empty record
    empty.Release();
    EXPECT_FALSE(empty.IsValid());
}

TEST(PixelImage, GdiDrawsIntoTheSameTopDownMemory) {
    PixelImage image;
    ASSERT_TRUE(image.Create(10, 10));
    RECT top = {0, 0, 10, 1};
    HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
    FillRect(image.dc, &top, brush);
    DeleteObject(brush);
    // GDI may batch drawing calls, so they must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    // RGB(200, 100, 50) is stored blue first, which gives the bytes 50, 100, 200.
    EXPECT_EQ(image.bits[0], 50);
    EXPECT_EQ(image.bits[1], 100);
    EXPECT_EQ(image.bits[2], 200);
    EXPECT_EQ(image.ColorAt(0, 9), 0) << "row 0 is the top row";
}

TEST(PixelImage, CopyFromIsIndependent) {
    PixelImage source;
    ASSERT_TRUE(source.Create(4, 3));
    Fill(source, 1, 2, 3, 4);
    PixelImage copy;
    EXPECT_FALSE(copy.CopyFrom(PixelImage{}));
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_NE(copy.bitmap, source.bitmap);
    EXPECT_EQ(std::memcmp(copy.bits, source.bits, 4 * 3 * 4), 0);
    const HBITMAP kept = copy.bitmap;
    // Changes the source only after the first copy, so that the second copy has something new to
    // carry over into the kept bitmap.
    source.PixelAddress(0, 0)[0] = 99;
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.bitmap, kept) << "same size reuses the bitmap";
    EXPECT_EQ(copy.PixelAddress(0, 0)[0], 99);
    PixelImage other;
    ASSERT_TRUE(other.Create(9, 9));
    // The 9 x 9 target has to take the source's size, not just receive pixels in its corner.
    ASSERT_TRUE(other.CopyFrom(source));
    EXPECT_EQ(other.width, 4);
    EXPECT_EQ(other.height, 3);
}

TEST(PixelImage, MoveHandsOverOwnership) {
    PixelImage first;
    ASSERT_TRUE(first.Create(2, 2));
    const HBITMAP bitmap = first.bitmap;
    PixelImage second(std::move(first));
    // The moved-from image must be empty, or two records would own one bitmap and both would
    // release it.
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(second.bitmap, bitmap);
    PixelImage third;
    third = std::move(second);
    EXPECT_EQ(third.bitmap, bitmap);
    EXPECT_FALSE(second.IsValid());
}

struct CropCase {
    const char* name;
    int x, y, width, height;
};

// Source pixel (x, y) holds blue = x, green = y, red = 7, alpha 0x33; crops must show those
// exactly where they overlap and opaque black elsewhere.
TEST(PixelImage, CropTable) {
    PixelImage source;
    ASSERT_TRUE(source.Create(20, 10));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* pixel = source.PixelAddress(x, y);
            // Each pixel stores its own coordinates, so a crop that is off by one column or row
            // gives a wrong byte.
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = 7;
            pixel[3] = 0x33;
        }
    }
    const CropCase cases[] = {
        {"inside", 3, 2, 5, 4},
        {"straddling the left edge", -3, 1, 6, 3},
        {"straddling the bottom right", 17, 8, 6, 5},
        {"larger than the source", -2, -2, 24, 14},
        {"entirely outside", 40, 40, 5, 5},
        {"entirely left", -10, 0, 5, 5},
        {"far outside the int range", 2147483000, -2147483000, 3, 3},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixelImage crop;
        ASSERT_TRUE(crop.CropFrom(source, c.x, c.y, c.width, c.height));
        ASSERT_EQ(crop.width, c.width);
        ASSERT_EQ(crop.height, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Widened before the addition, so that coordinates near the int limits cannot
                // overflow in the check itself.
                const long long sx = static_cast<long long>(c.x) + x;
                const long long sy = static_cast<long long>(c.y) + y;
                const std::uint8_t* pixel = crop.PixelAddress(x, y);
                // For the crop at x = -3 with width 6, columns 0 to 2 fall outside the source and
                // columns 3 to 5 show source columns 0 to 2. For the one at (17, 8), only columns
                // 0 to 2 and rows 0 and 1 overlap.
                if (sx >= 0 && sx < 20 && sy >= 0 && sy < 10) {
                    ASSERT_EQ(pixel[0], sx);
                    ASSERT_EQ(pixel[1], sy);
                    ASSERT_EQ(pixel[2], 7);
                    ASSERT_EQ(pixel[3], 0x33) << "alpha is copied as it is";
                } else {
                    ASSERT_EQ(crop.ColorAt(x, y), 0) << x << "," << y;
                    // ColorAt leaves alpha out, so the opaque part of "opaque black" needs its own
                    // check.
                    ASSERT_EQ(pixel[3], 255);
                }
            }
        }
    }
    PixelImage crop;
    EXPECT_FALSE(crop.CropFrom(source, 0, 0, 0, 5));
    EXPECT_FALSE(crop.CropFrom(PixelImage{}, 0, 0, 5, 5));
    ASSERT_TRUE(crop.Create(2, 2));
    // Source and destination are one object here; the call must refuse and leave the 2 x 2 image
    // usable.
    EXPECT_FALSE(crop.CropFrom(crop, 0, 0, 1, 1)) << "cropping into its own source";
    EXPECT_TRUE(crop.IsValid());
}

class ScreenCapture : public ::testing::Test {
protected:
    // The virtual screen can start at negative coordinates when a monitor stands left of or above
    // the primary one, so tests add their offsets to this rectangle.
    void SetUp() override { GetVirtualScreenRect(&screen_); }
    RECT screen_ = {};
};

TEST_F(ScreenCapture, VirtualScreenRectMatchesMetrics) {
    EXPECT_EQ(screen_.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(screen_.right - screen_.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(screen_.bottom - screen_.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // Has no result to check; the call only has to return with a null pointer.
    GetVirtualScreenRect(nullptr);
}

TEST_F(ScreenCapture, ExactPixelsOfATestWindow) {
    const RECT frame = {screen_.left + 100, screen_.top + 120, screen_.left + 400,
                        screen_.top + 320};
    TestWindow window(frame, true);
    ASSERT_NE(window.Get(), nullptr);

    PixelImage image;
    Message message;
    RECT bounds = {};
    ASSERT_TRUE(CaptureWindow(window.Get(), &image, &bounds, message.Get())) << message.text;
    EXPECT_STREQ(message.text, "");
    EXPECT_TRUE(EqualRect(&bounds, &frame));
    ASSERT_EQ(image.width, 300);
    ASSERT_EQ(image.height, 200);
    ExpectPattern(image, 0, 0);

    // A rectangle given back to front is captured like its normalised form.
    PixelImage reversed;
    // Left and right, and top and bottom, are swapped: the area is 200 x 130 and begins 50 pixels
    // right of and 20 below the window's corner, hence the pattern offset.
    const RECT backwards = {frame.left + 250, frame.top + 150, frame.left + 50, frame.top + 20};
    ASSERT_TRUE(CaptureScreenRect(backwards, &reversed, message.Get())) << message.text;
    ASSERT_EQ(reversed.width, 200);
    ASSERT_EQ(reversed.height, 130);
    ExpectPattern(reversed, 50, 20);
}

TEST_F(ScreenCapture, WindowHalfOutsideGivesTheVisibleHalf) {
    // The frame is 200 wide and its right half lies past the virtual screen's edge. The image
    // should be 100 wide and start at pattern column 0, while the bounds keep all 200.
    const RECT frame = {screen_.right - 100, screen_.top + 200, screen_.right + 100,
                        screen_.top + 300};
    TestWindow window(frame, true);
    ASSERT_NE(window.Get(), nullptr);
    RECT actual;
    GetWindowRect(window.Get(), &actual);
    // If the system moved the window back on screen, the expected half would be wrong, so the test
    // stops here.
    ASSERT_TRUE(EqualRect(&actual, &frame)) << "the system kept the window on screen";

    PixelImage image;
    Message message;
    RECT bounds = {};
    ASSERT_TRUE(CaptureWindow(window.Get(), &image, &bounds, message.Get())) << message.text;
    EXPECT_TRUE(EqualRect(&bounds, &frame)) << "bounds hold the whole frame";
    ASSERT_EQ(image.width, 100);
    ASSERT_EQ(image.height, 100);
    ExpectPattern(image, 0, 0);
}

TEST_F(ScreenCapture, WindowFailures) {
    Message message;
    PixelImage image;
    ASSERT_TRUE(image.Create(3, 3));
    // Compared at the end, after all the failures, to show that none of them replaced or released
    // the bitmap.
    const HBITMAP kept = image.bitmap;

    EXPECT_FALSE(CaptureWindow(nullptr, &image, nullptr, message.Get()));
    EXPECT_STREQ(message.text, "窗口句柄无效");
    {
        HWND dead;
        {
            TestWindow window({10, 10, 50, 50}, false);
            // The handle outlives its window, which is gone when the inner scope ends.
            dead = window.Get();
        }
        EXPECT_FALSE(CaptureWindow(dead, &image, nullptr, message.Get()));
        EXPECT_STREQ(message.text, "窗口句柄无效");
    }
    {
        TestWindow window(
            {screen_.left + 10, screen_.top + 10, screen_.left + 90, screen_.top + 90}, false);
        ShowWindow(window.Get(), SW_MINIMIZE);
        // Minimising takes effect through messages, so they are pumped before the state is
        // checked.
        PumpMessagesFor(100);
        ASSERT_TRUE(IsIconic(window.Get()));
        EXPECT_FALSE(CaptureWindow(window.Get(), &image, nullptr, message.Get()));
        EXPECT_STREQ(message.text, "窗口已最小化，无法按窗口截图");
    }
    {
        const RECT away = {screen_.right + 500, screen_.top + 10, screen_.right + 600,
                           screen_.top + 60};
        TestWindow window(away, false);
        RECT bounds = {};
        EXPECT_FALSE(CaptureWindow(window.Get(), &image, &bounds, message.Get()));
        EXPECT_STREQ(message.text, "窗口不在可见屏幕内");
        EXPECT_TRUE(EqualRect(&bounds, &away)) << "bounds are written before clipping";
    }
    EXPECT_EQ(image.bitmap, kept) << "window failures leave the image untouched";
}

TEST_F(ScreenCapture, RectangleFailures) {
    Message message;
    PixelImage image;
    ASSERT_TRUE(image.Create(3, 3));
    const HBITMAP kept = image.bitmap;
    EXPECT_FALSE(CaptureScreenRect({10, 10, 10, 50}, &image, message.Get()));
    EXPECT_STREQ(message.text, "截图区域为空");
    EXPECT_EQ(image.bitmap, kept) << "an empty rectangle leaves the image untouched";

    // Unlike an empty rectangle, a side over the 32768 limit fails while the buffer is created,
    // and by then the old image is gone.
    EXPECT_FALSE(CaptureScreenRect({0, 0, 32769, 2}, &image, message.Get()));
    EXPECT_STREQ(message.text, "创建截图缓冲失败");
    EXPECT_FALSE(image.IsValid());

    EXPECT_FALSE(CaptureScreenRect({0, 0, 5, 5}, nullptr, message.Get()));
    EXPECT_STREQ(message.text, "创建截图缓冲失败") << "a null image reports nothing";

    // Each of these Chinese characters takes three bytes in UTF-8, so the six bytes before the
    // terminator hold exactly two of them.
    char tiny[7] = "xxxxxx";
    EXPECT_FALSE(CaptureScreenRect({0, 0, 0, 5}, &image, {tiny, sizeof(tiny)}));
    EXPECT_EQ(std::string(tiny), std::string("截图")) << "cut at the buffer's size minus one";
    // A null buffer of size 0 is allowed and means that the caller wants no message.
    EXPECT_FALSE(CaptureScreenRect({0, 0, 0, 5}, &image, {nullptr, 0}));

    // A rectangle wider than any int range fails cleanly instead of overflowing.
    EXPECT_FALSE(CaptureScreenRect({INT_MIN, 0, INT_MAX, 10}, &image, message.Get()));
    // The width is 4294967295, which would wrap to -1 in a 32-bit int; the message shows that it
    // was treated as too large, not as empty.
    EXPECT_STREQ(message.text, "创建截图缓冲失败");
}

TEST_F(ScreenCapture, DpiHelpers) {
    EXPECT_TRUE(EnsureDpiAwareness());
    EXPECT_TRUE(EnsureDpiAwareness()) << "later calls are no-ops that still succeed";
    HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The point (0, 0) lies on the primary monitor, whose DPI the test expects to equal the
    // system's.
    EXPECT_EQ(GetMonitorDpi(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTONEAREST)), systemDpi);
    EXPECT_GT(GetMonitorDpi(nullptr), 0) << "an unknown monitor still gets a DPI";
}

TEST_F(ScreenCapture, VirtualScreenIsOpaqueAndFull) {
    PixelImage image;
    Message message;
    ASSERT_TRUE(CaptureVirtualScreen(&image, message.Get())) << message.text;
    EXPECT_STREQ(message.text, "");
    EXPECT_EQ(image.width, screen_.right - screen_.left);
    EXPECT_EQ(image.height, screen_.bottom - screen_.top);
    // Counted and checked once, so a failure gives one line, not one for each pixel of the screen.
    int transparent = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            transparent += image.PixelAddress(x, y)[3] != 255 ? 1 : 0;
    EXPECT_EQ(transparent, 0) << "a capture is opaque, whatever the blit wrote into alpha";
}

// A full-screen capture is copied in strips on several threads: a window taller than the
// screen's strips must come out whole, also when the buffer of a previous capture is reused.
TEST_F(ScreenCapture, VirtualScreenStripsJoinExactly) {
    // Almost as tall as the screen, so the pattern runs across the places where strips meet, and a
    // strip copied to the wrong row no longer matches.
    const RECT frame = {screen_.left + 40, screen_.top + 10, screen_.left + 940,
                        screen_.bottom - 10};
    TestWindow window(frame, true);
    ASSERT_NE(window.Get(), nullptr);
    PumpMessagesFor(200);
    PixelImage image;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "fresh buffer" : "reused buffer");
        Message message;
        // Null in the first round, so the comparison is made only in the second, when a buffer
        // exists to be reused.
        const std::uint8_t* before = image.bits;
        ASSERT_TRUE(CaptureVirtualScreen(&image, message.Get())) << message.text;
        if (round == 1) {
            EXPECT_EQ(image.bits, before) << "same size: the buffer is kept";
        }
        PixelImage inside;
        // Image pixel (0, 0) is the virtual screen's corner, so the window starts at (40, 10) in
        // the image wherever that corner lies.
        ASSERT_TRUE(inside.CropFrom(image, 40, 10, frame.right - frame.left,
                                    frame.bottom - frame.top));
        ExpectPattern(inside, 0, 0);
    }
}

TEST_F(ScreenCapture, ActiveWindowOrWholeScreen) {
    const RECT frame = {screen_.left + 300, screen_.top + 300, screen_.left + 420,
                        screen_.top + 380};
    TestWindow window(frame, true);
    ASSERT_NE(window.Get(), nullptr);
    SetForegroundWindow(window.Get());
    PumpMessagesFor(100);
    // The system may refuse to change the foreground window; without this check the test could go
    // on to capture some other window.
    ASSERT_EQ(GetForegroundWindow(), window.Get());

    PixelImage image;
    Message message;
    RECT bounds = {};
    ASSERT_TRUE(CaptureActiveWindow(&image, &bounds, message.Get())) << message.text;
    EXPECT_TRUE(EqualRect(&bounds, &frame));
    EXPECT_EQ(image.width, 120);
    ExpectPattern(image, 0, 0);

    // Hiding the active window should leave no visible window in front, which is the case where
    // the capture falls back to the whole screen.
    ShowWindow(window.Get(), SW_HIDE);
    PumpMessagesFor(100);
    HWND foreground = GetForegroundWindow();
    ASSERT_TRUE(foreground == nullptr || !IsWindowVisible(foreground))
        << "another window became active";
    // Recognisable values, so that any write to the bounds shows.
    RECT untouched = {1, 2, 3, 4};
    ASSERT_TRUE(CaptureActiveWindow(&image, &untouched, message.Get())) << message.text;
    EXPECT_EQ(image.width, screen_.right - screen_.left);
    EXPECT_EQ(image.height, screen_.bottom - screen_.top);
    EXPECT_EQ(untouched.right, 3) << "the whole-screen fallback leaves bounds alone";
}

TEST_F(ScreenCapture, WindowBounds) {
    RECT rect = {};
    EXPECT_FALSE(GetWindowBounds(nullptr, &rect));
    const RECT frame = {screen_.left + 5, screen_.top + 6, screen_.left + 55, screen_.top + 66};
    TestWindow window(frame, false);
    ASSERT_TRUE(GetWindowBounds(window.Get(), &rect));
    EXPECT_TRUE(EqualRect(&rect, &frame));
}

// Draws the pointer onto a plain green image and counts the pixels that are no longer green, so
// the tests need not know the cursor's exact shape.
class PointerDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(image_.Create(64, 64));
        Fill(image_, 0, 128, 0, 255);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        SetCursorPos(500, 500);
        // Gives the new cursor shape and position time to take effect before a test reads them.
        PumpMessagesFor(50);
    }
    // Goes by colour alone: a pixel whose alpha changed but whose green stayed is not counted.
    int ChangedPixels() const {
        int changed = 0;
        for (int y = 0; y < image_.height; ++y)
            for (int x = 0; x < image_.width; ++x)
                changed += image_.ColorAt(x, y) != RGB(0, 128, 0) ? 1 : 0;
        return changed;
    }
    PixelImage image_;
};

TEST_F(PointerDrawing, DrawnAtItsHotSpotWhenShowing) {
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetCursorInfo(&info));
    ASSERT_NE(info.hCursor, nullptr);
    ASSERT_TRUE(info.flags & CURSOR_SHOWING);
    // Putting the image's origin 20 pixels left of and above the pointer places the hot spot at
    // (20, 20). Columns 0 to 18 must then stay green, with column 19 left out as a margin.
    const RECT origin = {info.ptScreenPos.x - 20, info.ptScreenPos.y - 20, 0, 0};
    ASSERT_TRUE(DrawCursorInto(image_, origin));
    EXPECT_GT(ChangedPixels(), 20);
    // The arrow's hot spot is its tip: nothing of it lies above or left of the pointer.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(image_.ColorAt(x, y), RGB(0, 128, 0)) << x << "," << y;

    PixelImage empty;
    EXPECT_FALSE(DrawCursorInto(empty, origin));
}

TEST_F(PointerDrawing, NothingWhenHidden) {
    // ShowCursor changes a counter and the pointer is hidden only below zero, so one call may not
    // be enough.
    int count = ShowCursor(FALSE);
    while (count >= 0)
        count = ShowCursor(FALSE);
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    GetCursorInfo(&info);
    const bool hidden = (info.flags & CURSOR_SHOWING) == 0;
    const RECT origin = {info.ptScreenPos.x - 20, info.ptScreenPos.y - 20, 0, 0};
    const bool drawn = DrawCursorInto(image_, origin);
    // Raises the counter to zero again before the first ASSERT, which would leave the function on
    // failure and keep the pointer hidden for later tests.
    while (ShowCursor(TRUE) < 0) {
    }
    ASSERT_TRUE(hidden);
    // A hidden pointer counts as success with nothing to draw, while an empty image, in the test
    // above, is a failure.
    EXPECT_TRUE(drawn);
    EXPECT_EQ(ChangedPixels(), 0);
}

}  // namespace
}  // namespace Glimtak
