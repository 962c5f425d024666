// The Flash component on this platform: the pinned Ruffle package (flash/ruffle_pin.h), unpacked
// into a "ruffle" folder below flash_player/ of the user data folder or, system-wide, of the
// application folder. It verifies when every pinned file is there with its pinned SHA-256.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace zorvik {

// The Flash Player version the component stands for, in the control's form (major << 16): Ruffle
// plays movies as Flash Player 32 does.
inline constexpr int32_t kRuffleFlashVersion = 32 << 16;

// <user data folder>/flash_player/ruffle, where the installer puts the component.
QString UserRuffleFolder();
// <application folder>/flash_player/ruffle; none without an application folder.
std::optional<QString> SystemRuffleFolder();

// True when `folder` holds every pinned file with its pinned SHA-256. A folder once verified is
// not read again while its files keep their sizes and times.
bool VerifyRuffleFolder(const QString& folder);

// The first of the user's and the system-wide folder that verifies; none when neither does.
std::optional<QString> FindRuffleComponent();

// kRuffleFlashVersion when the component is found, else 0.
int32_t RuffleComponentVersion();

}  // namespace zorvik
