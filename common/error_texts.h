// The failure texts of the runtime library that callers and tests see. They keep the wording of
// the program's Windows origin, naming the system calls it made there (FindFirstFile, _CThread's
// _Start): the texts are part of what the library reports, and other code and users compare them,
// so they stay as they are although the calls behind them are now POSIX and std::thread ones.
#pragma once

namespace zorvik {

// CThread::Start: the thread could not be created (CGLE with the system error code).
inline constexpr const char* kThreadStartFailed = "Error _CThread::_Start()";
// WalkFolder: a folder could not be listed (CGLE with errno).
inline constexpr const char* kWalkFolderFailed = "WalkFolderFailed FindFirstFile().";
// ReadFileToStringW: the file could not be opened or is not a readable regular file (CBadParam).
inline constexpr const char* kReadFileCannotOpen = "ERROR ReadFileToStringW() Can not open File.";

}  // namespace zorvik
