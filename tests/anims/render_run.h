// Runs zorvik-render over a small generated scene and reads back the frames it wrote: what the
// animation tests look at.
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvik {

constexpr int kSceneWidth = 320, kSceneHeight = 240;

// The scene: a grey room with a darker floor; from frame 10 on a bright head-like ellipse moves
// across it (so face tracking has something to follow), by `step` pixels a frame from `startX`.
struct HeadPath {
    int startX = 100, step = 2;
    int X(int frame) const { return startX + step * frame; }
};
constexpr int kSceneHeadY = 110, kSceneHeadRx = 35, kSceneHeadRy = 45;
constexpr int kSceneHead = 200;  // the head's luma; the room's is 90, the floor's 60
void WriteScene(const std::string& path, int frames, HeadPath head = {});

struct Rgb {
    int r, g, b;
};

struct Area {
    int x0, y0, x1, y1;  // right and bottom exclusive
};

// Frames of layout 0 (24-bit blue green red, bottom-up), as zorvik-render writes them.
class RenderedFrames {
public:
    RenderedFrames() = default;
    explicit RenderedFrames(const std::string& path);
    size_t Count() const;
    Rgb At(size_t frame, int x, int y) const;
    template <typename Match>
    int CountIn(size_t frame, const Area& area, Match match) const {
        int n = 0;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                n += match(At(frame, x, y)) ? 1 : 0;
            }
        }
        return n;
    }
    // The largest difference of any colour byte between the two renderings within `area`.
    int LargestDifference(const RenderedFrames& other, size_t frame, const Area& area) const;

private:
    std::vector<char> m_bytes;
};

// One run of the staged zorvik-render with its own XDG folders; fails the test when the tool fails
// or a script reports a failure.
class RenderRun {
public:
    RenderRun();
    std::string Path(const std::string& name) const;
    RenderedFrames Render(const std::string& input, const QStringList& options);
    static std::string Stage();
    static QString Script(const std::string& name);

private:
    QTemporaryDir m_home;
    int m_runs = 0;
};

}  // namespace zorvik
