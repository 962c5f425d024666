// Animated GIF files made by the tests (Qt reads GIFs but writes none).
#pragma once

#include <QByteArray>

namespace zorvik {

enum class GifColours {
    kPlain,  // four colours: the screen in colour 0, the square of frame i in 1 + i % 3
    kRich,   // the screen and each square a pattern of 256 colours of the frame's own table
    kNoisy,  // as kRich, the pattern scattered like noise (it hardly compresses)
};

// An animated GIF of the tests: a first frame over the whole `width` x `height` screen, then
// frames that each put a `patch` x `patch` square at a place of its own (nothing is disposed, so
// every shown frame is the whole screen with the squares so far), `delay` hundredths of a second
// each. With rich or noisy colours the shown frames hold more than 256 from the second on. The
// pixels are stored without compression (a clear code every few codes keeps LZW from growing).
QByteArray MakeAnimatedGif(int width, int height, int frames, int patch, int delay,
                           GifColours colours = GifColours::kPlain);

// Where the square of frame i (1 and later) of such a GIF lies: its left and top edge.
inline int GifSquareX(int i, int width, int patch) {
    return (i * 37) % (width - patch + 1);
}
inline int GifSquareY(int i, int height, int patch) {
    return (i * 23) % (height - patch + 1);
}

}  // namespace zorvik
