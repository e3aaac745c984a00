// The region overlay under real input over windows these tests create, and its painted frames
// checked pixel by pixel.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/scoped_win.h"
#include "imaging/pixel_image.h"
#include "imaging/region_overlay.h"
#include "imaging/screen_capture.h"
#include "tests/support/overlay_bar_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

using Testing::PumpMessagesFor;
using Testing::TestWindow;

// One step of a gesture: pointer moves, buttons and keys, sent as system input.
enum class Act { Move, LeftDown, LeftUp, RightDown, RightUp, Key, KeyDown, KeyUp, Capture };
// The coordinates default to zero, so {Act::LeftUp} is a complete step: buttons act wherever the
// last Move left the pointer.
struct Step {
    Act act;
    int x = 0;  // screen position for Move, virtual key for the key steps
    int y = 0;
};

// Where an Act::Capture step puts what the screen shows at that moment.
PixelImage* shownScreen = nullptr;

// Plays one step and then waits 60 ms, so that the overlay's thread can handle it before the next
// one arrives. The wait also sets the pace of a double click: its two presses are about 120 ms
// apart, well inside the usual double-click time. A much longer wait would turn them into two
// single clicks.
void Send(const Step& step) {
    INPUT input[2] = {};
    switch (step.act) {
        case Act::Move:
            SetCursorPos(step.x, step.y);
            break;
        case Act::LeftDown:
        case Act::LeftUp:
        case Act::RightDown:
        case Act::RightUp: {
            static const DWORD kFlags[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP,
                                           MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
            input[0].type = INPUT_MOUSE;
            // The table follows the order of the enum: LeftDown has value 1 and picks entry 0,
            // RightUp has value 4 and picks entry 3. Reordering either one sends the wrong button.
            input[0].mi.dwFlags = kFlags[static_cast<int>(step.act) - 1];
            SendInput(1, input, sizeof(INPUT));
            break;
        }
        case Act::Key:
            input[0].type = INPUT_KEYBOARD;
            input[0].ki.wVk = static_cast<WORD>(step.x);
            input[1] = input[0];
            input[1].ki.dwFlags = KEYEVENTF_KEYUP;
            // Press and release go out in a single call, so no other input can fall between them.
            SendInput(2, input, sizeof(INPUT));
            break;
        case Act::KeyDown:
        case Act::KeyUp:
            input[0].type = INPUT_KEYBOARD;
            input[0].ki.wVk = static_cast<WORD>(step.x);
            // Separate down and up steps let a modifier stay held while other steps play.
            input[0].ki.dwFlags = step.act == Act::KeyUp ? KEYEVENTF_KEYUP : 0;
            SendInput(1, input, sizeof(INPUT));
            break;
        case Act::Capture:
            // Runs on the input thread. A plain pointer is enough because the test sets it before
            // Run starts that thread and clears it after Run has joined it; with no target the
            // step does nothing.
            if (shownScreen != nullptr)
                CaptureVirtualScreen(shownScreen, {nullptr, 0});
            break;
    }
    Sleep(60);
}

// Polls for up to 250 x 20 ms, about 5 seconds. Visibility is checked as well, because a window
// can be found by class before it is shown. Null means the time ran out, which Run reports through
// its shown flag.
HWND WaitForOverlay() {
    for (int i = 0; i < 250; ++i) {
        HWND overlay = FindWindowW(kRegionOverlayClass, nullptr);
        if (overlay != nullptr && IsWindowVisible(overlay))
            return overlay;
        Sleep(20);
    }
    return nullptr;
}

class OverlayInput : public ::testing::Test {
protected:
    // Creates the two windows once for the whole suite. A covers 400 x 300 pixels; B is 200 wide
    // but starts 80 left of the screen's right edge, so 120 of its columns hang outside. The
    // gesture cases repeat these positions as literal numbers, so moving a window here means
    // changing the cases too.
    static void SetUpTestSuite() {
        GetVirtualScreenRect(&screen_);
        const RECT a = {screen_.left + 300, screen_.top + 200, screen_.left + 700,
                        screen_.top + 500};
        const RECT b = {screen_.right - 80, screen_.top + 700, screen_.right + 120,
                        screen_.top + 800};
        windowA_ = new TestWindow(a, false, RGB(30, 160, 90));
        windowB_ = new TestWindow(b, false, RGB(160, 40, 200));
    }
    // The suite owns both windows through raw pointers, so they are destroyed here, after its last
    // test.
    static void TearDownTestSuite() {
        delete windowA_;
        delete windowB_;
    }

    // Runs the overlay while another thread plays the steps as input; a gesture that does not
    // end the overlay within a few seconds closes it and fails the test.
    bool Run(const std::vector<Step>& steps, RegionResult* result, HWND owner = nullptr) {
        // Captured before the overlay opens, so the overlay works on a still picture of the test
        // windows.
        PixelImage frozen;
        char message[512];
        EXPECT_TRUE(CaptureVirtualScreen(&frozen, {message, sizeof(message)})) << message;
        // Written by the input thread and read here after the join. The assertions stay on this
        // thread; the other one just raises flags.
        std::atomic<bool> stuck{false};
        std::atomic<bool> shown{false};
        // The input thread: plays the gesture as system input while this thread runs the modal
        // loop; it shares only the atomics and the overlay's window handle, and takes no locks.
        std::thread input([&] {
            HWND overlay = WaitForOverlay();
            if (overlay == nullptr)
                return;
            shown = true;
            // Leaves the overlay time to get through its first messages before the gesture starts.
            Sleep(150);
            for (const Step& step : steps)
                Send(step);
            // Allows up to 150 x 20 ms, about 3 seconds, for the overlay to close by itself after
            // the last step.
            for (int i = 0; i < 150 && IsWindow(overlay); ++i)
                Sleep(20);
            if (IsWindow(overlay)) {
                stuck = true;
                // Posted rather than sent: the window belongs to the other thread, and this one
                // must not wait for it. The close ends the modal loop, without which the join
                // would never be reached.
                PostMessageW(overlay, WM_CLOSE, 0, 0);
            }
        });
        RegionOverlay overlay;
        // Blocks in the overlay's message loop until the gesture, or the close posted by the input
        // thread, ends it.
        const bool chosen = SelectRegion(overlay, owner, frozen, screen_, result);
        // The lambda refers to the steps and flags by reference, so the thread must be finished
        // before they are read for the last time or go out of scope.
        input.join();
        overlay.Release();
        // A button or modifier left down by a cancelled gesture must not leak into the next case.
        if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
            Send({Act::LeftUp});
        for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
            if (GetAsyncKeyState(key) & 0x8000)
                Send({Act::KeyUp, key});
        }
        // The test windows belong to this thread, so their pending messages are handled here
        // before the next case looks at the screen.
        PumpMessagesFor(50);
        EXPECT_TRUE(shown.load()) << "the overlay never appeared";
        EXPECT_FALSE(stuck.load()) << "the gesture did not end the overlay";
        return chosen;
    }

    // X and Y turn an offset into a screen position. The virtual screen need not start at 0, 0: a
    // monitor left of the primary one gives it a negative left edge.
    static int X(int offset) { return screen_.left + offset; }
    static int Y(int offset) { return screen_.top + offset; }
    static RECT screen_;
    static TestWindow* windowA_;
    static TestWindow* windowB_;
};

RECT OverlayInput::screen_ = {};
TestWindow* OverlayInput::windowA_ = nullptr;
TestWindow* OverlayInput::windowB_ = nullptr;

// One row of the table: the steps to play and what the overlay must report. Cases that end in a
// plain take can leave out the action.
struct GestureCase {
    const char* name;
    std::vector<Step> steps;  // positions relative to the virtual screen's top-left
    bool chosen;
    RECT expected;  // relative to the virtual screen's top-left; ignored when not chosen
    RegionAction action = RegionAction::Take;
};

// The first list is taken by value and extended, so the shared drag can start many cases without
// being changed.
std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

TEST_F(OverlayInput, GestureTable) {
    const RECT windowA = {300, 200, 700, 500};
    // Width and height of the virtual screen, which are also its right and bottom edges once
    // positions count from the top-left.
    const int right = screen_.right - screen_.left;
    const int bottom = screen_.bottom - screen_.top;
    // A drag leaves the selection on the overlay to be adjusted; only taking it ends the overlay.
    const std::vector<Step> drag = {{Act::Move, 100, 100},
                                    {Act::LeftDown},
                                    {Act::Move, 200, 200},
                                    {Act::Move, 400, 300},
                                    {Act::LeftUp}};
    const RECT dragged = {100, 100, 400, 300};
    // The button's place is computed from the selection in screen coordinates and then turned back
    // into an offset, because the case loop adds the screen's origin to every Move step. Skipping
    // the subtraction would add the origin twice.
    const auto barButton = [&](BarButton button) {
        const POINT at = Testing::OverlayBarButtonCenter(
            screen_, {X(dragged.left), Y(dragged.top), X(dragged.right), Y(dragged.bottom)},
            button);
        return std::vector<Step>{{Act::Move, at.x - screen_.left, at.y - screen_.top},
                                 {Act::LeftDown},
                                 {Act::LeftUp}};
    };
    // Most adjusting cases start from {100, 100, 400, 300}. Arrows move both sides: +1 +1 -10
    // across and +1 down give {92, 101, 392, 301}. With Ctrl just the right and bottom edges
    // follow: 400 + 1 - 10 = 391 and 300 + 2 = 302. A drag inside from (250, 200) to (313, 237)
    // shifts everything by 63 and 37. At the left edge the pointer's vertical travel is ignored,
    // so the drag to (61, 220) changes left alone.
    const std::vector<GestureCase> cases = {
        {"drag on the desktop, then Enter", Then(drag, {{Act::Key, VK_RETURN}}), true, dragged},
        {"a dragged selection waits: Escape cancels it", Then(drag, {{Act::Key, VK_ESCAPE}}),
         false, {}},
        {"a dragged selection waits: a right click cancels it",
         Then(drag, {{Act::RightDown}, {Act::RightUp}}), false, {}},
        {"arrows move it by 1, Shift by 10",
         Then(drag, {{Act::Key, VK_RIGHT}, {Act::Key, VK_RIGHT}, {Act::Key, VK_DOWN},
                     {Act::KeyDown, VK_SHIFT}, {Act::Key, VK_LEFT}, {Act::KeyUp, VK_SHIFT},
                     {Act::Key, VK_RETURN}}),
         true, {92, 101, 392, 301}},
        {"Ctrl+arrows move its right and bottom edges",
         Then(drag, {{Act::KeyDown, VK_CONTROL}, {Act::Key, VK_RIGHT}, {Act::Key, VK_DOWN},
                     {Act::Key, VK_DOWN}, {Act::KeyDown, VK_SHIFT}, {Act::Key, VK_LEFT},
                     {Act::KeyUp, VK_SHIFT}, {Act::KeyUp, VK_CONTROL}, {Act::Key, VK_RETURN}}),
         true, {100, 100, 391, 302}},
        {"the bottom-right handle resizes it",
         Then(drag, {{Act::Move, 400, 300}, {Act::LeftDown}, {Act::Move, 430, 320},
                     {Act::Move, 452, 341}, {Act::LeftUp}, {Act::Key, VK_RETURN}}),
         true, {100, 100, 452, 341}},
        {"the left edge resizes it",
         Then(drag, {{Act::Move, 100, 200}, {Act::LeftDown}, {Act::Move, 70, 210},
                     {Act::Move, 61, 220}, {Act::LeftUp}, {Act::Key, VK_RETURN}}),
         true, {61, 100, 400, 300}},
        {"dragging inside moves it",
         Then(drag, {{Act::Move, 250, 200}, {Act::LeftDown}, {Act::Move, 280, 220},
                     {Act::Move, 313, 237}, {Act::LeftUp}, {Act::Key, VK_RETURN}}),
         true, {163, 137, 463, 337}},
        {"a double click inside takes it",
         Then(drag, {{Act::Move, 250, 200}, {Act::LeftDown}, {Act::LeftUp}, {Act::LeftDown},
                     {Act::LeftUp}}),
         true, dragged},
        {"a click beside it keeps it",
         Then(drag, {{Act::Move, 1000, 900}, {Act::LeftDown}, {Act::LeftUp},
                     {Act::Key, VK_RETURN}}),
         true, dragged},
        {"a new drag beside it replaces it",
         Then(drag, {{Act::Move, 500, 600}, {Act::LeftDown}, {Act::Move, 600, 700},
                     {Act::Move, 700, 800}, {Act::LeftUp}, {Act::Key, VK_RETURN}}),
         true, {500, 600, 700, 800}},
        {"holding Alt turns snapping off",
         {{Act::Move, 305, 206}, {Act::KeyDown, VK_MENU}, {Act::LeftDown}, {Act::Move, 500, 400},
          {Act::Move, 694, 495}, {Act::LeftUp}, {Act::KeyUp, VK_MENU}, {Act::Key, VK_RETURN}},
         true, {305, 206, 694, 495}},
        {"the bar's take button", Then(drag, barButton(BarButton::Take)), true, dragged},
        {"the bar's copy button", Then(drag, barButton(BarButton::Copy)), true, dragged,
         RegionAction::Copy},
        {"the bar's save button", Then(drag, barButton(BarButton::Save)), true, dragged,
         RegionAction::Save},
        {"Ctrl+C copies it",
         Then(drag, {{Act::KeyDown, VK_CONTROL}, {Act::Key, 'C'}, {Act::KeyUp, VK_CONTROL}}), true,
         dragged, RegionAction::Copy},
        {"Ctrl+S saves it",
         Then(drag, {{Act::KeyDown, VK_CONTROL}, {Act::Key, 'S'}, {Act::KeyUp, VK_CONTROL}}), true,
         dragged, RegionAction::Save},
        {"click on a window takes its frame",
         {{Act::Move, 500, 350}, {Act::LeftDown}, {Act::LeftUp}},
         true,
         windowA},
        {"click on the desktop cancels",
         {{Act::Move, 1000, 900}, {Act::LeftDown}, {Act::LeftUp}},
         false,
         {}},
        {"Escape cancels", {{Act::Move, 500, 350}, {Act::Key, VK_ESCAPE}}, false, {}},
        {"right button cancels a drag",
         {{Act::Move, 100, 100},
          {Act::LeftDown},
          {Act::Move, 300, 300},
          {Act::RightDown},
          {Act::RightUp}},
         false,
         {}},
        {"Enter takes the highlighted window",
         {{Act::Move, 400, 300}, {Act::Move, 410, 310}, {Act::Key, VK_RETURN}},
         true,
         windowA},
        {"Enter with nothing highlighted cancels",
         {{Act::Move, 1000, 900}, {Act::Move, 1001, 900}, {Act::Key, VK_RETURN}},
         false,
         {}},
        {"drag from near one corner to near the other lands on the frame",
         {{Act::Move, 305, 206},
          {Act::LeftDown},
          {Act::Move, 500, 400},
          {Act::Move, 694, 495},
          {Act::LeftUp},
          {Act::Key, VK_RETURN}},
         true,
         windowA},
        {"edges near the screen's edges land on them",
         {{Act::Move, 5, 600},
          {Act::LeftDown},
          {Act::Move, 300, 900},
          {Act::Move, 600, bottom - 5},
          {Act::LeftUp},
          {Act::Key, VK_RETURN}},
         true,
         {0, 600, 600, bottom}},
        {"a 2-pixel drag is a click",
         {{Act::Move, 500, 350}, {Act::LeftDown}, {Act::Move, 502, 352}, {Act::LeftUp}},
         true,
         windowA},
        {"a 3 x 0 drag has no height and cancels",
         {{Act::Move, 500, 350}, {Act::LeftDown}, {Act::Move, 503, 350}, {Act::LeftUp}},
         false,
         {}},
        {"a window partly off the screen gives its visible part",
         {{Act::Move, right - 40, 750}, {Act::LeftDown}, {Act::LeftUp}},
         true,
         {right - 80, 700, right, 800}},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> steps = c.steps;
        for (Step& step : steps) {
            // Other steps stay untouched: in a key step x is the virtual key, and adding the
            // screen's origin would press a different key.
            if (step.act == Act::Move) {
                step.x = X(step.x);
                step.y = Y(step.y);
            }
        }
        RegionResult result;
        // Starts with a confirmed result and a nonsense rectangle, so a cancelled run passes only
        // when the overlay itself has cleared both.
        result.confirmed = true;
        result.rect = {1, 2, 3, 4};
        const bool chosen = Run(steps, &result);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(result.confirmed, c.chosen);
        // The action is compared just for a taken selection; a cancelled one promises nothing
        // about it.
        if (c.chosen) {
            EXPECT_EQ(result.action, c.action);
        }
        const RECT expected = c.chosen ? RECT{X(c.expected.left), Y(c.expected.top),
                                              X(c.expected.right), Y(c.expected.bottom)}
                                       : RECT{0, 0, 0, 0};
        EXPECT_TRUE(EqualRect(&result.rect, &expected))
            << result.rect.left << "," << result.rect.top << "," << result.rect.right << ","
            << result.rect.bottom;
    }
}

TEST_F(OverlayInput, ShowsTheFrozenScreenDimmedWithTheHighlight) {
    PixelImage shown;
    // The capture needs a target before Run, since the Capture step is played while Run is still
    // blocked in the overlay.
    shownScreen = &shown;
    RegionResult result;
    // The picture is taken between the last move and Escape, while the overlay is still open with
    // window A under the pointer.
    const bool chosen = Run({{Act::Move, X(500), Y(350)},
                             {Act::Move, X(501), Y(351)},
                             {Act::Capture},
                             {Act::Key, VK_ESCAPE}},
                            &result);
    // The image is local to this test; a later Capture step must not write through a pointer to
    // it.
    shownScreen = nullptr;
    EXPECT_FALSE(chosen);
    ASSERT_TRUE(shown.IsValid());
    // Window A, highlighted under the pointer: undimmed, with a (64, 200, 255) outline.
    EXPECT_EQ(shown.ColorAt(400, 450), static_cast<std::int32_t>(RGB(30, 160, 90)));
    // Column 300 is the window's own first column, so the outline is drawn over the window's edge
    // and not beside it.
    EXPECT_EQ(shown.ColorAt(300, 450), static_cast<std::int32_t>(RGB(64, 200, 255)));
    // Window B is not highlighted: dimmed to colour x 127 / 255, rounded either way.
    const COLORREF dimmed = static_cast<COLORREF>(shown.ColorAt(shown.width - 40, 750));
    EXPECT_NEAR(GetRValue(dimmed), 160 * 127 / 255.0, 1.0);
    EXPECT_NEAR(GetGValue(dimmed), 40 * 127 / 255.0, 1.0);
    EXPECT_NEAR(GetBValue(dimmed), 200 * 127 / 255.0, 1.0);
}

// C puts the colour under the magnifier on the clipboard as text and the overlay stays open: a
// selection dragged afterwards is still taken.
TEST_F(OverlayInput, CCopiesTheColourUnderThePointer) {
    // Emptied first, so that text left by an earlier program or test cannot pass for the copied
    // colour.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    RegionResult result;
    const bool chosen = Run({{Act::Move, X(500), Y(350)},
                             {Act::Move, X(501), Y(351)},
                             {Act::Key, 'C'},
                             {Act::Move, X(100), Y(100)},
                             {Act::LeftDown},
                             {Act::Move, X(150), Y(140)},
                             {Act::LeftUp},
                             {Act::Key, VK_RETURN}},
                            &result);
    EXPECT_TRUE(chosen) << "C does not end the overlay";
    const RECT expected = {X(100), Y(100), X(150), Y(140)};
    EXPECT_TRUE(EqualRect(&result.rect, &expected));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the clipboard's property: the text is copied out while the clipboard is
    // open, and the memory is unlocked but not freed.
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring text;
    if (data != nullptr) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // Red comes first in the text: 30 is 1E, 160 is A0 and 90 is 5A.
    EXPECT_EQ(text, L"#1EA05A") << "window A's colour, RGB(30, 160, 90)";
}

TEST_F(OverlayInput, TheOwnerWindowIsNeverTaken) {
    RegionResult result;
    // The same click on window A is a successful take in the gesture table. Passing A as the owner
    // is the one difference, and it turns the click into a cancel.
    EXPECT_FALSE(Run({{Act::Move, X(500), Y(350)}, {Act::LeftDown}, {Act::LeftUp}}, &result,
                     windowA_->Get()))
        << "a click on the owner finds no window under it";
    EXPECT_FALSE(result.confirmed);
}

TEST(RegionOverlayStart, FailsWithoutAScreenOrResult) {
    RegionOverlay overlay;
    PixelImage empty;
    RegionResult result;
    // Set to true so that the check at the end shows the failed starts cleared it.
    result.confirmed = true;
    const RECT screen = {0, 0, 100, 100};
    // Three starts must be refused, each with a single bad argument: an image without pixels, no
    // place for the result, and a screen rectangle whose left and right are both 10.
    EXPECT_FALSE(SelectRegion(overlay, nullptr, empty, screen, &result));
    PixelImage frozen;
    ASSERT_TRUE(frozen.Create(100, 100));
    EXPECT_FALSE(SelectRegion(overlay, nullptr, frozen, screen, nullptr));
    const RECT emptyScreen = {10, 10, 10, 100};
    EXPECT_FALSE(SelectRegion(overlay, nullptr, frozen, emptyScreen, &result));
    EXPECT_FALSE(result.confirmed);
    EXPECT_EQ(FindWindowW(kRegionOverlayClass, nullptr), nullptr) << "nothing was shown";
}

// Frames painted for a prepared state, without a window.
class OverlayPaint : public ::testing::Test {
protected:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 700;
    void SetUp() override {
        ASSERT_TRUE(frozen_.Create(kWidth, kHeight));
        // One flat colour lets the tests work out the expected value of a pixel without knowing
        // where it came from.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                SetPixel(x, y, 200, 100, 50);
        overlay_.screen = &frozen_;
        // The screen starts at (-100, -50) while the image starts at (0, 0). A mix-up of screen
        // and image coordinates then shows up as an offset, most clearly in the read-out text.
        overlay_.screenRect = {-100, -50, -100 + kWidth, -50 + kHeight};
        overlay_.mouse = {900, 600};  // keeps the magnifier and read-out away from the checks
    }
    // Writes straight into the frozen image in blue, green, red, alpha order, the reverse of the
    // argument order. The coordinates are not checked, so they must lie inside the image.
    void SetPixel(int x, int y, int red, int green, int blue) {
        std::uint8_t* pixel = frozen_.PixelAddress(x, y);
        pixel[0] = static_cast<std::uint8_t>(blue);
        pixel[1] = static_cast<std::uint8_t>(green);
        pixel[2] = static_cast<std::uint8_t>(red);
        pixel[3] = 255;
    }
    // Reads the painted frame, not the frozen image that SetPixel writes to; call Paint before it.
    COLORREF At(int x, int y) const {
        return static_cast<COLORREF>(overlay_.backBuffer.ColorAt(x, y));
    }
    // Compares each channel by itself. The default tolerance of 0 asks for an exact match; the
    // magnified pixels are checked with 8.
    bool Near(int x, int y, COLORREF want, int tolerance = 0) const {
        const COLORREF got = At(x, y);
        return std::abs(GetRValue(got) - GetRValue(want)) <= tolerance &&
               std::abs(GetGValue(got) - GetGValue(want)) <= tolerance &&
               std::abs(GetBValue(got) - GetBValue(want)) <= tolerance;
    }
    // Finds text without knowing its glyphs, by counting pixels with all three channels at 230 or
    // more. The flat background of (200, 100, 50) cannot reach that, dimmed or not.
    int BrightPixels(int left, int top, int right, int bottom) const {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const COLORREF c = At(x, y);
                count += GetRValue(c) >= 230 && GetGValue(c) >= 230 && GetBValue(c) >= 230;
            }
        }
        return count;
    }
    // colour x 127 / 255, which the platform's blend rounds to the nearest value.
    bool IsDimmed(int x, int y, int red, int green, int blue) const {
        const COLORREF got = At(x, y);
        auto withinOne = [](int value, int original) {
            // Integer form of being less than one level from the exact value. For 200 the exact
            // value is 99.6: 99 is off by 155 and 100 by 100, both accepted, while 101 is off by
            // 355 and fails.
            return std::abs(value * 255 - original * 127) < 255;
        };
        return withinOne(GetRValue(got), red) && withinOne(GetGValue(got), green) &&
               withinOne(GetBValue(got), blue);
    }
    // The frozen screen may have been changed by the test since the last frame.
    void Paint() {
        // The buffers have to exist before the frame is painted, and the assertion leaves this
        // helper when they cannot be made.
        ASSERT_TRUE(PrepareOverlayBuffers(overlay_));
        PaintOverlayFrame(overlay_);
        // GDI may still hold drawing calls in a batch; they must reach the bitmap before the tests
        // read its memory directly.
        GdiFlush();
    }

    // The overlay keeps a pointer to this image. Members are destroyed in reverse order, so
    // declaring the image first makes it outlive the overlay.
    PixelImage frozen_;
    RegionOverlay overlay_;
};

TEST_F(OverlayPaint, DimsEveryPixel) {
    SetPixel(500, 60, 255, 128, 1);
    Paint();
    EXPECT_TRUE(IsDimmed(500, 50, 200, 100, 50)) << std::hex << At(500, 50);
    EXPECT_TRUE(IsDimmed(500, 60, 255, 128, 1)) << std::hex << At(500, 60);
    EXPECT_TRUE(IsDimmed(0, 0, 200, 100, 50));
    // For the pointer at (900, 600) the magnifier flips left and up to x 716 to 876, so (999, 499)
    // shows plain dimmed screen.
    EXPECT_TRUE(IsDimmed(kWidth - 1, kHeight - 1 - 200, 200, 100, 50));
    EXPECT_EQ(frozen_.ColorAt(500, 50), RGB(200, 100, 50)) << "the frozen image stays as it was";
}

TEST_F(OverlayPaint, SelectionIsUndimmedAndFramed) {
    overlay_.selecting = true;
    overlay_.selection = {100, 100, 300, 250};
    Paint();
    EXPECT_EQ(At(200, 180), RGB(200, 100, 50));
    EXPECT_EQ(At(101, 101 + 10), RGB(200, 100, 50));
    const COLORREF frame = RGB(255, 64, 64);
    // Columns 99 and 300 are the first ones outside the half-open range 100 to 300: this frame is
    // drawn around the selection, unlike the highlight, which is drawn inside the window.
    EXPECT_EQ(At(99, 180), frame);
    EXPECT_EQ(At(300, 180), frame);
    EXPECT_EQ(At(200, 99), frame);
    EXPECT_EQ(At(200, 250), frame);
    // The mark reaches to both sides of the corner at (100, 100), so it is sampled 4 pixels
    // outside and 3 pixels inside.
    EXPECT_EQ(At(96, 96), frame) << "corner mark";
    EXPECT_EQ(At(103, 103), frame) << "corner mark";
    EXPECT_TRUE(IsDimmed(296, 96, 200, 100, 50)) << "only the top-left corner is marked";
    // The label text starts at left + 4 = 104 and bottom + 6 = 256.
    EXPECT_GT(BrightPixels(104, 256, 200, 280), 10) << "size label below";
    EXPECT_EQ(BrightPixels(104, 60, 200, 96), 0);
}

TEST_F(OverlayPaint, SizeLabelGoesAboveNearTheBottom) {
    overlay_.selecting = true;
    // Just 20 rows remain under the selection, fewer than the 30 the label needs, so the text
    // moves to 400 - 26 = 374.
    overlay_.selection = {100, 400, 300, 680};
    overlay_.mouse = {900, 100};
    Paint();
    EXPECT_GT(BrightPixels(104, 374, 200, 398), 10);
    EXPECT_EQ(BrightPixels(104, 682, 200, 700), 0);
}

TEST_F(OverlayPaint, HighlightedWindow) {
    overlay_.hoverValid = true;
    overlay_.hoverRect = {50, 50, 150, 120};
    Paint();
    EXPECT_EQ(At(100, 80), RGB(200, 100, 50));
    EXPECT_EQ(At(50, 80), RGB(64, 200, 255));
    // The window's last row is 119, and it already carries the outline.
    EXPECT_EQ(At(100, 119), RGB(64, 200, 255));
    // hoverValid stays true, so the button state alone has to hide the highlight.
    overlay_.dragging = true;  // a pressed button hides the highlight
    Paint();
    EXPECT_TRUE(IsDimmed(100, 80, 200, 100, 50));
}

TEST_F(OverlayPaint, MagnifierAndReadoutBesideThePointer) {
    // A 5 x 5 green patch centred on the pointer fills 40 x 40 pixels of the magnifier; its
    // surroundings keep the flat colour for the neighbour check.
    for (int y = 238; y <= 242; ++y)
        for (int x = 318; x <= 322; ++x)
            SetPixel(x, y, 0, 255, 0);
    overlay_.mouse = {320, 240};
    Paint();
    // Box at (mx + 80 + 24, my + 24), 160 x 120; the pointer's pixel at 8 times in its middle.
    const int boxLeft = 424;
    const int boxTop = 264;
    EXPECT_EQ(At(boxLeft - 1, boxTop + 2), RGB(255, 255, 255)) << "nothing over the box's top";
    EXPECT_EQ(At(boxLeft + 80, boxTop - 1), RGB(255, 255, 255));
    EXPECT_TRUE(Near(boxLeft + 20, boxTop + 4, RGB(200, 100, 50), 8)) << "zoomed, not read-out";
    EXPECT_EQ(At(boxLeft - 1, boxTop + 100), RGB(255, 255, 255)) << "magnifier frame";
    EXPECT_EQ(At(boxLeft + 160, boxTop + 100), RGB(255, 255, 255));
    EXPECT_EQ(At(boxLeft + 50, boxTop + 120), RGB(255, 255, 255));
    // The pointer's pixel covers x 504 to 511 and y 320 to 327 in the box. The sample at (508,
    // 322) avoids the crosshair, which runs through x 504 and y 324.
    EXPECT_TRUE(Near(508, 322, RGB(0, 255, 0), 8)) << "zoomed pointer pixel";
    EXPECT_TRUE(Near(boxLeft + 20, boxTop + 100, RGB(200, 100, 50), 8)) << "zoomed neighbours";
    // Sampled 10 pixels from the centre, once on each arm.
    EXPECT_EQ(At(504 + 10, 324), RGB(255, 80, 80)) << "crosshair";
    EXPECT_EQ(At(504, 324 - 10), RGB(255, 80, 80));

    // Read-out under the box, 4 pixels below it, left-aligned with it: screen coordinates of the
    // pointer and its colour.
    EXPECT_STREQ(overlay_.readout, "X:220  Y:190  RGB(0,255,0)  #00FF00");
    const int readoutTop = boxTop + 120 + 4;
    EXPECT_EQ(At(boxLeft, readoutTop + 5), RGB(90, 90, 90)) << "read-out border";
    EXPECT_EQ(At(boxLeft + 2, readoutTop + 2), RGB(30, 30, 30)) << "read-out fill";
    EXPECT_EQ(At(boxLeft + 15, readoutTop + 15), RGB(0, 255, 0)) << "swatch";
    EXPECT_GT(BrightPixels(boxLeft + 34, readoutTop, boxLeft + 200, readoutTop + 30), 10)
        << "read-out text";
}

TEST_F(OverlayPaint, LabelFontIsKeptBetweenFrames) {
    Paint();
    const HFONT first = overlay_.labelFont;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(overlay_.labelFontDpi, 96);
    // Moving the pointer changes the frame but not the DPI, so the second paint has no reason to
    // build another font.
    overlay_.mouse = {10, 10};
    Paint();
    EXPECT_EQ(overlay_.labelFont, first) << "same DPI, same font";
    // Release gives up both the font and the back buffer and resets the handle, so no stale one
    // stays behind in the overlay.
    overlay_.Release();
    EXPECT_EQ(overlay_.labelFont, nullptr);
    EXPECT_FALSE(overlay_.backBuffer.IsValid());
}

// A frame repainted only where it changed must equal the same frame painted whole.
TEST_F(OverlayPaint, RepaintingOnlyTheChangedAreasMatchesAWholeRepaint) {
    // The colours change from pixel to pixel. On a flat background a region left unpainted or
    // copied from the wrong place could look right by accident.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            SetPixel(x, y, (x * 3) & 255, (y * 5) & 255, ((x ^ y) * 7) & 255);
    // Everything a case may change between its two frames. The last two flags default to false, so
    // rows without handles or a copied colour can leave them out.
    struct State {
        POINT mouse;
        bool hover;
        RECT hoverRect;
        bool dragging;
        bool selecting;
        RECT selection;
        bool adjusting = false;
        bool colorCopied = false;
    };
    const RECT window = {50, 50, 400, 300};
    const struct {
        const char* name;
        State before;
        State after;
    } cases[] = {
        {"pointer move", {{300, 200}, false, {}, false, false, {}},
         {{306, 203}, false, {}, false, false, {}}},
        {"highlight appears", {{300, 200}, false, {}, false, false, {}},
         {{302, 201}, true, window, false, false, {}}},
        {"highlight moves to another window", {{300, 200}, true, window, false, false, {}},
         {{310, 200}, true, {200, 150, 700, 500}, false, false, {}}},
        {"press hides the highlight", {{300, 200}, true, window, false, false, {}},
         {{300, 200}, true, window, true, false, {}}},
        {"selection grows", {{300, 250}, false, {}, true, true, {100, 100, 300, 250}},
         {{340, 270}, false, {}, true, true, {100, 100, 340, 270}}},
        {"label flips above", {{300, 600}, false, {}, true, true, {100, 400, 300, 600}},
         {{300, 690}, false, {}, true, true, {100, 400, 300, 690}}},
        {"whole-screen selection shrinks", {{999, 699}, false, {}, true, true, {0, 0, 1000, 700}},
         {{990, 690}, false, {}, true, true, {0, 0, 990, 690}}},
        {"drag ends: handles and the bar", {{300, 250}, false, {}, true, true, {100, 100, 300, 250}},
         {{300, 250}, false, {}, false, true, {100, 100, 300, 250}, true}},
        {"adjusted selection moves", {{200, 200}, false, {}, false, true, {100, 100, 300, 250}, true},
         {{211, 207}, false, {}, false, true, {111, 107, 311, 257}, true}},
        {"adjusted selection grows by a key", {{900, 600}, false, {}, false, true, {100, 100, 300, 250}, true},
         {{900, 600}, false, {}, false, true, {100, 100, 301, 250}, true}},
        {"bar flips above near the bottom", {{900, 100}, false, {}, false, true, {100, 400, 300, 640}, true},
         {{900, 100}, false, {}, false, true, {100, 400, 300, 690}, true}},
        {"hint gives way to the pointer", {{900, 600}, false, {}, false, false, {}},
         {{500, 70}, false, {}, false, false, {}}},
        {"hint gives way to the selection", {{900, 600}, false, {}, false, true, {100, 100, 300, 250}, true},
         {{900, 600}, false, {}, false, true, {0, 0, 1000, 300}, true}},
        {"colour copied", {{900, 600}, false, {}, false, false, {}},
         {{900, 600}, false, {}, false, false, {}, false, true}},
    };
    // Sets every field of the state, also those a row leaves at their defaults, so nothing carries
    // over from the frame or case before.
    const auto apply = [this](const State& state) {
        overlay_.mouse = state.mouse;
        overlay_.hoverValid = state.hover;
        overlay_.hoverRect = state.hoverRect;
        overlay_.dragging = state.dragging;
        overlay_.selecting = state.selecting;
        overlay_.selection = state.selection;
        overlay_.adjusting = state.adjusting;
        overlay_.colorCopied = state.colorCopied;
        overlay_.copiedColor = state.colorCopied ? 0x00336699 : 0;
    };
    // Four bytes per pixel without row padding: 1000 x 700 x 4 = 2,800,000.
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c.before);
        Paint();
        // Must be measured before the new state is applied: the function reads the overlay's
        // current fields, and the old positions would be lost.
        const OverlayFrameAreas shown = MeasureFrameAreas(overlay_);
        apply(c.after);
        // CombineRgn needs an existing region as its target, so the union starts from an empty
        // one.
        ScopedRegion area(CreateRectRgn(0, 0, 0, 0));
        long long changed = 0;
        for (const PixelRect& r : ChangedAreas(shown, MeasureFrameAreas(overlay_))) {
            ScopedRegion piece(CreateRectRgn(r.left, r.top, r.right, r.bottom));
            CombineRgn(area.Get(), area.Get(), piece.Get(), RGN_OR);
            // Overlapping rectangles are counted more than once here, so the figure can be larger
            // than the painted area but not smaller.
            changed += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
        }
        // The back buffer still holds the earlier frame, and only the region is painted over it.
        // Any pixel that differs but lies outside the region keeps its old value and is caught by
        // the comparison.
        PaintOverlayFrame(overlay_, area.Get());
        GdiFlush();
        // Copied out because the whole repaint writes into the same buffer.
        const std::vector<std::uint8_t> partial(overlay_.backBuffer.bits,
                                                overlay_.backBuffer.bits + bytes);
        PaintOverlayFrame(overlay_);
        GdiFlush();
        const std::uint8_t* whole = overlay_.backBuffer.bits;
        if (std::memcmp(partial.data(), whole, bytes) != 0) {
            std::size_t first = 0;
            // Needs no bound: the failed memcmp guarantees a differing byte before the end.
            while (partial[first] == whole[first])
                ++first;
            ADD_FAILURE() << "first difference at x=" << (first / 4) % kWidth
                          << " y=" << first / 4 / kWidth;
        }
        if (std::strcmp(c.name, "pointer move") == 0) {
            // The limit is 140,000 of 700,000 pixels.
            EXPECT_LT(changed, kWidth * kHeight / 5) << "a move repaints a small part";
        }
    }
}

TEST_F(OverlayPaint, AdjustableSelectionHasHandlesAndABar) {
    overlay_.selecting = true;
    overlay_.adjusting = true;
    overlay_.selection = {100, 100, 300, 250};
    Paint();
    EXPECT_EQ(At(200, 180), RGB(200, 100, 50));
    // The centres come from the layout code itself, so the check follows the handles wherever that
    // code puts them and tests just how they are painted.
    PixelPoint centers[kHandleCount];
    SelectionHandleCenters({100, 100, 300, 250}, centers);
    for (const PixelPoint c : centers) {
        EXPECT_EQ(At(c.x, c.y), RGB(255, 255, 255)) << "handle at " << c.x << "," << c.y;
        // Three pixels left and down of the centre lies on the handle's border, which has the
        // colour of the selection frame.
        EXPECT_EQ(At(c.x - 3, c.y + 3), RGB(255, 64, 64)) << "its rim";
    }
    EXPECT_TRUE(IsDimmed(96, 96, 200, 100, 50)) << "no corner mark once the handles show";
    const SelectionBarLayout bar = MeasureSelectionBar(overlay_);
    EXPECT_EQ(bar.bar.right, 300) << "right-aligned with the selection";
    EXPECT_EQ(bar.bar.top, 256) << "just below it";
    EXPECT_EQ(At(bar.bar.left + 2, bar.bar.top + 2), RGB(30, 30, 30));
    const PixelRect& size = bar.sizeText;
    EXPECT_GT(BrightPixels(size.left, size.top, size.right, size.bottom), 5) << "the size";
    // The button rectangles are indexed by the enum's value, so the enum and the layout must keep
    // the same order.
    const PixelRect& save = bar.buttons[static_cast<int>(BarButton::Save)];
    EXPECT_GT(BrightPixels(save.left, save.top, save.right, save.bottom), 5) << "保存";
}

// The hint line: on the top of the monitor when nothing is under it, at its bottom when the
// selection is, never over the selection.
TEST_F(OverlayPaint, HintKeepsOffTheSelection) {
    // Counts pixels of exactly (30, 30, 30) across whole rows. The read-out and the bar use the
    // same fill, so the rows asked for must not include either of them.
    const auto hintFill = [this](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kWidth; ++x)
                count += At(x, y) == RGB(30, 30, 30);
        return count;
    };
    // At this height the magnifier ends at 350 + 24 + 120 = 494 and the read-out soon after it,
    // which leaves both the top 120 rows and those from 560 down to the hint.
    overlay_.mouse = {900, 350};
    Paint();
    EXPECT_GT(hintFill(0, 120), 1000) << "at the top";
    EXPECT_EQ(hintFill(560, kHeight), 0);
    overlay_.selecting = true;
    overlay_.adjusting = true;
    // Covers the full width of the top, so moving the hint sideways could not clear it.
    overlay_.selection = {0, 0, kWidth, 300};
    Paint();
    EXPECT_EQ(hintFill(0, 300), 0) << "never over the selection";
    EXPECT_GT(hintFill(560, kHeight), 1000) << "moved to the bottom";
}

TEST_F(OverlayPaint, FlipsNearTheRightAndBottomEdges) {
    overlay_.mouse = {980, 690};
    Paint();
    // Magnifier left of and above the pointer, its bottom 24 pixels above it, with the read-out
    // (34 high for this font) 4 pixels above the box, held 4 pixels from the right edge.
    const int boxLeft = 980 - 160 - 24;
    const int boxTop = 690 - 24 - 120;
    EXPECT_EQ(At(boxLeft - 1, boxTop + 10), RGB(255, 255, 255));
    EXPECT_EQ(At(boxLeft + 160, boxTop + 10), RGB(255, 255, 255));
    const int readoutBottom = boxTop - 4;
    // 995 is the last column of a read-out that ends 4 pixels from the right edge, so it belongs
    // to the border; two columns further in the fill begins.
    EXPECT_EQ(At(kWidth - 4 - 1, readoutBottom - 10), RGB(90, 90, 90));
    EXPECT_EQ(At(kWidth - 4 - 3, readoutBottom - 3), RGB(30, 30, 30));
    EXPECT_TRUE(IsDimmed(kWidth - 4 - 3, readoutBottom + 2, 200, 100, 50)) << "gap above the box";
    // Image position (980, 690) is reported as 980 - 100 = 880 and 690 - 50 = 640.
    EXPECT_STREQ(overlay_.readout, "X:880  Y:640  RGB(200,100,50)  #C86432");
}

TEST_F(OverlayPaint, NegativeScreenCoordinatesAndOffScreenSource) {
    overlay_.mouse = {2, 1};
    Paint();
    EXPECT_STREQ(overlay_.readout, "X:-98  Y:-49  RGB(200,100,50)  #C86432");
    // The magnifier's source starts off the screen: that part stays black.
    const int boxLeft = 2 + 80 + 24;
    const int boxTop = 1 + 24;
    // The source starts at column 2 - 10 = -8. Ten pixels into the box is column -7, off the
    // screen, while 100 pixels in is column 4, which has image content.
    EXPECT_EQ(At(boxLeft + 10, boxTop + 100), RGB(0, 0, 0));
    EXPECT_TRUE(Near(boxLeft + 100, boxTop + 100, RGB(200, 100, 50), 8));
}

}  // namespace
}  // namespace Glimtak
