// A delivered frame payload as a picture to show or save.
#pragma once

#include <QImage>
#include <cstdint>

namespace zorvik::velmora {

// The payload as a top-down image, its format found from its length in the frame format table.
// A null image when the length is not in the table.
QImage FrameToImage(const uint8_t* payload, uint32_t length);

}  // namespace zorvik::velmora
