/*
 * Holds the single engine state and turns it into the JSON members that replies carry.
 * StatePayload reads settings under the caller's engineLock, takes imageLock briefly for the
 * picture's data, and joins the groups into one text without outer braces.
 */
#include "engine/engine_state.h"

#include "engine/engine_paths.h"
#include "engine/json_reply.h"
#include "engine/native_companion.h"
#include "imaging/annotation_payload.h"

namespace Glimtak {

EngineState& Engine() {
    // Constructed on the first call, which the language makes thread-safe; every caller shares
    // this object.
    static EngineState state;
    return state;
}

std::u16string StatePayload(EngineState& state) {
    const SnapSettings& settings = state.settings;
    JsonMembers settingsMembers;
    settingsMembers.Integer("mode", settings.mode);
    settingsMembers.Integer("delay", settings.delay);
    settingsMembers.Boolean("cursor", settings.cursor);
    settingsMembers.Integer("format", settings.format);
    settingsMembers.Integer("quality", settings.quality);
    settingsMembers.Utf8String("saveDir", settings.saveDir);
    settingsMembers.Utf8String("template", settings.nameTemplate);
    settingsMembers.Utf8String("effectiveDir", EffectiveSaveDir(settings.saveDir));
    settingsMembers.Utf8String("toolStyles", settings.toolStyles);

    // This call takes imageLock itself and the mutex is not recursive, so it must finish before
    // the guard below is taken.
    const ImageSummary image = CurrentImageSummary(state);
    std::string previewDir;
    {
        const std::lock_guard guard(state.imageLock);
        previewDir = state.previewFolder;
    }
    // Before any preview exists the folder is computed here, outside imageLock, because doing so
    // also creates directories.
    if (previewDir.empty())
        previewDir = PreviewFolder();
    JsonMembers imageMembers;
    imageMembers.Boolean("has", image.has);
    imageMembers.Integer("width", image.width);
    imageMembers.Integer("height", image.height);
    imageMembers.Utf8String("previewDir", previewDir);
    // Raw text is inserted as it stands, so the value brings its own quotes.
    imageMembers.Raw("previewFile", u"\"preview.png\"");
    // The preview is the picture at its own size; the page checks this rather than assume it.
    imageMembers.Integer("previewWidth", image.width);
    imageMembers.Integer("previewHeight", image.height);

    // The page bounds what the user draws by what a save draws.
    JsonMembers limitMembers;
    limitMembers.Integer("shapes", kMaxShapes);
    limitMembers.Integer("textUnits", kMaxTextUnits);

    JsonMembers payload;
    payload.Raw("settings", u"{" + settingsMembers.Text() + u"}");
    payload.Raw("image", u"{" + imageMembers.Text() + u"}");
    payload.Raw("limits", u"{" + limitMembers.Text() + u"}");
    payload.Raw("hotkeys", HotkeyStatusJson(CurrentHotkeyStatuses()));
    return payload.Text();
}

}  // namespace Glimtak
