#pragma once
// Where the overlay shows the buttons of a selection's bar, for tests that press them with real
// input: measured as the overlay measures it, in the same font.

#include <windows.h>

#include "imaging/region_edit.h"

namespace Glimtak::Testing {

// The screen point at the middle of button on the bar of the adjustable selection (in screen
// coordinates) on an overlay covering screenRect; (0, 0) when it cannot be measured.
POINT OverlayBarButtonCenter(const RECT& screenRect, const RECT& selection, BarButton button);

}  // namespace Glimtak::Testing
