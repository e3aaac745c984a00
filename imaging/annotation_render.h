#pragma once
// Burning annotations into a copy of a capture: outlines filled by the coverage rasterizer, text
// outlines taken from GDI, direct pixel work for mosaic, highlight and blur. The result is opaque.

#include <string_view>

#include "imaging/annotation_payload.h"
#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// Copies source into out (re-created when it does not match) and draws every command. dpi
// scales sizes: 96 (or 0) draws them as given. False for a null out, an invalid source or an
// out that cannot be made.
bool RenderAnnotations(const AnnotationCommandList& list, const PixelImage& source, PixelImage* out,
                       int dpi);

// Decodes the inner payload and renders it over source. A first-version payload was drawn on a
// legacyGridWidth × legacyGridHeight preview of source (0 or source's own size: its own pixels)
// and is mapped onto source; later versions are in source's pixels, and their crop makes out the
// cropped part only. A payload beyond the limits is refused with kTooManyShapes or
// kTextTooLong; any other failure reads "标注渲染失败".
bool RenderAnnotatedCopy(std::string_view payload, const PixelImage& source, PixelImage* out,
                         ErrorText error, int legacyGridWidth = 0, int legacyGridHeight = 0);

}  // namespace Glimtak
