// Flash movies: the four functions over the engine's Flash movies (zorvik/engine/flash), which
// play each movie in a player of its own on the user-interface thread.
#include <optional>
#include <string>

#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"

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
    if (!ParseMovieAndItem(args, "loadFlash: Bad Arguments.", movie, item)) {
        return nullptr;
    }
    return WithEngine("Error while loading Flash.", [&](CMovique& engine) -> PyObject* {
        CFlashMovies& movies = engine.FlashMovies();
        if (movies.Contains(ItemKey(item))) {
            return PyReturnNone();
        }
        // The player takes the size of the frame most recently drawn; before any there is none.
        const auto& format = engine.Canvas().format;
        if (!format || format->width == 0 || format->height == 0) {
            return RaiseWindowsError("Error while loading Flash.");
        }
        movies.Load(ItemKey(item), movie, static_cast<int>(format->width),
                    static_cast<int>(format->height));
        return PyReturnNone();
    });
}

PyObject* unloadFlash(PyObject*, PyObject* args) noexcept {
    PyObject* item;
    std::string movie;
    if (!ParseMovieAndItem(args, "unloadFlash: Bad Arguments.", movie, item)) {
        return nullptr;
    }
    return WithEngine("Error while unloading Flash.", [&](CMovique& engine) -> PyObject* {
        if (!engine.FlashMovies().Unload(ItemKey(item))) {
            return RaiseWindowsError("Flash to be released has not been found in map.");
        }
        return PyReturnNone();
    });
}

PyObject* callFlashFunction(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "callFlashFunction: Bad Arguments.";
    PyObject *movie, *item, *request;
    std::string movieText, requestText;
    if (!ParseArgs(args, "OOO", kBad, &movie, &item, &request) ||
        !TextArg(movie, kBad, movieText) || !TextArg(request, kBad, requestText)) {
        return nullptr;
    }
    return WithEngine("Error while calling function in Flash.", [&](CMovique& engine) {
        const std::optional<std::string> answer =
            engine.FlashMovies().Call(ItemKey(item), requestText);
        if (!answer) {
            return RaiseWindowsError("Flash to be called has not been found in map.");
        }
        // An empty answer is a failed call (also every call of a movie without a player).
        if (answer->empty()) {
            return RaiseWindowsError("Error while calling function in Flash.");
        }
        return PyApi().Py_BuildValue("s", answer->c_str());
    });
}

PyObject* drawFlashAnimItem(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "drawFlashAnimItem: Bad Arguments.";
    PyObject *movie, *matrix, *item;
    unsigned char alpha, followZoom, highQuality;
    std::string movieText;
    if (!ParseArgs(args, "OBBBOO", kBad, &movie, &alpha, &followZoom, &highQuality, &matrix,
                   &item) ||
        !TextArg(movie, kBad, movieText)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while drawing Flash.", [&](CMovique& engine) {
        CFlashMovies& movies = engine.FlashMovies();
        if (!movies.Contains(ItemKey(item))) {
            return RaiseWindowsError(
                "ERROR CMovique::draw_flashAnimItem() Flash to draw was not found.");
        }
        // Over the whole output picture at the frame's size; alpha, zoom and matrix do not apply.
        QImage& output = engine.Canvas().output;
        if (output.isNull()) {
            return RaiseWindowsError("Caught an exception while drawing Flash.");
        }
        movies.Draw(ItemKey(item), output);
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
