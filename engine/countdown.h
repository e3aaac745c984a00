#pragma once
// The delay countdown shown before a capture.

namespace Glimtak {

// Shows a small topmost window counting seconds down to 1, pumping messages on this thread
// until the count ends or the window is closed. True when it ran (or seconds < 1); false when it
// could not be shown, in which case the caller goes on at once.
bool ShowCountdown(int seconds);

}  // namespace Glimtak
