// Shared by the Flash tests: the application object, the staged component, the test movie and
// waiting for a condition while the user-interface thread serves its events.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <string>

#include "zorvik/engine/flash/movie_host.h"

namespace zorvik {

namespace flashtest {

// Makes the process's QApplication once (the web engine needs the widgets application).
void EnsureApplication();
// The component folder of the staged application folder (cmake/Ruffle.cmake unpacks it there).
QString StagedComponent();
// The test movie (tests/support/swf_writer.py, "signal"): 160 x 120; a red rectangle at alpha 128
// on the left half, a green flag on the right top shown by the callback show(text), a blue square
// running along the bottom right quarter.
std::string SignalMovie();
// Serves events until `condition` holds or `seconds` passed; the condition's last value.
bool WaitFor(const std::function<bool()>& condition, int seconds = 90);

// Calls the movie's function and serves events until its answer arrives; empty when it failed or
// did not come within the engine's limit for a call.
std::string Call(IMovieHost& host, const std::string& request);

// Pixel (x, y) of a premultiplied picture as 0xAARRGGBB; 0 outside the picture.
uint32_t PixelAt(const QImage& picture, int x, int y);
// The picture's pixel colour names for a failure message.
std::string Describe(uint32_t argb);

}  // namespace flashtest

}  // namespace zorvik
