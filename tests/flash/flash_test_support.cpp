/*
 * Helpers the Flash tests share: they make the application object, name the staged component and
 * the test movie, and turn asynchronous page work into plain return values. The waiting ones serve
 * Qt's events between two checks of a condition, so the page goes on working while the test stands
 * still. The application object has to exist before anything waits.
 */
#include "tests/flash/flash_test_support.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "zorvik/engine/flash/flash_movies.h"

namespace zorvik {

namespace flashtest {

void EnsureApplication() {
    if (QApplication::instance()) {
        return;
    }
    // QApplication keeps references to argc and argv for its whole life, so all three are static
    // and outlive this call.
    static int argc = 1;
    static char name[] = "flash_host_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // destroyed after the last test (application_end.cpp)
}

QString StagedComponent() {
    return QString::fromLocal8Bit(std::getenv("ZORVIK_STAGE_DIR")) + "/flash_player/ruffle";
}

std::string SignalMovie() {
    return std::string(ZORVIK_FLASH_TEST_MOVIES) + "/signal.swf";
}

bool WaitFor(const std::function<bool()>& condition, int seconds) {
    return QTest::qWaitFor(condition, seconds * 1000);
}

std::string Call(IMovieHost& host, const std::string& request) {
    // The callback shares ownership of the answer: one that arrives after the time limit still
    // writes to live storage, not to a stack frame that is gone.
    auto answer = std::make_shared<std::optional<std::string>>();
    host.CallFunction(request, [answer](std::string text) { *answer = std::move(text); });
    const bool answered = QTest::qWaitFor([&] { return answer->has_value(); },
                                          static_cast<int>(kFlashCallTimeout.count()));
    return answered ? **answer : std::string();
}

uint32_t PixelAt(const QImage& picture, int x, int y) {
    // A null picture has width and height 0, so it ends here too and a poll may pass one.
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) {
        return 0;
    }
    return reinterpret_cast<const uint32_t*>(picture.constScanLine(y))[x];
}

std::string Describe(uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", argb);
    return text;
}

}  // namespace flashtest

}  // namespace zorvik
