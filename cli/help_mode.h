#pragma once
// The console help mode: prints this tool's manual instead of opening the window.

namespace Glimtak {

// The process's own command line holds a help switch after the program name.
bool HasHelpSwitch();

// Shows the manual on the parent's console, a redirected output or in a message box.
// Returns 0 when shown (or the manual is empty), 2 without a help switch or without a row.
int RunHelpMode();

}  // namespace Glimtak
