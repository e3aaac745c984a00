/*
 * Turns the inner payload text into drawing commands in two steps. ParseShapes cuts the text into
 * records and fills one AnnotationShape from each usable one, then BuildCommands makes an
 * AnnotationCommand from each shape that draws. The version reported by the first step must be
 * passed to the second, whose default is the legacy one, or kinds 5 to 9 vanish. FindCrop reads
 * the same shapes for the crop, which BuildCommands drops. No state is kept between calls.
 */
#include "imaging/annotation_payload.h"

#include <algorithm>
#include <climits>

#include "common/utf_text.h"

namespace Glimtak {
namespace {

// Gives 0..63, or -1 for anything outside the alphabet. That includes "=" and blanks, so
// DecodeBase64 has to handle those before it asks.
int Base64Value(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

bool IsBase64Blank(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Leading white space, an optional sign and digits, as the C library reads numbers; no digits
// read as 0. The magnitude stops growing past 32 bits instead of overflowing.
struct DecimalField {
    bool negative = false;
    unsigned long long magnitude = 0;
};

// The view need not end in a null character, so each step checks pos against the size. "-12px"
// gives negative with magnitude 12.
DecimalField ReadDecimal(std::string_view field) {
    std::size_t pos = 0;
    while (pos < field.size() && IsSpace(field[pos]))
        ++pos;
    DecimalField number;
    if (pos < field.size() && (field[pos] == '+' || field[pos] == '-'))
        number.negative = field[pos++] == '-';
    while (pos < field.size() && field[pos] >= '0' && field[pos] <= '9') {
        // The cap of 2^32 is one more than 32 bits hold, so both readers can still tell that a
        // number was too large. The product stays below 2^36, far from overflowing 64 bits.
        number.magnitude = std::min<unsigned long long>(
            number.magnitude * 10 + static_cast<unsigned>(field[pos++] - '0'), 1ULL << 32);
    }
    return number;
}

// Signed reading saturates at the 32-bit range.
std::int32_t ReadSigned(std::string_view field) {
    const DecimalField number = ReadDecimal(field);
    const long long magnitude = static_cast<long long>(number.magnitude);
    // The sign is applied in 64 bits because -2147483648 has a magnitude that a 32-bit int cannot
    // hold.
    return static_cast<std::int32_t>(
        std::clamp<long long>(number.negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
}

// Unsigned reading saturates at 32 bits; a minus sign negates modulo 2^32.
std::uint32_t ReadUnsigned(std::string_view field) {
    const DecimalField number = ReadDecimal(field);
    // The limit comes before the cast: 2^32 cast directly would become 0 instead of the largest
    // value.
    const auto value =
        static_cast<std::uint32_t>(std::min<unsigned long long>(number.magnitude, 0xFFFFFFFFull));
    return number.negative ? 0u - value : value;
}

// Gives one part more than there are separators, so empty text yields one empty part and "a,,b"
// yields three. The parts point into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Text that is not valid Base64 reads as empty, which draws nothing.
std::string DecodeShapeText(std::string_view field) {
    std::u16string units;
    units.reserve(field.size());
    for (char c : field)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    std::string text;
    // DecodeBase64 leaves the bytes before a bad character in text; returning a new string drops
    // that partial result.
    if (!DecodeBase64(units, text))
        return {};
    return text;
}

// Returns false in every case, so ParseShapes can return the call itself. Only the pointer why is
// stored, hence it must point to text that outlives the call, such as the constants in the header.
bool Refuse(std::vector<AnnotationShape>& shapes, const char** problem, const char* why) {
    shapes.clear();
    if (problem != nullptr)
        *problem = why;
    return false;
}

}  // namespace

bool DecodeBase64(std::u16string_view text, std::string& out) {
    unsigned pending = 0;
    int pendingBits = 0;
    bool padding = false;
    for (char16_t c : text) {
        if (IsBase64Blank(c))
            continue;
        if (c == u'=') {
            // Once "=" was seen, only blanks and more "=" may follow. Their number is not checked.
            padding = true;
            continue;
        }
        if (padding)
            return false;
        const int value = Base64Value(c);
        if (value < 0)
            return false;
        // At most 6 bits wait between characters, so 12 are in use here and the mask only drops
        // bits already written. For "TWE=", 19 and 22 make 1238, and 1238 >> 4 is 77, "M"; the 4
        // left bits and the next value give "a".
        pending = ((pending << 6) | static_cast<unsigned>(value)) & 0xFFFFFF;
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            out.push_back(static_cast<char>((pending >> pendingBits) & 0xFF));
        }
    }
    // Fewer than 8 bits may be left over; they are dropped without an error.
    return true;
}

namespace {

// The optional "key=value" fields of a version-2 record. False when the pen has more points than
// any payload may carry.
bool ReadOptionalFields(const std::vector<std::string_view>& fields, AnnotationShape& shape) {
    // Fields 0 to 7 have fixed places. When a key is repeated, the later value wins.
    for (std::size_t index = 8; index < fields.size(); ++index) {
        const std::string_view field = fields[index];
        if (field.size() < 2 || field[1] != '=')
            continue;
        const std::string_view value = field.substr(2);
        switch (field[0]) {
            case 's':
                // Stored unclamped, as the range depends on the kind; BuildCommands applies it.
                shape.size = ReadSigned(value);
                break;
            case 't': {
                const std::int32_t style = ReadSigned(value);
                shape.textStyle = (style == kTextOutlined || style == kTextLabel) ? style : kTextPlain;
                break;
            }
            case 'p': {
                const std::vector<std::string_view> numbers = Split(value, ':');
                // Tested before anything is reserved or read. "1:2:3" counts as one point, and an
                // empty value as none.
                if (numbers.size() / 2 > static_cast<std::size_t>(kMaxPenPoints))
                    return false;
                shape.points.clear();
                shape.points.reserve(numbers.size() / 2);
                for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
                    shape.points.push_back({ReadSigned(numbers[i]), ReadSigned(numbers[i + 1])});
                break;
            }
            default:
                break;
        }
    }
    return true;
}

}  // namespace

bool ParseShapes(std::string_view payload, std::vector<AnnotationShape>& shapes,
                 const char** problem, int* version) {
    shapes.clear();
    if (problem != nullptr)
        *problem = nullptr;
    if (version != nullptr)
        *version = kLegacyPayload;
    if (payload.empty())
        return true;
    bool first = true;
    bool picturePayload = false;
    for (std::string_view piece : Split(payload, ';')) {
        if (piece.empty())
            continue;
        // Only the first record that is not empty can be the marker. A later "v2" is an ordinary
        // record with one field and is skipped as too short.
        if (first) {
            first = false;
            if (piece == "v2") {
                picturePayload = true;
                if (version != nullptr)
                    *version = kPicturePayload;
                continue;
            }
        }
        const std::vector<std::string_view> fields = Split(piece, ',');
        if (fields.size() < 7)
            continue;
        AnnotationShape shape;
        shape.type = ReadSigned(fields[0]);
        shape.x1 = ReadSigned(fields[1]);
        shape.y1 = ReadSigned(fields[2]);
        shape.x2 = ReadSigned(fields[3]);
        shape.y2 = ReadSigned(fields[4]);
        shape.color = ReadUnsigned(fields[5]) & 0xFFFFFF;
        shape.stroke = std::clamp(ReadSigned(fields[6]), 1, 40);
        if (fields.size() >= 8 && !fields[7].empty())
            shape.text = DecodeShapeText(fields[7]);
        // Applies to a record of any type, since text is decoded before the type matters.
        if (shape.text.size() > kMaxTextBytes)
            return Refuse(shapes, problem, kTextTooLong);
        if (picturePayload && !ReadOptionalFields(fields, shape))
            return Refuse(shapes, problem, kTooManyShapes);
        // Tested before adding, so 4096 shapes pass and one more refuses the payload. Unknown
        // types count, skipped records do not.
        if (shapes.size() == static_cast<std::size_t>(kMaxShapes))
            return Refuse(shapes, problem, kTooManyShapes);
        shapes.push_back(std::move(shape));
    }
    return true;
}

void BuildCommands(const std::vector<AnnotationShape>& shapes, AnnotationCommandList& list,
                   int version) {
    const bool picturePayload = version == kPicturePayload;
    list.reserve(list.size() + shapes.size());
    int steps = 0;
    for (const AnnotationShape& shape : shapes) {
        // A new command for each shape keeps fields that its kind does not set at their defaults.
        AnnotationCommand command;
        command.kind = shape.type;
        command.color = shape.color;
        command.width = std::max(shape.stroke, 1);
        command.from = {shape.x1, shape.y1};
        command.to = {shape.x2, shape.y2};
        // Corners (50,10) and (20,40) become 20,10,50,40. from and to keep their order, because an
        // arrow needs its direction.
        command.rect = {std::min(shape.x1, shape.x2), std::min(shape.y1, shape.y2),
                        std::max(shape.x1, shape.x2), std::max(shape.y1, shape.y2)};
        const bool emptyArea =
            command.rect.right == command.rect.left || command.rect.bottom == command.rect.top;
        switch (shape.type) {
            case kAnnotationText:
                // Inside the switch, continue goes on with the next shape and so passes over the
                // push_back below.
                if (shape.text.empty())
                    continue;
                command.to = command.from;
                command.text = shape.text;
                // For version 1 the size stays 0, which marks the fixed-size text anchored at its
                // top-left.
                if (picturePayload) {
                    command.size = std::clamp(shape.size == 0 ? kDefaultTextSize : shape.size,
                                              kMinTextSize, kMaxTextSize);
                    command.textStyle = shape.textStyle;
                }
                break;
            case kAnnotationArrow:
                break;
            case kAnnotationRectangle:
            case kAnnotationHighlight:
                if (emptyArea)
                    continue;
                if (shape.type == kAnnotationHighlight)
                    command.width = 1;
                break;
            case kAnnotationMosaic:
                if (emptyArea)
                    continue;
                // A cell of one pixel would average to itself and hide nothing.
                command.width = std::max(shape.stroke, 2);
                break;
            case kAnnotationEllipse:
            case kAnnotationBlur:
                if (!picturePayload || emptyArea)
                    continue;
                // The parser lets stroke reach 40, twice the strongest blur.
                if (shape.type == kAnnotationBlur)
                    command.width = std::min(command.width, 20);
                break;
            case kAnnotationLine:
                if (!picturePayload)
                    continue;
                break;
            case kAnnotationPen:
                if (!picturePayload || shape.points.empty())
                    continue;
                command.points = shape.points;
                break;
            case kAnnotationStep:
                if (!picturePayload)
                    continue;
                command.to = command.from;
                command.size = std::clamp(shape.size == 0 ? kDefaultStepSize : shape.size,
                                          kMinStepSize, kMaxStepSize);
                // Counted up only for steps that are drawn, so the numbers run 1, 2, 3 in payload
                // order.
                command.number = ++steps;
                break;
            // Crops and unknown types end here without a command.
            default:
                continue;
        }
        list.push_back(std::move(command));
    }
}

bool FindCrop(const std::vector<AnnotationShape>& shapes, int width, int height, PixelRect& crop) {
    // Goes backwards so that the last usable crop wins; an empty one falls through to the one
    // before it. crop is written only on success.
    for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape) {
        if (shape->type != kAnnotationCrop)
            continue;
        // On a 200 × 100 picture, a crop from (50,400) to (-10,5) becomes 0,5,50,100.
        const PixelRect clipped = {std::max(std::min(shape->x1, shape->x2), 0),
                                   std::max(std::min(shape->y1, shape->y2), 0),
                                   std::min(std::max(shape->x1, shape->x2), width),
                                   std::min(std::max(shape->y1, shape->y2), height)};
        if (clipped.left < clipped.right && clipped.top < clipped.bottom) {
            crop = clipped;
            return true;
        }
    }
    return false;
}

}  // namespace Glimtak
