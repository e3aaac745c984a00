// Two properties of the shapes payload:
// 1. Arbitrary bytes through the payload layers and the pixel work on a small image: the outer
//    Base64 (bytes taken as UTF-16 units), the records, the commands, mosaic, highlight, blur and
//    the outlines of the vector kinds filled by the coverage rasterizer.
// 2. Every list of shapes the page can produce, built from the same bytes and encoded as the page
//    encodes it (records of decimal fields, the text as Base64 of its UTF-8, the whole in Base64;
//    in either version, the later one with sizes, text styles and pen points), becomes one
//    drawing command per shape (crops excepted) with the same kind, points, colour, stroke, size
//    and the whole text: none dropped, no text or stroke cut, up to the limits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "imaging/annotation_payload.h"
#include "imaging/annotation_pixels.h"
#include "imaging/coverage_raster.h"
#include "imaging/shape_outline.h"
#include "tests/support/base64_text.h"

namespace {

// Does not return, so the code after a failed check can rely on what was checked; the abort is
// what makes the fuzzer report the input.
void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

using Glimtak::Testing::Base64;

// Reads the fuzzer's bytes as a stream of choices; past the end every choice is 0.
class Choices {
public:
    // Keeps the pointer without copying, so the bytes must outlive this object.
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Consumes three bytes whatever the bound is, even 0. The 24-bit value is reduced by
    // remainder: 528 with a bound of 64 gives 16. Bounds above 2^24 would leave their upper values
    // unreachable.
    unsigned Below(unsigned bound) {
        const unsigned value = Byte() | (Byte() << 8) | (Byte() << 16);
        return bound == 0 ? 0 : value % bound;
    }
    // Both ends are included: for 1 to 40 the bound is 40, so 0..39 is added to 1. Needs low <=
    // high; once the bytes run out the result is low.
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(Below(static_cast<unsigned>(high - low + 1)));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A text typed into the page's text box: 1 to kMaxTextUnits UTF-16 units from many scripts,
// surrogate pairs included, and the lone surrogates that the page's encoder turns into U+FFFD.
std::u16string PageText(Choices& choices) {
    // Each entry starts a run of 64 units, except 0xD800, which only marks the surrogate branch
    // below. The run from the space reaches '_', so it includes the comma and semicolon that
    // separate fields and records.
    static const char16_t kStarts[] = {u'a',   u' ',   0x00E9, 0x0416, 0x05D0, 0x0627, 0x0915,
                                       0x0E01, 0x3042, 0x4E00, 0x7F51, 0xAC00, 0xFF01, 0xD800};
    const unsigned length = 1 + choices.Below(static_cast<unsigned>(Glimtak::kMaxTextUnits));
    std::u16string text;
    while (text.size() < length) {
        const char16_t start = kStarts[choices.Below(static_cast<unsigned>(std::size(kStarts)))];
        if (start == 0xD800) {
            // A pair is added only when both units fit, so the text ends at exactly the chosen
            // length; with one unit of room left, a single surrogate is used instead.
            if (text.size() + 2 <= length && choices.Byte() % 4 != 0) {
                text.push_back(static_cast<char16_t>(0xD800 + choices.Below(0x400)));
                text.push_back(static_cast<char16_t>(0xDC00 + choices.Below(0x400)));
            } else {
                // The range spans high and low halves alike, so two of these in a row can also
                // happen to form a valid pair.
                text.push_back(static_cast<char16_t>(0xD800 + choices.Below(0x800)));
            }
        } else {
            text.push_back(static_cast<char16_t>(start + choices.Below(64)));
        }
    }
    return text;
}

void CheckArbitraryBytes(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    // One unit per byte, not a UTF-8 conversion. Where char is signed, 0x80 becomes 0xFF80, which
    // is outside the Base64 alphabet either way.
    std::u16string units(raw.begin(), raw.end());
    std::string decoded;
    // The result is ignored on purpose: whatever is in decoded afterwards goes to the parser as
    // well.
    Glimtak::DecodeBase64(units, decoded);

    // The raw bytes are parsed directly too, so inputs that are not Base64 still reach the record
    // parser. The cast gives both list elements the same pointer type, which the deduced
    // initializer list needs.
    for (const std::string* payload : {&raw, static_cast<const std::string*>(&decoded)}) {
        std::vector<Glimtak::AnnotationShape> shapes;
        int version = 0;
        // A refusal does not end the run: the shapes and version as the parser left them go on to
        // the command builder.
        Glimtak::ParseShapes(*payload, shapes, nullptr, &version);
        Glimtak::AnnotationCommandList list;
        Glimtak::BuildCommands(shapes, list, version);
        // A fresh buffer for each payload, with exactly 4 bytes per pixel and no slack after the
        // last row. Both sides are prime, so no block size from 2 to 22 divides either of them.
        std::vector<std::uint8_t> pixels(37 * 23 * 4, 0x80);
        const Glimtak::BgraPixels image{pixels.data(), 37, 23, 37 * 4};
        Glimtak::PixelRect crop;
        // Right and bottom are exclusive: they may equal 37 and 23, but must be greater than left
        // and top.
        if (Glimtak::FindCrop(shapes, 37, 23, crop) &&
            (crop.left < 0 || crop.top < 0 || crop.right > 37 || crop.bottom > 23 ||
             crop.left >= crop.right || crop.top >= crop.bottom))
            Fail("a crop outside the picture or empty");
        // Commands run in list order on one image, so later ones work on pixels already changed.
        // Rectangles are handed over unclipped; the pixel functions have to cope with areas
        // outside the image.
        for (const Glimtak::AnnotationCommand& command : list) {
            if (command.kind == Glimtak::kAnnotationMosaic)
                Glimtak::ApplyMosaic(image, command.rect, command.width);
            if (command.kind == Glimtak::kAnnotationBlur)
                Glimtak::ApplyBlur(image, command.rect, command.width);
            if (command.kind == Glimtak::kAnnotationHighlight)
                Glimtak::ApplyHighlight(image, command.rect, command.color);
            Glimtak::Outline outline;
            if (Glimtak::OutlineForCommand(command, 1.0, outline))
                Glimtak::FillOutline(image, outline, command.color);
        }
    }
}

// Builds the shapes and their records side by side, sends the records through Base64, parser and
// command builder, then walks the sent shapes and the commands in step to compare them.
void CheckPageShapes(const std::uint8_t* data, std::size_t size) {
    Choices choices(data, size);
    // Mostly short lists, sometimes the whole limit, and sometimes one past it.
    const unsigned pick = choices.Byte();
    // 255 gives one past the limit, 250 to 254 exactly the limit, and anything lower 0 to 63
    // shapes, so an empty list occurs too.
    const int count = pick == 255   ? Glimtak::kMaxShapes + 1
                      : pick >= 250 ? Glimtak::kMaxShapes
                                    : static_cast<int>(choices.Below(64));
    const bool picturePayload = choices.Byte() % 2 == 1;
    std::vector<Glimtak::AnnotationShape> sent;
    std::string records = picturePayload ? "v2" : "";
    for (int i = 0; i < count; ++i) {
        Glimtak::AnnotationShape shape;
        shape.type = choices.Between(0, picturePayload ? 10 : 4);
        // Preview coordinates, dragged past the edges too; areas are never empty, as the page
        // keeps no empty rectangle, mosaic or highlight.
        shape.x1 = choices.Between(-200, 1600);
        shape.y1 = choices.Between(-200, 1100);
        // The offset is never 0, and its sign lets the second corner lie on either side of the
        // first: from x1 = 100, an offset of 30 gives 130 or 70.
        shape.x2 = shape.x1 + choices.Between(1, 1600) * (choices.Byte() % 2 ? 1 : -1);
        shape.y2 = shape.y1 + choices.Between(1, 1100) * (choices.Byte() % 2 ? 1 : -1);
        shape.color = choices.Below(1u << 24);
        shape.stroke = choices.Between(1, 40);
        if (shape.type == Glimtak::kAnnotationBlur)
            shape.stroke = choices.Between(1, 20);
        std::string textField;
        std::string extraFields;
        if (shape.type == Glimtak::kAnnotationText) {
            shape.x2 = shape.x1;
            shape.y2 = shape.y1;
            // The converted UTF-8 is kept as the expected text, so lone surrogates are compared in
            // their replaced form.
            shape.text = Glimtak::Utf16ToUtf8(PageText(choices));
            textField = Base64(shape.text);
            // In the earlier version size and style are not sent; the shape keeps its defaults,
            // and the command is later expected to carry the same ones.
            if (picturePayload) {
                shape.size = choices.Between(Glimtak::kMinTextSize, Glimtak::kMaxTextSize);
                shape.textStyle = choices.Between(0, 2);
                extraFields = ",s=" + std::to_string(shape.size) +
                              ",t=" + std::to_string(shape.textStyle);
            }
        }
        if (shape.type == Glimtak::kAnnotationStep) {
            shape.size = choices.Between(Glimtak::kMinStepSize, Glimtak::kMaxStepSize);
            extraFields = ",s=" + std::to_string(shape.size);
        }
        if (shape.type == Glimtak::kAnnotationPen) {
            const unsigned pickPoints = choices.Byte();
            const int points = pickPoints == 255 ? Glimtak::kMaxPenPoints
                                                 : 1 + static_cast<int>(choices.Below(40));
            extraFields = ",p=";
            for (int point = 0; point < points; ++point) {
                // Braces evaluate left to right, so x always takes its bytes before y.
                shape.points.push_back({choices.Between(-200, 4000), choices.Between(-200, 2200)});
                // Coordinates form one flat list: points (10,20) and (30,40) become
                // ",p=10:20:30:40".
                extraFields += (point ? ":" : "") + std::to_string(shape.points.back().x) + ":" +
                               std::to_string(shape.points.back().y);
            }
        }
        // With "v2" already in place even the first shape gets a separator, as in "v2;0,...",
        // while the earlier version starts directly with its first record.
        if (!records.empty())
            records += ';';
        // The comma after the stroke is written even without text, and the extra fields bring
        // their own, so a step of size 24 and stroke 3 ends in "3,,s=24".
        records += std::to_string(shape.type) + ',' + std::to_string(shape.x1) + ',' +
                   std::to_string(shape.y1) + ',' + std::to_string(shape.x2) + ',' +
                   std::to_string(shape.y2) + ',' + std::to_string(shape.color) + ',' +
                   std::to_string(shape.stroke) + ',' + textField + extraFields;
        // Moving empties the shape's text and points, so this has to come after the record is
        // written.
        sent.push_back(std::move(shape));
    }
    const std::string outer = Base64(records);
    std::string payload;
    if (!Glimtak::DecodeBase64(std::u16string(outer.begin(), outer.end()), payload) ||
        payload != records)
        Fail("the page's outer Base64 did not decode to its records");

    std::vector<Glimtak::AnnotationShape> shapes;
    const char* problem = nullptr;
    int version = 0;
    const bool parsed = Glimtak::ParseShapes(payload, shapes, &problem, &version);
    // Refusal must be complete: a false result, the matching reason and no shapes left behind.
    // There is nothing to compare afterwards.
    if (count > Glimtak::kMaxShapes) {
        if (parsed || problem == nullptr || std::string(problem) != Glimtak::kTooManyShapes ||
            !shapes.empty())
            Fail("a payload past the shape limit was not refused whole");
        return;
    }
    if (!parsed)
        Fail("a payload the page can send was refused");
    if (version != (picturePayload ? Glimtak::kPicturePayload : Glimtak::kLegacyPayload))
        Fail("the version was misread");
    Glimtak::AnnotationCommandList list;
    Glimtak::BuildCommands(shapes, list, version);
    if (shapes.size() != sent.size())
        Fail("a shape was dropped");
    // Crops yield no command, so next stays put for them: rectangle, crop, step must give two
    // commands, with the step at index 1 and numbered 1.
    std::size_t next = 0;
    int steps = 0;
    for (const Glimtak::AnnotationShape& shape : sent) {
        if (shape.type == Glimtak::kAnnotationCrop)
            continue;
        if (next == list.size())
            Fail("a shape was dropped");
        const Glimtak::AnnotationCommand& command = list[next++];
        if (command.kind != shape.type || command.color != shape.color)
            Fail("kind or colour changed");
        switch (shape.type) {
            case Glimtak::kAnnotationText:
                if (command.text != shape.text)
                    Fail("a text was cut or changed");
                if (command.from.x != shape.x1 || command.from.y != shape.y1)
                    Fail("text moved");
                if (command.size != shape.size || command.textStyle != shape.textStyle)
                    Fail("text size or style changed");
                break;
            case Glimtak::kAnnotationStep:
                // The count rises only in the last comparison. If an earlier one fails, the
                // process ends, so steps cannot fall out of line.
                if (command.from.x != shape.x1 || command.from.y != shape.y1 ||
                    command.size != shape.size || command.number != ++steps)
                    Fail("step moved, resized or misnumbered");
                break;
            case Glimtak::kAnnotationPen:
                // Sizes are compared first because this form of std::equal takes the second
                // range's length on trust.
                if (command.points.size() != shape.points.size() ||
                    !std::equal(command.points.begin(), command.points.end(), shape.points.begin(),
                                [](Glimtak::PixelPoint a, Glimtak::PixelPoint b) {
                                    return a.x == b.x && a.y == b.y;
                                }) ||
                    command.width != shape.stroke)
                    Fail("pen points or width changed");
                break;
            case Glimtak::kAnnotationLine:
            case Glimtak::kAnnotationArrow:
                // The ends are compared as sent, not sorted, since swapping them would turn an
                // arrow round.
                if (command.from.x != shape.x1 || command.from.y != shape.y1 ||
                    command.to.x != shape.x2 || command.to.y != shape.y2 ||
                    command.width != shape.stroke)
                    Fail("arrow or line changed");
                break;
            default:
                // The remaining kinds are areas, whose corners must come out sorted: x1 = 100 and
                // x2 = 70 give left 70 and right 100.
                if (command.rect.left != std::min(shape.x1, shape.x2) ||
                    command.rect.right != std::max(shape.x1, shape.x2) ||
                    command.rect.top != std::min(shape.y1, shape.y2) ||
                    command.rect.bottom != std::max(shape.y1, shape.y2))
                    Fail("area changed");
                // A highlight has width 1 whatever stroke was sent, and a mosaic at least 2, so
                // stroke 1 becomes 2 while 7 stays 7.
                if (command.width != (shape.type == Glimtak::kAnnotationHighlight ? 1
                                      : shape.type == Glimtak::kAnnotationMosaic
                                          ? std::max(shape.stroke, 2)
                                          : shape.stroke))
                    Fail("stroke changed");
                break;
        }
    }
    // Catches surplus commands, such as one made from a crop.
    if (next != list.size())
        Fail("a command without a shape");
}

}  // namespace

// Both checks read the same bytes from the start, each in its own way. A broken property ends the
// process, so returning means that both held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckArbitraryBytes(data, size);
    CheckPageShapes(data, size);
    return 0;
}
