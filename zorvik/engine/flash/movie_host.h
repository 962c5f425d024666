// The movie host: one Flash movie in a player component, driven from the user-interface thread.
// The engine knows only this interface; the program supplies the implementation (zorvik/flash,
// Ruffle in a web page) through a factory among its engine callbacks.
//
//     std::unique_ptr<IMovieHost> host = factory();      // none: no Flash Player at all
//     if (host->Version() < 0x80000) ...                 // missing, unverified or too old
//     host->Create(320, 240);                            // a player of that size, not shown
//     host->LoadMovie("/path/movie.swf");                // plays in a loop from now on
//     QImage picture = host->Grab();                     // its current picture, with alpha
//     host->CallFunction("<invoke name=\"f\" ...>",         // returns at once; the answer
//                        [](std::string answer) { ... });    // comes later (empty: failed)
//     host.reset();                                      // the player is gone
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zorvik {

// No usable Flash Player: the component is missing, does not verify or is too old.
class CZFlashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class CNoFlashError : public CZFlashError {
public:
    CNoFlashError() : CZFlashError("no usable Flash Player") {}
};
// The player could be made but offers no picture.
class CAllocError : public CZFlashError {
public:
    CAllocError() : CZFlashError("the Flash Player gives no picture") {}
};

// Receives the answer of a call of the movie's function, on the user-interface thread.
using MovieCallAnswer = std::function<void(std::string answer)>;

class IMovieHost {
public:
    virtual ~IMovieHost() = default;

    // The component's version as the Flash control reports it (major << 16 | minor); 0 when it is
    // not installed or does not verify.
    virtual int32_t Version() const = 0;
    // Makes the player with a transparent background at width x height pixels; throws
    // CZFlashError when it cannot.
    virtual void Create(int width, int height) = 0;
    virtual void Resize(int width, int height) = 0;
    // Starts the movie file (a local path); it plays in a loop, exactly fitted to the player.
    virtual void LoadMovie(const std::string& path) = 0;
    // The player's current picture at its size, Format_ARGB32_Premultiplied; transparent where
    // the movie draws nothing (and everywhere before the movie is up).
    virtual QImage Grab() = 0;
    // Calls the movie's ExternalInterface: `request` is the XML <invoke> request. Returns at once,
    // without serving any events; `answered` gets the XML of the answer later from this thread's
    // event loop (or not at all, when the player never answers): empty when the function is
    // unknown, fails or answers nothing.
    virtual void CallFunction(const std::string& request, MovieCallAnswer answered) = 0;
};

using MovieHostFactory = std::unique_ptr<IMovieHost> (*)();

}  // namespace zorvik
