#pragma once
// Reading the options of the capture and output commands, with the stored settings as fallbacks.

#include <string>

#include "engine/command_split.h"
#include "engine/snap_settings.h"

namespace Glimtak {

struct CaptureRequest {
    int mode = 2;
    int delay = 0;
    bool drawPointer = false;
    bool repeatRegion = false;  // "--repeatRegion": the last region again, without the overlay
};

// Mode and delay clamped to 0..2 and 0..60; nothing is stored.
CaptureRequest ReadCaptureRequest(const Tokens& tokens, const SnapSettings& settings);

struct SaveRequest {
    int format = 0;
    int quality = 90;
    std::string directory;     // UTF-8; may be empty (the default folder)
    std::string nameTemplate;  // UTF-8
    std::string shapes;        // the decoded inner payload
};

SaveRequest ReadSaveRequest(const Tokens& tokens, const SnapSettings& settings);

// Why the request's folder or template cannot be used (as SaveDirProblem and TemplateProblem
// say), or null.
const char* SaveRequestProblem(const SaveRequest& request);

// The "--shapes" value's Base64 layer decoded; a bad character keeps what came before it.
std::string ReadShapesPayload(const Tokens& tokens);

}  // namespace Glimtak
