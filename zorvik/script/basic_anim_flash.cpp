// Flash movies: the four functions over the engine's Flash movies (zorvik/engine/flash), which
// play each movie in a player of its own on the user-interface thread.
#include <optional>
#include <string>

#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

namespace {

bool ParseMovieAndItem(PyObject* args, const char* bad, std::string& movieText, PyObject*& item) {
    PyObject* movie;
    return ParseArgs(args, "OO", bad, &movie, &item) && TextArg(movie, bad, movieText);
}

}  // namespace

PyObject* loadFlash(PyObject*, PyObject* args) noexcept {
    PyObject* item;
    std::string movie;
    if (!ParseMovieAndItem(args, kLoadFlashBadArgs, movie, item)) {
        return nullptr;
    }
    return WithEngine(kLoadFlashFailed, [&](CMovique& engine) -> PyObject* {
        CFlashMovies& movies = engine.FlashMovies();
        if (movies.Contains(ItemKey(item))) {
            return PyReturnNone();
        }
        // The player takes the size of the frame most recently drawn; before any there is none.
        const auto& format = engine.Canvas().format;
        if (!format || format->width == 0 || format->height == 0) {
            return RaiseWindowsError(kLoadFlashFailed);
        }
        movies.Load(ItemKey(item), movie, static_cast<int>(format->width),
                    static_cast<int>(format->height));
        return PyReturnNone();
    });
}

PyObject* unloadFlash(PyObject*, PyObject* args) noexcept {
    PyObject* item;
    std::string movie;
    if (!ParseMovieAndItem(args, kUnloadFlashBadArgs, movie, item)) {
        return nullptr;
    }
    return WithEngine(kUnloadFlashFailed, [&](CMovique& engine) -> PyObject* {
        if (!engine.FlashMovies().Unload(ItemKey(item))) {
            return RaiseWindowsError(kUnloadUnknownFlash);
        }
        return PyReturnNone();
    });
}

PyObject* callFlashFunction(PyObject*, PyObject* args) noexcept {
    PyObject *movie, *item, *request;
    std::string movieText, requestText;
    if (!ParseArgs(args, "OOO", kCallFlashFunctionBadArgs, &movie, &item, &request) ||
        !TextArg(movie, kCallFlashFunctionBadArgs, movieText) ||
        !TextArg(request, kCallFlashFunctionBadArgs, requestText)) {
        return nullptr;
    }
    return WithEngine(kCallFlashFailed, [&](CMovique& engine) {
        const std::optional<std::string> answer =
            engine.FlashMovies().Call(ItemKey(item), requestText);
        if (!answer) {
            return RaiseWindowsError(kCallUnknownFlash);
        }
        // An empty answer is a failed call (also every call of a movie without a player).
        if (answer->empty()) {
            return RaiseWindowsError(kCallFlashFailed);
        }
        return PyApi().Py_BuildValue("s", answer->c_str());
    });
}

PyObject* drawFlashAnimItem(PyObject*, PyObject* args) noexcept {
    PyObject *movie, *matrix, *item;
    unsigned char alpha, followZoom, highQuality;
    std::string movieText;
    if (!ParseArgs(args, "OBBBOO", kDrawFlashAnimItemBadArgs, &movie, &alpha, &followZoom,
                   &highQuality, &matrix, &item) ||
        !TextArg(movie, kDrawFlashAnimItemBadArgs, movieText)) {
        return nullptr;
    }
    return WithEngine(kDrawFlashCaught, [&](CMovique& engine) {
        CFlashMovies& movies = engine.FlashMovies();
        if (!movies.Contains(ItemKey(item))) {
            return RaiseWindowsError(kDrawUnknownFlash);
        }
        // Over the whole output picture at the frame's size; alpha, zoom and matrix do not apply.
        QImage& output = OutputPicture(engine.Canvas());
        if (output.isNull()) {
            return RaiseWindowsError(kDrawFlashCaught);
        }
        movies.Draw(ItemKey(item), output);
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
