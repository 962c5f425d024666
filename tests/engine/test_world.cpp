/*
 * Replaces the Python side of the engine with a world that logs each call in the installed
 * TestWorldScript and takes its failures and drawing from it. UseTestWorld sets one global
 * pointer, which MakeTestWorld reads when the engine asks for a world. Worlds and readers then
 * keep references, so the script must outlive them. The log and the reader counter sit behind a
 * mutex, because the engine thread may write while a test reads.
 */
#include "test_world.h"

#include <QPainter>

#include "zorvik/engine/draw/frame_canvas.h"

namespace zorvik {

namespace {

TestWorldScript* g_script = nullptr;

class CTestReader : public IWorldReader {
public:
    CTestReader(TestWorldScript& script, int number) : m_script(script), m_number(number) {}
    // Logged on destruction, so the log shows when the engine really lets go of a reader,
    // separately from remove_reader.
    ~CTestReader() override { m_script.Record("release " + std::to_string(m_number)); }
    int Number() const { return m_number; }

private:
    TestWorldScript& m_script;
    int m_number;
};

class CTestWorld : public IScriptWorld {
public:
    CTestWorld(CMovique& engine, TestWorldScript& script) : m_engine(engine), m_script(script) {}

    void Start() override {
        m_script.Record("start");
        if (m_script.failStart) {
            throw CWorldError("ImportError: No module named world");
        }
    }
    void LoadScript(const std::string& path) override {
        m_script.Record("load " + path);
        if (m_script.onLoadScript) {
            m_script.onLoadScript();
        }
        if (m_script.failingScripts.count(path)) {
            throw CWorldError("SyntaxError in " + path);
        }
    }
    void ShutdownScript(const std::string& path) override { m_script.Record("shutdown " + path); }
    std::unique_ptr<IWorldReader> AddReader() override {
        if (m_script.failAddReader) {
            m_script.Record("add_reader failed");
            throw CWorldError("add_reader failed");
        }
        // Taken after the failure check, so a failed add uses up no number.
        const int number = m_script.NextReaderNumber();
        m_script.Record("add_reader " + std::to_string(number));
        return std::make_unique<CTestReader>(m_script, number);
    }
    void RemoveReader(IWorldReader& reader) override {
        m_script.Record("remove_reader " + Number(reader));
    }
    void Draw(IWorldReader& reader) override {
        m_script.Record("draw " + Number(reader));
        if (!m_script.drawFailure.empty()) {
            throw CWorldError(m_script.drawFailure);
        }
        if (m_script.drawMakesOutput) {
            // Must come before the painter, which needs an existing output picture to paint on.
            scaleBuffer(m_engine.Canvas(), 0, 0, 320, 240, 1);  // black output
            QPainter painter(&m_engine.Canvas().output);
            painter.fillRect(m_script.paintRect, m_script.paintColour);
        }
        // Runs last, so a hook can inspect or replace the finished output.
        if (m_script.onDraw) {
            m_script.onDraw(m_engine);
        }
    }
    bool IsScriptsActive() override {
        m_script.Record("is_scripts_active");
        return m_script.scriptsActive;
    }

private:
    static std::string Number(IWorldReader& reader) {
        // The cast holds because the readers handed to this world come from its own AddReader.
        return std::to_string(static_cast<CTestReader&>(reader).Number());
    }

    CMovique& m_engine;
    TestWorldScript& m_script;
};

}  // namespace

std::vector<std::string> TestWorldScript::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void TestWorldScript::Record(const std::string& call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
}

int TestWorldScript::NextReaderNumber() {
    std::lock_guard lock(m_mutex);
    return ++m_readerNumbers;
}

void UseTestWorld(TestWorldScript* script) {
    g_script = script;
}

std::unique_ptr<IScriptWorld> MakeTestWorld(CMovique& engine) {
    if (!g_script) {
        return nullptr;
    }
    return std::make_unique<CTestWorld>(engine, *g_script);
}

}  // namespace zorvik
