// The animation_pack binding shared by Zorvik.Installer and swf2zorvik: the interpreter's start
// and end for one run, the built-in module `cpp` offered to Python, and the seven functions of the
// Python module `animation_pack` (modules/animation_pack.py) called from C++.
//
//     InitPackPython();                               // throws CGLE / CPythonErr / CWin32
//     PackCallResult r = CallExtract(modules, pack, scripts, key, "2_3_0", false);
//     if (!r.succeeded && r.text.find("Directory Exists") != std::string::npos) ...
//     bool ok = is_png_file("/home/me/idle.png");
//     ShutdownPackPython();
//
// All texts are UTF-8. The runtime is used from one thread at a time: the thread that called
// InitPackPython (the Flash Player download runs it on its worker).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zorvik {

// Loads the Python runtime, starts the interpreter, creates module `cpp`, appends the modules
// folder to the module search path and imports `animation_pack` with its seven functions.
// `modulesFolder` empty: the folder "modules" beside the program (CreateModulesPath).
// Throws CGLE (runtime library), CPythonErr "Failed initializing cpp module.", CWin32 "ERROR
// CreateModulesPath() _CreateWorldPath Failed.", CPythonErr "Failed InitPyAnimScript() Failed to
// load the world module." or "Failed InitPyAnimScript() Cannont find functions."; every failure
// after the runtime was loaded ends it again (ShutdownPackPython) before throwing.
void InitPackPython(const std::string& modulesFolder = {});
// Drops the module and its functions; ends the interpreter and frees the runtime when loaded.
// Does nothing when nothing is running.
void ShutdownPackPython();
// True between a successful InitPackPython and ShutdownPackPython.
bool IsPackPythonReady();

// Progress of a download, 0..255, called from inside DownloadFile on the calling thread.
using DownloadProgressHook = std::function<void(uint8_t progress)>;

// Installs `hook` as the download progress hook (it stays installed afterwards) and calls
// animation_pack.download_file(address). Returns the local path of the downloaded file; throws
// CDownloadError (empty message) when the call fails or gives no text. The pending Python error
// is cleared.
std::string DownloadFile(const std::string& address, DownloadProgressHook hook);

// The outcome of an animation_pack call: on success the result's text (extract: the folder that
// holds the installed animation; archive_swf: empty unless it returned a text), on failure the
// formatted Python error (FormatPythonError), in which the caller looks for the reason texts.
struct PackCallResult {
    bool succeeded = false;
    std::string text;
};

// animation_pack.extract(modules folder, pack path, user scripts folder, signature public key,
// program version, overwrite 0/1).
PackCallResult CallExtract(const std::string& modulesFolder, const std::string& packPath,
                           const std::string& userScriptsFolder, const std::string& publicKey,
                           const std::string& programVersion, bool overwrite);

// animation_pack.archive_swf with its seven texts in this order.
PackCallResult CallArchiveSwf(const std::string& flashPlayerFolder, const std::string& targetPack,
                              const std::string& movie, const std::string& idlePicture,
                              const std::string& highlightedPicture,
                              const std::string& pressedPicture, const std::string& category);

// The predicates: the function's truth value for the text; a failed call (or no interpreter)
// counts as false.
bool is_valid_target_name(const std::string& text);
bool is_file_exists(const std::string& path);
bool is_swf_file(const std::string& path);
bool is_png_file(const std::string& path);

}  // namespace zorvik
