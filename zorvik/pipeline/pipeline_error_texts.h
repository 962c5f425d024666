// The failure texts of the device I/O threads. They keep the wording of the program's Windows
// origin, naming the call that carried the driver's requests there (_DeviceIoControl) and the
// DoIO method of its threads: they are the texts these failures have always carried, and tests
// compare them. The calls behind them are now requests over velmorad's socket.
#pragma once

namespace zorvik {

// The reader's frame exchange failed (CGLE with the driver's error).
inline constexpr const char* kReaderExchangeFailed =
    "ERROR CDeviceIOReader::DoIO()  Failed _DeviceIoControl() READ";
// The listener's wait for an offer failed (CGLE with the driver's error).
inline constexpr const char* kListenerWaitFailed =
    "ERROR CDeviceIOListener::DoIO()  Failed _DeviceIoControl() READ";
// The driver answered the listener's wait with its shut-down signal (CGLE, error 995).
inline constexpr const char* kListenerWaitShutDown =
    "ERROR CDeviceIOListener::DoIO()  _DeviceIoControl() READ returned a shutdown signal.";
// The driver announced a payload too large for any buffer (CBadParam).
inline constexpr const char* kFrameSizeOutOfRange =
    "ERROR CDeviceIOReader::DoIO()  Frame size out of range.";

}  // namespace zorvik
