#pragma once

namespace Glimtak {

// Creates every missing folder of a whole UTF-8 path; true if the path exists afterwards, as a
// folder or as a file.
bool CreateDirectoryChain(const char* utf8Path);

}  // namespace Glimtak
