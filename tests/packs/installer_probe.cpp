// Zorvik.Installer's whole run with message boxes that a test answers: every box is written to
// the file $PROBE_LOG as one line "<string id> <box kind>", and answered with the next word of
// $PROBE_ANSWERS ("ok" or "cancel", comma-separated; OK once they run out). The pack's Python
// modules are the staged ones ($ZORVIK_STAGE_DIR/modules).
#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/installer_commands.h"
#include "installer/installer_messages.h"
#include "installer/installer_run.h"

namespace zorvik {

namespace {

class CProbeMessages : public IInstallerMessages {
public:
    CProbeMessages(std::string log, std::vector<std::string>* answers, const char* caption)
        : m_log(std::move(log)), m_answers(answers), m_caption(caption) {}
    using IInstallerMessages::Show;
    bool Show(unsigned textId, const QString& text, InstallerBox box) override {
        static const char* const kKinds[] = {"error", "question", "warning-question",
                                             "information"};
        std::ofstream(m_log, std::ios::app) << textId << ' ' << kKinds[static_cast<int>(box)] << ' '
                                            << m_caption << ' ' << text.toStdString() << '\n';
        if (m_answers->empty()) {
            return true;
        }
        const std::string answer = m_answers->front();
        m_answers->erase(m_answers->begin());
        return answer == "ok";
    }

private:
    std::string m_log;
    std::vector<std::string>* m_answers;
    const char* m_caption;
};

std::vector<std::string> Answers() {
    std::vector<std::string> answers;
    std::stringstream words(std::getenv("PROBE_ANSWERS") ? std::getenv("PROBE_ANSWERS") : "");
    for (std::string word; std::getline(words, word, ',');) {
        answers.push_back(word);
    }
    return answers;
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    const std::u16string commandLine = JoinCommandLine(argc, argv);
    QApplication application(argc, argv);
    std::vector<std::string> answers = Answers();
    const char* log = std::getenv("PROBE_LOG");
    CProbeMessages messages(log ? log : "/dev/null", &answers, "pack");
    CProbeMessages flashMessages(log ? log : "/dev/null", &answers, "flash");
    InstallerRunOptions options;
    options.pack.pythonModulesFolder = std::string(std::getenv("ZORVIK_STAGE_DIR")) + "/modules";
    options.flash.pythonModulesFolder = options.pack.pythonModulesFolder;
    return RunZorvikInstaller(commandLine, messages, flashMessages, options);
}
