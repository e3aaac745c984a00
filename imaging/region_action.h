#pragma once
// What the user asked for with a region chosen on the overlay: only take it, or also put it on
// the clipboard or save it. Kept apart so that the engine can pass it on without the overlay's
// geometry types.

namespace Glimtak {

enum class RegionAction { Take, Copy, Save };

}  // namespace Glimtak
