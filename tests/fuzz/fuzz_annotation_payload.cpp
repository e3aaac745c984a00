// Feeds arbitrary bytes through the payload layers and the pixel work on a small image: the
// outer Base64 (bytes taken as UTF-16 units), the records, the commands, mosaic and highlight.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/annotation_payload.h"
#include "imaging/annotation_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::u16string units(raw.begin(), raw.end());
    std::string decoded;
    Glimtak::DecodeBase64(units, decoded);

    static Glimtak::AnnotationCommandList list;
    for (const std::string* payload : {&raw, static_cast<const std::string*>(&decoded)}) {
        std::vector<Glimtak::AnnotationShape> shapes;
        Glimtak::ParseShapes(*payload, shapes);
        list.count = 0;
        Glimtak::BuildCommands(shapes, list);
        std::vector<std::uint8_t> pixels(37 * 23 * 4, 0x80);
        const Glimtak::BgraPixels image{pixels.data(), 37, 23, 37 * 4};
        for (int i = 0; i < list.count; ++i) {
            const Glimtak::AnnotationCommand& command = list.commands[i];
            if (command.kind == Glimtak::kAnnotationMosaic)
                Glimtak::ApplyMosaic(image, command.rect, command.width);
            if (command.kind == Glimtak::kAnnotationHighlight)
                Glimtak::ApplyHighlight(image, command.rect, command.color);
            if (command.kind == Glimtak::kAnnotationArrow)
                Glimtak::ComputeArrowHead(command.from, command.to, 96);
        }
    }
    return 0;
}
