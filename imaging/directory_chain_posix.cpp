#include "imaging/directory_chain.h"

#include <filesystem>
#include <system_error>

namespace Glimtak {

bool CreateDirectoryChain(const char* utf8Path) {
    if (utf8Path == nullptr || *utf8Path == 0)
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(utf8Path, ignored);
    return std::filesystem::exists(utf8Path, ignored);
}

}  // namespace Glimtak
