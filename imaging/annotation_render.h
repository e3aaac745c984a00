#pragma once
// Burning annotations into a copy of a capture: GDI for outlines, arrows and text; direct pixel
// work for mosaic and highlight. The result is opaque.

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

// Decodes the inner payload and renders it over source. Shapes come in the grid of a
// gridWidth × gridHeight preview of source (0 or source's own size: its own pixels) and are
// mapped onto source. A payload beyond the limits is refused with kTooManyShapes or
// kTextTooLong; any other failure reads "标注渲染失败".
bool RenderAnnotatedCopy(std::string_view payload, const PixelImage& source, PixelImage* out,
                         ErrorText error, int gridWidth = 0, int gridHeight = 0);

}  // namespace Glimtak
