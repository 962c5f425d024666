// Flash movies. This machine has no Flash Player: loading a movie records its item and asks for
// the player to be installed, drawing shows nothing and calls get no answer.
#include "common/ref_object.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"

namespace zorvik {

namespace basic_anim {

namespace {

// A loaded movie whose control could not be created (no player): it draws nothing and answers no
// call.
class CMovieWithoutPlayer : public CRefObject {};

bool ParseMovieAndItem(PyObject* args, const char* bad, PyObject*& item) {
    PyObject* movie;
    std::string movieText;
    return ParseArgs(args, "OO", bad, &movie, &item) && TextArg(movie, bad, movieText);
}

}  // namespace

PyObject* loadFlash(PyObject*, PyObject* args) noexcept {
    PyObject* item;
    if (!ParseMovieAndItem(args, "loadFlash: Bad Arguments.", item)) {
        return nullptr;
    }
    return WithEngine("Error while loading Flash.", [&](CMovique& engine) -> PyObject* {
        auto& movies = engine.FlashMovies();
        if (movies.count(ItemKey(item))) {
            return PyReturnNone();
        }
        // The host takes the size of the frame most recently drawn; before any there is none.
        if (!engine.Canvas().format) {
            return RaiseWindowsError("Error while loading Flash.");
        }
        if (engine.Callbacks().installFlash) {
            engine.Callbacks().installFlash();
        }
        movies[ItemKey(item)] = MakeRef<CMovieWithoutPlayer>();
        return PyReturnNone();
    });
}

PyObject* unloadFlash(PyObject*, PyObject* args) noexcept {
    PyObject* item;
    if (!ParseMovieAndItem(args, "unloadFlash: Bad Arguments.", item)) {
        return nullptr;
    }
    return WithEngine("Error while unloading Flash.", [&](CMovique& engine) -> PyObject* {
        if (engine.FlashMovies().erase(ItemKey(item)) == 0) {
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
        if (!engine.FlashMovies().count(ItemKey(item))) {
            return RaiseWindowsError("Flash to be called has not been found in map.");
        }
        // A movie without a player gives an empty answer.
        return RaiseWindowsError("Error while calling function in Flash.");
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
        if (!engine.FlashMovies().count(ItemKey(item))) {
            return RaiseWindowsError(
                "ERROR CMovique::draw_flashAnimItem() Flash to draw was not found.");
        }
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
