#pragma once
// Folders the engine derives from the process: where saved files go by default and where the
// preview is written.

#include <string>
#include <string_view>

namespace Glimtak {

// The executable's folder followed by "Snapshots" (UTF-8). Not created here.
std::string DefaultSaveDir();

// The full folder that saves write to for the save folder text (UTF-8): the default folder for a
// blank text, relative texts beside the executable, names without trailing spaces or dots, and
// a text that names an existing file stands for that file's folder. What the page is shown as
// the effective folder is exactly this.
std::string EffectiveSaveDir(std::string_view saveDir);

// TEMP (or "." when it is unset or empty) followed by "OrvaneGlimtak" (UTF-8), created with any
// missing parents every time it is computed; creation failures are ignored.
std::string PreviewFolder();

}  // namespace Glimtak
