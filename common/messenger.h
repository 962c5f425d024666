// The instant messenger that uses the camera, and process image names from /proc.
#pragma once

#include <cstdint>
#include <string>

// Posts a message (a WM_USER-based number) to the main window.
using MessagePoster = void (*)(uint32_t message);
inline constexpr uint32_t kMirrorHintMessage = 0x0400 + 108;  // WM_USER+108

// The messenger's own mirror switch, "mirrorimage" of the current user's
// Software\Microsoft\MSNMessenger\Webcam key: true when the value is missing or not a 32-bit
// number, else true exactly when it is not 0.
bool IsMessengerMirrorOn();

// The file name of the process's executable in lower case (at most 249 characters); the empty
// text when it cannot be read.
std::u16string GetProcessImageName(uint32_t processId);

// For a video application that starts taking frames: when it is the messenger (its image name
// contains "msnmsgr.exe") and the messenger mirrors the picture itself, posts
// kMirrorHintMessage so that the main window shows the mirror hint.
void MessengerCheck(uint32_t processId, MessagePoster post);
