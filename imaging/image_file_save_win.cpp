#include "imaging/image_file_save.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/image_encoder.h"
#include "imaging/output_path.h"

namespace Glimtak {
namespace {

// Names taken by other writers between our check and our move: each costs one more try.
constexpr int kCommitTries = 2000;

std::wstring Wide(const std::string& utf8) {
    return ToWide(Utf8ToUtf16(utf8));
}

bool IsNameTaken(DWORD code) {
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

// The system's ways of saying a name is longer than its file system holds. Some file systems cut
// such a name instead of refusing it; ProbeName catches those.
bool IsNameTooLong(DWORD code) {
    return code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_BUFFER_OVERFLOW;
}

void ReportFileFailure(ErrorText error, DWORD code) {
    const auto result = static_cast<std::uint32_t>(HRESULT_FROM_WIN32(code));
    if (IsNameTooLong(code))
        ReportError(error, kNameTooLong);
    else if (IsDiskFullResult(result))
        ReportError(error, kDiskFull);
    else
        ReportErrorCode(error, "保存图片失败", result);
}

// A temporary file of our own in folder, beside where the file goes, so that the final move
// stays on one volume and cannot be seen half-done. Unique per process and call; created here
// so that no other writer's file is ever reused.
class TemporaryFile {
public:
    ~TemporaryFile() {
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Create(const std::string& folder, DWORD& failure) {
        static std::atomic<unsigned> sequence{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = "~glimtak-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(sequence++) + ".tmp";
            const std::string candidate = PathInFolder(folder, name);
            const std::wstring wide = Wide(candidate);
            const ScopedFileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr,
                                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.IsValid()) {
                path_ = wide;
                utf8_ = candidate;
                return true;
            }
            failure = GetLastError();
            if (!IsNameTaken(failure))
                return false;
        }
        return false;
    }
    const std::string& Utf8() const { return utf8_; }
    const std::wstring& Path() const { return path_; }
    // The file moved into place: nothing left to delete.
    void Release() { path_.clear(); }

private:
    std::wstring path_;
    std::string utf8_;
};

// Whether a file of that name could be made here now, without leaving one: a name that the file
// system refuses fails before anything is encoded. Some file systems cut a name too long for
// them instead (Wine on Linux keeps the first 255 bytes), so the name the file got is compared
// with the name asked for.
DWORD ProbeName(const std::wstring& path) {
    const ScopedFileHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                                             nullptr));
    if (!probe.IsValid())
        return GetLastError();
    std::wstring actual(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(probe.Get(), actual.data(), static_cast<DWORD>(actual.size()), 0);
    if (length == 0 || length >= actual.size())
        return ERROR_SUCCESS;
    actual.resize(length);
    const std::wstring asked = path.substr(path.find_last_of(L"\\/") + 1);
    const std::wstring got = actual.substr(actual.find_last_of(L"\\/") + 1);
    const bool same =
        CompareStringOrdinal(asked.c_str(), static_cast<int>(asked.size()), got.c_str(),
                             static_cast<int>(got.size()), TRUE) == CSTR_EQUAL;
    return same ? ERROR_SUCCESS : ERROR_FILENAME_EXCED_RANGE;
}

}  // namespace

bool SaveNewImageFile(const PixelImage& image, const char* folder, const char* nameTemplate,
                      int format, int quality, std::string& path, ErrorText error) {
    path.clear();
    TemporaryFile temporary;
    bool encoded = false;
    std::string candidate(kOutputPathBytes, '\0');
    for (int attempt = 0; attempt < kCommitTries; ++attempt) {
        // The folder is created here when it is missing, before the temporary file needs it.
        if (!BuildOutputPath(folder, nameTemplate, format, 1, candidate.data(), kOutputPathBytes,
                             error)) {
            return false;
        }
        const std::string target = candidate.c_str();
        const std::wstring wideTarget = Wide(target);
        if (!encoded) {
            const DWORD probe = ProbeName(wideTarget);
            if (IsNameTaken(probe))
                continue;
            if (probe != ERROR_SUCCESS) {
                ReportFileFailure(error, probe);
                return false;
            }
            DWORD failure = ERROR_SUCCESS;
            if (!temporary.Create(folder != nullptr && *folder != 0 ? folder : ".", failure)) {
                ReportFileFailure(error, failure);
                return false;
            }
            if (!EncodeImageFile(image, temporary.Utf8().c_str(), format, quality, error))
                return false;
            encoded = true;
        }
        // Without MOVEFILE_REPLACE_EXISTING: a name another writer took since the check stays
        // theirs, and this file goes to the next free name.
        if (MoveFileExW(temporary.Path().c_str(), wideTarget.c_str(), MOVEFILE_WRITE_THROUGH)) {
            temporary.Release();
            path = target;
            ReportSuccess(error);
            return true;
        }
        const DWORD failure = GetLastError();
        if (!IsNameTaken(failure)) {
            ReportFileFailure(error, failure);
            return false;
        }
    }
    ReportError(error, "无法生成唯一文件名");
    return false;
}

}  // namespace Glimtak
