#pragma once

namespace Glimtak {

// Creates every missing folder of a whole UTF-8 path; true if the path exists afterwards, as a
// folder or as a file.
bool CreateDirectoryChain(const char* utf8Path);

#ifndef _WIN32
// Where harnesses feed arbitrary folders through the engine: from now on folders are only made
// inside root (an absolute path); any other path is refused without creating anything.
void ConfineFolderCreation(const char* root);
#endif

}  // namespace Glimtak
