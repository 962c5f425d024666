// The fixture of the script host's tests: the real interpreter with basic_anim registered on a
// real engine (its thread not started: the test thread plays the engine thread), small 24-bit
// frames, and world modules written into a temporary modules folder.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/test_frame.h"
#include "tests/python/python_test_support.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim.h"
#include "zorvik/script/python_world.h"

namespace zorvik {

namespace scripttest {

// A frame of `width` x `height` pixels in layout 0 (BGR, bottom-up) filled with one colour, and
// an output payload filled with a marker byte.
struct Frame : TestFrame {
    Frame(uint32_t width, uint32_t height, uint32_t bgr = 0x204060) : TestFrame(width, height) {
        for (size_t i = 0; i < picture.size(); i += 3) {
            picture[i] = static_cast<uint8_t>(bgr);
            picture[i + 1] = static_cast<uint8_t>(bgr >> 8);
            picture[i + 2] = static_cast<uint8_t>(bgr >> 16);
        }
    }
    // Blue, green, red of output pixel (x, y), y from the top.
    uint32_t OutputAt(uint32_t x, uint32_t y) const { return PixelAt(output, x, y); }
};

// The world module the engine's factory hands to the next CPythonWorld.
struct WorldChoice {
    std::string folder;
    std::string moduleName;
};
inline WorldChoice& NextWorld() {
    static WorldChoice choice;
    return choice;
}
inline std::unique_ptr<IScriptWorld> MakeChosenWorld(CMovique& engine) {
    return std::make_unique<CPythonWorld>(&engine, NextWorld().folder, NextWorld().moduleName);
}

class ScriptHost : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        pytest::StartInterpreter();
        ASSERT_TRUE(InitBasicAnimModule());
        engine = std::make_unique<CMovique>(&MakeChosenWorld, Callbacks(), failures);
        SetBasicAnimEngine(engine.get());
        ASSERT_TRUE(pytest::Run("import basic_anim, sys"));
    }
    void TearDown() override {
        engine = nullptr;
        SetBasicAnimEngine(nullptr);
    }
    virtual EngineCallbacks Callbacks() { return {}; }

    // Writes a world module under a name of its own (so that tests may share one interpreter) and
    // makes it the engine's world. Returns the module's name.
    std::string UseWorld(const std::string& source) {
        static int counter = 0;
        const std::string name = "test_world_" + std::to_string(++counter);
        WriteFile(name + ".py", source);
        NextWorld() = {Path(""), name};
        return name;
    }
    std::string Path(const std::string& file) const {
        return (folder.path() + "/").toStdString() + file;
    }
    void WriteFile(const std::string& file, const std::string& text) const {
        std::ofstream(Path(file)) << text;
    }
    uint32_t AddReader() {
        uint32_t id = 0;
        engine->AddReader(&id);
        return id;
    }
    // Draws `frame` for `readerId`; the failure text, or "" when it drew.
    std::string DrawFails(Frame& frame, uint32_t readerId) {
        try {
            engine->Draw(frame.Args(readerId));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    QTemporaryDir folder;
    std::ostringstream failures;
    std::unique_ptr<CMovique> engine;
};

}  // namespace scripttest

}  // namespace zorvik
