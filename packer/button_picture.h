// The pictures of an animation's button: exactly 74 × 60 pixels, like the six buttons of the
// main window.
#pragma once

#include <QString>

namespace zorvik {

inline constexpr int kButtonPictureWidth = 74;
inline constexpr int kButtonPictureHeight = 60;

// Loads the picture at `path` and tells whether it is exactly 74 × 60 pixels. False for a file
// that is missing or cannot be decoded.
bool IsButtonPicture(const QString& path);

}  // namespace zorvik
