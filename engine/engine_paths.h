#pragma once
// Folders the engine derives from the process: where saved files go by default and where the
// preview is written.

#include <string>

namespace Glimtak {

// The executable's folder followed by "Snapshots" (UTF-8). Not created here.
std::string DefaultSaveDir();

// TEMP (or "." when it is unset or empty) followed by "OrvaneGlimtak" (UTF-8), created with any
// missing parents every time it is computed; creation failures are ignored.
std::string PreviewFolder();

}  // namespace Glimtak
