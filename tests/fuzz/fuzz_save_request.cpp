// The save command's options read from arbitrary argument texts, and its shapes payload followed
// through to the drawing commands mapped onto a capture: what the renderer may rely on.
// Byte 0 and 1 pick the preview grid and the capture size; the rest is read as UTF-16 units of
// the argument text after "--ui save".

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "engine/capture_options.h"
#include "engine/command_split.h"
#include "imaging/annotation_payload.h"
#include "imaging/annotation_pixels.h"
#include "tools/webview2_standin/standin_text.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool IsValidUtf8(std::string_view text) {
    return Glimtak::Utf16ToUtf8(Glimtak::Utf8ToUtf16(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static const int kSizes[] = {0, 1, 7, 150, 1400, 1920, 7680, 100000};
    const int grid = kSizes[data[0] % 8];
    const int image = kSizes[(data[0] / 8) % 8];
    const int gridHeight = kSizes[data[1] % 8];
    const int imageHeight = kSizes[(data[1] / 8) % 8];
    std::u16string args = u"--ui save ";
    for (std::size_t i = 2; i + 1 < size; i += 2)
        args.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const Glimtak::Tokens tokens = Glimtak::SplitCommandLineRules(args);

    Glimtak::SnapSettings settings;
    settings.saveDir = "D:\\stored";
    const Glimtak::SaveRequest request = Glimtak::ReadSaveRequest(tokens, settings);
    if (request.format < 0 || request.format > 2)
        Fail("format outside 0..2");
    if (request.quality < 1 || request.quality > 100)
        Fail("quality outside 1..100");
    if (request.directory.empty() || request.nameTemplate.empty())
        Fail("an empty option did not fall back to the stored setting");
    if (!IsValidUtf8(request.directory) || !IsValidUtf8(request.nameTemplate))
        Fail("folder or template is not valid UTF-8");
    // A refused request names its reason; an accepted one can be stored as it is.
    const char* problem = Glimtak::SaveRequestProblem(request);
    if (problem == nullptr && (Glimtak::SaveDirProblem(request.directory) != nullptr ||
                               Glimtak::TemplateProblem(request.nameTemplate) != nullptr))
        Fail("a request with a bad folder or template was accepted");

    std::vector<Glimtak::AnnotationShape> shapes;
    const char* refusal = nullptr;
    const bool parsed = Glimtak::ParseShapes(request.shapes, shapes, &refusal);
    if (parsed != (refusal == nullptr) || (!parsed && !shapes.empty()))
        Fail("a refused payload kept shapes or gave no reason");
    if (shapes.size() > static_cast<std::size_t>(Glimtak::kMaxShapes))
        Fail("more shapes than the limit");
    for (const Glimtak::AnnotationShape& shape : shapes) {
        if (shape.stroke < 1 || shape.stroke > 40)
            Fail("stroke outside 1..40");
        if (shape.text.size() > Glimtak::kMaxTextBytes)
            Fail("text longer than the limit");
    }
    static Glimtak::AnnotationCommandList list;
    list.clear();
    Glimtak::BuildCommands(shapes, list);
    if (list.size() > shapes.size())
        Fail("more commands than shapes");
    for (const Glimtak::AnnotationCommand& command : list) {
        if (command.rect.left > command.rect.right || command.rect.top > command.rect.bottom)
            Fail("rectangle not normalised");
    }
    // A text arrives whole within the limit and refuses its payload past it: never cut.
    const std::string wholeText = Glimtak::Utf16ToUtf8(args.substr(10));
    std::vector<Glimtak::AnnotationShape> textShape;
    const bool textParsed = Glimtak::ParseShapes(
        "2,1,2,0,0,255,3," + WebView2Standin::EncodeBase64(wholeText), textShape);
    if (wholeText.size() <= Glimtak::kMaxTextBytes
            ? !textParsed || textShape.size() != 1 || textShape[0].text != wholeText
            : textParsed || !textShape.empty())
        Fail("a text was cut, or one past the limit was accepted");
    const int dpi = Glimtak::MapCommandsToImage(list, grid, gridHeight, image, imageHeight);
    if (dpi < 1 || dpi > 96 * 64)
        Fail("dpi outside 1..6144");
    if (grid > 0 && gridHeight > 0 && grid == image && gridHeight == imageHeight && dpi != 96)
        Fail("same sizes must map at 96 dpi");
    return 0;
}
