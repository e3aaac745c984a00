/*
 * Turns a command's tokens into plain request structs for the capture and save commands, with
 * stored settings filling in for options that are not given. The settings are only read, so an
 * option holds for one command. Reading reports no error: numbers are clamped, while folder and
 * template pass through as they are until SaveRequestProblem judges them.
 */
#include "engine/capture_options.h"

#include <algorithm>

#include "common/utf_text.h"
#include "engine/ui_options.h"
#include "imaging/annotation_payload.h"

namespace Glimtak {

CaptureRequest ReadCaptureRequest(const Tokens& tokens, const SnapSettings& settings) {
    CaptureRequest request;
    // Clamping comes after the fallback, so a stored number is held to the same range as a given
    // one; a delay of 90 becomes 60.
    request.mode = std::clamp(ParseIntOr(OptionValue(tokens, u"--mode"), settings.mode), 0, 2);
    request.delay = std::clamp(ParseIntOr(OptionValue(tokens, u"--delay"), settings.delay), 0, 60);
    request.drawPointer =
        ParseIntOr(OptionValue(tokens, u"--cursor"), settings.cursor ? 1 : 0) != 0;
    request.repeatRegion = FindOption(tokens, u"--repeatRegion") >= 0;
    return request;
}

SaveRequest ReadSaveRequest(const Tokens& tokens, const SnapSettings& settings) {
    SaveRequest request;
    request.format =
        std::clamp(ParseIntOr(OptionValue(tokens, u"--format"), settings.format), 0, 2);
    request.quality =
        std::clamp(ParseIntOr(OptionValue(tokens, u"--quality"), settings.quality), 1, 100);
    const std::u16string directory = OptionValue(tokens, u"--dir");
    // An empty value counts as not given, so the option cannot blank out a stored folder.
    request.directory = directory.empty() ? settings.saveDir : Utf16ToUtf8(directory);
    const std::u16string nameTemplate = OptionValue(tokens, u"--template");
    request.nameTemplate = nameTemplate.empty() ? settings.nameTemplate : Utf16ToUtf8(nameTemplate);
    request.shapes = ReadShapesPayload(tokens);
    return request;
}

// The folder is judged first, so its problem is the one told when both are bad.
const char* SaveRequestProblem(const SaveRequest& request) {
    if (const char* problem = SaveDirProblem(request.directory))
        return problem;
    return TemplateProblem(request.nameTemplate);
}

std::string ReadShapesPayload(const Tokens& tokens) {
    std::string payload;
    DecodeBase64(OptionValue(tokens, u"--shapes"), payload);
    return payload;
}

}  // namespace Glimtak
