/*
 * Generates a grey test clip, runs the staged zorvik-render on it as a child process and reads
 * single pixels back from the raw frames it wrote. Render goes through Run, checks the outcome and
 * loads the output file into a RenderedFrames. Input, output and the tool's XDG folders share one
 * temporary folder, so whatever a test puts there through Path is in place for the next run.
 * Failed checks are recorded without stopping the test.
 */
#include "tests/anims/render_run.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "frame/y4m.h"

namespace zorvik {

void WriteScene(const std::string& path, int frames, HeadPath head) {
    Y4mInfo info;
    info.width = kSceneWidth;
    info.height = kSceneHeight;
    CY4mWriter writer(path, info);
    // The loops below rewrite the first kSceneWidth * kSceneHeight bytes, the luma plane; what
    // follows stays at 128, neutral chroma, which keeps the scene grey.
    std::vector<uint8_t> picture(info.FrameBytes(), 128);
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < kSceneHeight; ++y) {
            for (int x = 0; x < kSceneWidth; ++x) {
                const double dx = double(x - head.X(f)) / kSceneHeadRx;
                const double dy = double(y - kSceneHeadY) / kSceneHeadRy;
                // Inside the ellipse the sum stays below 1. With the default path the centre in
                // frame 10 is x = 120, so on the head's middle row x = 154 (34/35) is inside and x
                // = 155 (35/35) is not.
                const bool inside = f >= 10 && dx * dx + dy * dy < 1;
                picture[y * kSceneWidth + x] = inside ? kSceneHead : (y > 200 ? 60 : 90);
            }
        }
        writer.WriteFrame(picture.data());
    }
    writer.Commit();
}

RenderedFrames::RenderedFrames(const std::string& path, int width, int height)
    : m_width(width), m_height(height) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves no bytes and so a Count() of 0. Check the count before
    // calling At, which does not check its range.
    m_bytes.assign(std::istreambuf_iterator<char>(in), {});
}

size_t RenderedFrames::Count() const {
    // The division drops an incomplete last frame; at 320 x 240 a frame takes 230400 bytes.
    return m_bytes.size() / FrameBytes();
}

Rgb RenderedFrames::At(size_t frame, int x, int y) const {
    // Rows are stored bottom-up without padding, while y counts from the top: at 320 x 240, y =
    // 239 starts at byte 0 of its frame and y = 0 at 239 * 320 * 3 = 229440.
    const size_t at = frame * FrameBytes() + (size_t(m_height - 1 - y) * m_width + x) * 3;
    // Plain char may be signed; without the cast a byte of 200 could come out as -56.
    return {uint8_t(m_bytes[at + 2]), uint8_t(m_bytes[at + 1]), uint8_t(m_bytes[at])};
}

int RenderedFrames::LargestDifference(const RenderedFrames& other, size_t frame,
                                      const Area& area) const {
    int largest = 0;
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            const Rgb a = At(frame, x, y), b = other.At(frame, x, y);
            largest =
                std::max({largest, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    }
    return largest;
}

RenderRun::RenderRun() {
    EXPECT_TRUE(m_home.isValid());
}

void RenderRun::SetEnvironment(const QString& name, const QString& value) {
    m_environment.insert(name, value);
}

std::string RenderRun::Path(const std::string& name) const {
    return (m_home.path() + "/").toStdString() + name;
}

std::string RenderRun::Stage() {
    return std::getenv("ZORVIK_STAGE_DIR");
}

QString RenderRun::Script(const std::string& name) {
    return QString::fromStdString(Stage() + "/scripts/" + name + "/" + name + ".py");
}

RenderRun::Outcome RenderRun::Run(const std::string& input, const QStringList& options) {
    // The run number keeps an earlier Outcome's file from being overwritten by a later run.
    const std::string out = Path("out" + std::to_string(++m_runs) + ".raw");
    // The test's environment as it is now (a test may have started its own session bus).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        environment.insert(name, m_home.path());
    }
    // The tool keeps its Python interpreter to the end (it is never finalised), which a leak
    // checker would report when the sanitizer build runs outside the test command.
    if (!environment.contains("ASAN_OPTIONS")) {
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    }
    // Inserted last, so that SetEnvironment can replace even the folders and the sanitizer options
    // set above.
    environment.insert(m_environment);
    QProcess render;
    render.setProcessEnvironment(environment);
    render.start(QString::fromStdString(Stage() + "/zorvik-render"),
                 QStringList{"--in", QString::fromStdString(input), "--layout", "0", "--out",
                             QString::fromStdString(out)} +
                     options);
    // Also false when the program could not be started; the limit is four minutes.
    EXPECT_TRUE(render.waitForFinished(240000));
    m_errors = render.readAllStandardError().toStdString();
    return {render.exitCode(), m_errors, out};
}

RenderedFrames RenderRun::Render(const std::string& input, const QStringList& options, QSize size) {
    const Outcome outcome = Run(input, options);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    // A script failure is recognised by this text on standard error, whatever the exit code.
    EXPECT_EQ(outcome.errors.find("world:"), std::string::npos)
        << "a script failed: " << outcome.errors;
    return RenderedFrames(outcome.out, size.width(), size.height());
}

}  // namespace zorvik
