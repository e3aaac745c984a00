#pragma once
// The shapes payload that the page sends with "save" and "copy" (and keeps in the session), and
// the list of drawing commands built from it. Portable: no platform headers. This comment is the
// one description of the format; the page's encoder follows it.
//
// Outer layer: standard Base64 of the inner text. Inner text: records joined by ";" (empty
// records are skipped). A record is comma-separated fields:
//     type,x1,y1,x2,y2,color,stroke,text
// Numbers are decimal (leading blanks and a sign allowed, reading stops at the first other
// character, no digits read as 0; values saturate at 32 bits). color is 0xRRGGBB; stroke is
// clamped to 1..40 (pen width; mosaic cell size; blur strength, further clamped to 1..20). text
// is Base64 of UTF-8, at most kMaxTextBytes decoded; text that is not Base64 reads as empty. A
// record of fewer than 7 fields is skipped.
//
// Version 1 (no marker; what earlier releases wrote and sessions may still hold): coordinates
// are in the grid of the preview the page showed, ComputePreviewSize of the picture, and are
// mapped onto the picture, pen widths, arrow heads, text and mosaic cells scaling with the
// horizontal factor. Kinds 0..4 only; fields after the eighth are ignored.
//   0 rectangle  (x1,y1)-(x2,y2) outline, width stroke
//   1 arrow      from (x1,y1) to the tip (x2,y2), width stroke
//   2 text       20 px bold, top-left at (x1,y1)
//   3 mosaic     cells of stroke px anchored at the area's top-left
//   4 highlight  color laid over the area at 64/255
//
// Version 2: the first record is exactly "v2". Coordinates are the picture's own pixels (no
// mapping). Every record may carry, after the text field, optional "key=value" fields:
//   s=<size>       text em size in px (8..200, default 24); step marker diameter (16..120,
//                  default 28)
//   t=<style>      text style: 0 plain, 1 outlined, 2 on a label (others read as 0)
//   p=<x>:<y>:...  pen points, x and y alternating; more than kMaxPenPoints points refuse the
//                  payload with kTooManyShapes; a trailing lone number is ignored
// Unknown keys are ignored and unknown types draw nothing, so later versions stay readable.
// Kinds: 0..4 as above, except that text is
//   2 text       bold, em size s, (x1,y1) the left end of the baseline, style t
// and
//   5 ellipse    inscribed in the rect, outline of width stroke
//   6 line       (x1,y1)-(x2,y2), width stroke, round caps
//   7 pen        polyline through p (the rect is its bounds), width stroke, round joins and caps
//   8 step       filled circle of diameter s centred at (x1,y1) with its number: 1 + the number
//                of step records before it
//   9 blur       the area blurred at strength stroke (1..20)
//  10 crop       the last crop whose area, clipped to the picture, is not empty is the picture
//                that is saved or copied; shapes keep uncropped coordinates
// Limits: at most kMaxShapes records that are not the marker (refused whole with kTooManyShapes,
// never cut), texts of at most kMaxTextBytes (kTextTooLong). Earlier releases skip the "v2"
// record as too short, so they never misread a version-2 payload as version 1.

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
// Points of one pen stroke; the page thins longer strokes before sending them.
inline constexpr int kMaxPenPoints = 2048;

// Why a payload is refused: it is drawn whole or not at all, never cut.
inline constexpr char kTooManyShapes[] = "标注过多";
inline constexpr char kTextTooLong[] = "标注文字过长";

enum AnnotationKind : std::int32_t {
    kAnnotationRectangle = 0,
    kAnnotationArrow = 1,
    kAnnotationText = 2,
    kAnnotationMosaic = 3,
    kAnnotationHighlight = 4,
    kAnnotationEllipse = 5,
    kAnnotationLine = 6,
    kAnnotationPen = 7,
    kAnnotationStep = 8,
    kAnnotationBlur = 9,
    kAnnotationCrop = 10,
};

// The payload versions ParseShapes knows.
inline constexpr int kLegacyPayload = 1;
inline constexpr int kPicturePayload = 2;

enum TextStyle : std::int32_t {
    kTextPlain = 0,
    kTextOutlined = 1,
    kTextLabel = 2,
};

inline constexpr int kDefaultTextSize = 24;
inline constexpr int kMinTextSize = 8;
inline constexpr int kMaxTextSize = 200;
inline constexpr int kDefaultStepSize = 28;
inline constexpr int kMinStepSize = 16;
inline constexpr int kMaxStepSize = 120;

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
    std::int32_t size = 0;    // "s=", 0 when absent
    std::int32_t textStyle = kTextPlain;
    std::vector<PixelPoint> points;  // pen only
};

struct AnnotationCommand {
    std::int32_t kind = 0;
    PixelRect rect;   // normalised, for rectangle, ellipse, mosaic, highlight and blur
    PixelPoint from;  // arrow and line start, text position, step centre
    PixelPoint to;    // arrow tip, line end, text position
    std::uint32_t color = 0;
    std::int32_t width = 1;  // pen width, mosaic cell size, blur strength, 1 for highlight
    std::string text;        // UTF-8, text commands only
    // Text em size (0: the version-1 text at its fixed size and top-left anchor) or step diameter.
    std::int32_t size = 0;
    std::int32_t textStyle = kTextPlain;
    std::int32_t number = 0;          // steps only
    std::vector<PixelPoint> points;   // pen only
};

using AnnotationCommandList = std::vector<AnnotationCommand>;

// Standard Base64 (with "=" padding, which may be missing) appended to out; tab, line feed,
// carriage return and space are skipped. On a bad character decoding stops, the bytes decoded
// so far stay, and the result is false.
bool DecodeBase64(std::u16string_view text, std::string& out);

// Decodes the inner payload (see above) into shapes and tells its version (kLegacyPayload or
// kPicturePayload) in version when given. Malformed records are skipped. A payload beyond the
// limits gives false, no shapes and kTooManyShapes or kTextTooLong in problem (when given).
bool ParseShapes(std::string_view payload, std::vector<AnnotationShape>& shapes,
                 const char** problem = nullptr, int* version = nullptr);

// Turns shapes into drawing commands, one per shape that draws something, appended to list.
// Crops draw nothing (see FindCrop); version 1 draws the kinds it had only.
void BuildCommands(const std::vector<AnnotationShape>& shapes, AnnotationCommandList& list,
                   int version = kLegacyPayload);

// The area a version-2 list of shapes keeps of a width × height picture: the last crop whose
// area clipped to the picture is not empty. False when there is none (the whole picture).
bool FindCrop(const std::vector<AnnotationShape>& shapes, int width, int height, PixelRect& crop);

}  // namespace Glimtak
