/*
 * Answers the page's save, copy and open-folder commands. Save and copy draw the annotations into
 * a pooled copy of the current image while holding imageLock, then pass that copy to the file
 * writer or the clipboard. A failure comes back as false with a text, which the command function
 * turns into a reply with code 3. The command functions run from the table in run_ui_command.cpp
 * with engineLock already held, so the lock order is engineLock first, then imageLock.
 */
#include <windows.h>
#include <shellapi.h>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/capture_commands.h"
#include "engine/capture_options.h"
#include "engine/capture_win.h"
#include "engine/engine_paths.h"
#include "engine/json_reply.h"
#include "engine/preview_size.h"
#include "engine/thread_com_win.h"
#include "imaging/annotation_render.h"
#include "imaging/clipboard_image.h"
#include "imaging/directory_chain.h"
#include "imaging/image_file_save.h"
#include "imaging/output_path.h"
#include "imaging/pixel_image_pool.h"

namespace Glimtak {
namespace {

constexpr int kMessageBytes = 512;

// Payloads of the first version were drawn on the preview and arrive in its pixel grid; the
// renderer maps only those. The copy is drawn into a spare full-size buffer when one is kept.
bool RenderForOutput(const std::string& shapes, PixelImage& rendered, ErrorText message) {
    // Read by reference with no lock taken here, so the caller must hold imageLock until rendering
    // has finished.
    const PixelImage& current = CurrentImage();
    FullSizeImages().Take(current.width, current.height, rendered);
    // The grid comes from the image's own size, not from the payload: a 2800 × 1400 capture gives
    // 1400 × 700.
    const PreviewSize legacyGrid = ComputePreviewSize(current.width, current.height);
    return RenderAnnotatedCopy(shapes, current, &rendered, message, legacyGrid.width,
                               legacyGrid.height);
}

// An empty buffer means the failing call left no text; the fallback then gives the reply a reason.
std::string MessageOr(const char* buffer, const char* fallback) {
    return buffer[0] != 0 ? buffer : fallback;
}

}  // namespace

// Under imageLock; the current image itself is never changed.
bool SaveWithAnnotations(EngineState& state, const SaveRequest& request, std::string& path,
                         std::string& failure) {
    // Held through rendering and writing, not just for the validity check, so that no other holder
    // of imageLock can replace the image halfway.
    const std::lock_guard guard(state.imageLock);
    if (!CurrentImage().IsValid()) {
        failure = "尚未截图，无法保存";
        return false;
    }
    char buffer[kMessageBytes] = {};
    const ErrorText message{buffer, kMessageBytes};
    // Declared after the guard and therefore destroyed before it, while imageLock is still held.
    PooledImage pooled;
    PixelImage& rendered = pooled.image;
    if (!RenderForOutput(request.shapes, rendered, message)) {
        failure = MessageOr(buffer, "标注渲染失败");
        return false;
    }
    const std::string directory = EffectiveSaveDir(request.directory);
    // Clears what the renderer may have written, so that a save failing without a text gets the
    // save fallback and not a stale message.
    buffer[0] = 0;
    // Only format 1 takes the requested quality; any other format is passed 100.
    const int quality = request.format == 1 ? request.quality : 100;
    const ScopedThreadCom com;
    if (!SaveNewImageFile(rendered, directory.c_str(), request.nameTemplate.c_str(), request.format,
                          quality, path, message)) {
        failure = MessageOr(buffer, "保存图片失败");
        return false;
    }
    return true;
}

bool CopyWithAnnotations(EngineState& state, const std::string& shapes, std::string& failure) {
    const std::lock_guard guard(state.imageLock);
    if (!CurrentImage().IsValid()) {
        failure = "尚未截图，无法复制";
        return false;
    }
    char buffer[kMessageBytes] = {};
    const ErrorText message{buffer, kMessageBytes};
    PooledImage pooled;
    PixelImage& rendered = pooled.image;
    if (!RenderForOutput(shapes, rendered, message)) {
        failure = MessageOr(buffer, "标注渲染失败");
        return false;
    }
    buffer[0] = 0;
    const ScopedThreadCom com;
    if (!CopyImageToClipboard(rendered, message)) {
        failure = MessageOr(buffer, "复制到剪贴板失败");
        return false;
    }
    return true;
}

int SaveCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    const SaveRequest request = ReadSaveRequest(tokens, state.settings);
    // Checked before imageLock is taken, so a refused request renders and writes nothing.
    if (const char* problem = SaveRequestProblem(request))
        return ErrorReply(out, capacity, 3, problem);
    std::string path;
    std::string failure;
    if (!SaveWithAnnotations(state, request, path, failure)) {
        return ErrorReply(out, capacity, 3, failure.empty() ? "保存失败" : failure);
    }
    return OkReply(out, capacity, u"\"path\":" + JsonQuoteUtf8(path) + u"," + StatePayload(state));
}

int CopyCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    std::string failure;
    if (!CopyWithAnnotations(state, ReadShapesPayload(tokens), failure)) {
        return ErrorReply(out, capacity, 3, failure.empty() ? "复制失败" : failure);
    }
    return OkReply(out, capacity, StatePayload(state));
}

// The reply names the folder whether or not the shell was asked to open it.
int OpenFolderCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    // The full folder that saves write to, made as a save makes it.
    const std::string folder = EffectiveSaveDir(state.settings.saveDir);
    // The check comes first, so a refused folder is not created either.
    if (SaveFolderProblem(folder.c_str()) == nullptr && CreateDirectoryChain(folder.c_str())) {
        const std::wstring wideFolder = ToWide(Utf8ToUtf16(folder));
        // Only a folder is handed to the shell: a save directory that names a file, a program
        // say, must never be opened or run from here.
        const DWORD attributes = GetFileAttributesW(wideFolder.c_str());
        // INVALID_FILE_ATTRIBUTES has all its bits set, so the directory bit alone would also
        // accept a path whose attributes cannot be read.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            ShellExecuteW(nullptr, L"open", wideFolder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    return OkReply(out, capacity, u"\"dir\":" + JsonQuoteUtf8(folder));
}

}  // namespace Glimtak
