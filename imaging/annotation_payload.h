#pragma once
// The shapes payload that the page sends with "save" and "copy", and the bounded list of drawing
// commands built from it. Portable: no platform headers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Glimtak {

inline constexpr int kMaxShapes = 128;
inline constexpr int kMaxCommands = 128;
inline constexpr std::size_t kMaxTextBytes = 159;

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
    std::string text;         // UTF-8, at most 159 bytes, text shapes only
};

struct AnnotationCommand {
    std::int32_t kind = 0;
    PixelRect rect;   // normalised, for rectangle, mosaic and highlight
    PixelPoint from;  // arrow start, text position
    PixelPoint to;    // arrow tip, text position
    std::uint32_t color = 0;
    std::int32_t width = 1;  // pen width, mosaic cell size, 1 for highlight
    char text[kMaxTextBytes + 1] = {};
};

// Lives on the stack of one render call: no allocation per command.
struct AnnotationCommandList {
    AnnotationCommand commands[kMaxCommands];
    int count = 0;
};

// Standard Base64 (with "=" padding, which may be missing) appended to out; tab, line feed,
// carriage return and space are skipped. On a bad character decoding stops, the bytes decoded
// so far stay, and the result is false.
bool DecodeBase64(std::u16string_view text, std::string& out);

// Decodes the inner payload ("type,x1,y1,x2,y2,color,stroke,base64text" records joined with
// ";") into at most 128 shapes. Malformed records are skipped; always true.
bool ParseShapes(std::string_view payload, std::vector<AnnotationShape>& shapes);

// Turns shapes into drawing commands, keeping at most 128.
void BuildCommands(const std::vector<AnnotationShape>& shapes, AnnotationCommandList& list);

}  // namespace Glimtak
