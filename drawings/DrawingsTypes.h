// Enumerations the drawing generator's settings share.
#pragma once

#include <cstdint>

namespace drawings {

// Which setting set the generator reads.
enum TDrawingMode : uint8_t { dmDefault, dmPreview, dmContourEditor, dmSpecifProject, dmCuttingBirka };

} // namespace drawings
