#pragma once
// The shapes payload that the page sends with "save" and "copy", and the list of drawing commands
// built from it. Portable: no platform headers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Glimtak {

// What one save or copy draws at most. The page reads these limits from the engine's state, so the
// two agree: it never offers more shapes, nor more text units per text, than the engine draws.
inline constexpr int kMaxShapes = 4096;
inline constexpr int kMaxTextUnits = 256;
// Any text of kMaxTextUnits UTF-16 units fits, in any script: at most 3 bytes per unit, and a
// surrogate pair's 2 units take 4.
inline constexpr std::size_t kMaxTextBytes = 1024;
static_assert(kMaxTextBytes >= kMaxTextUnits * 3);

// Why a payload is refused: it is drawn whole or not at all, never cut.
inline constexpr char kTooManyShapes[] = "标注过多";
inline constexpr char kTextTooLong[] = "标注文字过长";

enum AnnotationKind : std::int32_t {
    kAnnotationRectangle = 0,
    kAnnotationArrow = 1,
    kAnnotationText = 2,
    kAnnotationMosaic = 3,
    kAnnotationHighlight = 4,
};

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// One decoded record of the payload, in pixels of the captured image.
struct AnnotationShape {
    std::int32_t type = 0;  // other values than the kinds are kept but draw nothing
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    std::uint32_t color = 0;  // 0xRRGGBB
    std::int32_t stroke = 1;  // 1..40
    std::string text;         // UTF-8, at most kMaxTextBytes, text shapes only
};

struct AnnotationCommand {
    std::int32_t kind = 0;
    PixelRect rect;   // normalised, for rectangle, mosaic and highlight
    PixelPoint from;  // arrow start, text position
    PixelPoint to;    // arrow tip, text position
    std::uint32_t color = 0;
    std::int32_t width = 1;  // pen width, mosaic cell size, 1 for highlight
    std::string text;        // UTF-8, text commands only
};

using AnnotationCommandList = std::vector<AnnotationCommand>;

// Standard Base64 (with "=" padding, which may be missing) appended to out; tab, line feed,
// carriage return and space are skipped. On a bad character decoding stops, the bytes decoded
// so far stay, and the result is false.
bool DecodeBase64(std::u16string_view text, std::string& out);

// Decodes the inner payload ("type,x1,y1,x2,y2,color,stroke,base64text" records joined with
// ";") into shapes. Malformed records are skipped. A payload of more than kMaxShapes shapes or
// with a text of more than kMaxTextBytes gives false, no shapes and kTooManyShapes or
// kTextTooLong in problem (when given).
bool ParseShapes(std::string_view payload, std::vector<AnnotationShape>& shapes,
                 const char** problem = nullptr);

// Turns shapes into drawing commands, one per shape that draws something, appended to list.
void BuildCommands(const std::vector<AnnotationShape>& shapes, AnnotationCommandList& list);

}  // namespace Glimtak
