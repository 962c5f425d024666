// Runs zorvik-render over a small generated scene and reads back the frames it wrote: what the
// animation tests look at.
#pragma once

#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <ostream>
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
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

struct Area {
    int x0, y0, x1, y1;  // right and bottom exclusive
};

// Frames of layout 0 (24-bit blue green red, bottom-up), as zorvik-render writes them.
class RenderedFrames {
public:
    RenderedFrames() = default;
    explicit RenderedFrames(const std::string& path, int width = kSceneWidth,
                            int height = kSceneHeight);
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
    size_t FrameBytes() const { return size_t(m_width) * m_height * 3; }

    std::vector<char> m_bytes;
    int m_width = kSceneWidth;
    int m_height = kSceneHeight;
};

// One run of the staged zorvik-render with its own XDG folders; fails the test when the tool fails
// or a script reports a failure.
class RenderRun {
public:
    RenderRun();
    std::string Path(const std::string& name) const;
    // An environment variable of the later runs, over the test's own.
    void SetEnvironment(const QString& name, const QString& value);
    // A run that may fail: the tool's exit code, its standard error and the file of its frames.
    struct Outcome {
        int exitCode;
        std::string errors;
        std::string out;
    };
    Outcome Run(const std::string& input, const QStringList& options);
    // A run that must succeed without a script failing: the frames it wrote. `size`: the input's
    // picture size.
    RenderedFrames Render(const std::string& input, const QStringList& options,
                          QSize size = {kSceneWidth, kSceneHeight});
    // What the last run wrote to its standard error.
    const std::string& Errors() const { return m_errors; }
    static std::string Stage();
    static QString Script(const std::string& name);

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;  // what SetEnvironment set
    std::string m_errors;
    int m_runs = 0;
};

}  // namespace zorvik
