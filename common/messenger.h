// The video-call programs that use the camera (the "messenger" of the mirror hint), and process
// image names from /proc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// The messenger's own mirror switch, "mirrorimage" of the current user's
// Software\Microsoft\MSNMessenger\Webcam key: true when the value is missing or not a 32-bit
// number, else true exactly when it is not 0.
bool IsMessengerMirrorOn();

// The file name of the process's executable in lower case (at most 249 characters); the empty
// text when it cannot be read.
std::u16string GetProcessImageName(uint32_t processId);

// The video-call programs whose self-view is mirrored, by the file names of their executables:
// the value "mirrored_video_call_programs" of [SOFTWARE\Quenlo\Zorvik], current user hive first,
// then local machine, else kDefaultMirroredVideoCallPrograms. Names are separated by ";",
// blanks around them do not count, and they are kept in lower case; an empty value lists none
// (the hint never shows).
inline constexpr std::string_view kMirroredVideoCallProgramsValue = "mirrored_video_call_programs";
inline constexpr std::string_view kDefaultMirroredVideoCallPrograms =
    "zoom;skypeforlinux;teams;teams-for-linux;discord;slack;jami;jami-gnome;jami-qt;linphone;"
    "telegram-desktop;telegram;signal-desktop;element-desktop";
std::vector<std::u16string> MirroredVideoCallPrograms();

// For a video application that starts taking frames: when it is one of the video-call programs
// (its image name equals one of MirroredVideoCallPrograms, ignoring case) and the messenger's
// mirror switch is on, calls `showMirrorHint`, which posts the main window's UM_SHOW_MIRROR_HINT.
void MessengerCheck(uint32_t processId, const std::function<void()>& showMirrorHint);

}  // namespace zorvik
