// swf2zorvik: the animation pack creator. A wizard turns a Flash movie and three button
// pictures into a signed animation pack (*.zorvik). It takes no command-line options.
#include <QApplication>
#include <cstdio>
#include <optional>

#include "common/exceptions.h"
#include "installer/pack_python/pack_python.h"
#include "packer/pack_wizard.h"
#include "packer/python_pack_module.h"
#include "resources/resource_dll.h"

namespace zorvik {

namespace {

// The interpreter of this run, ended on every way out.
struct CPackPythonRun {
    CPackPythonRun() = default;
    CPackPythonRun(const CPackPythonRun&) = delete;
    CPackPythonRun& operator=(const CPackPythonRun&) = delete;
    ~CPackPythonRun() { ShutdownPackPython(); }
};

// The resource library of this run, freed on every way out.
struct CResourceRun {
    CResourceRun() { LoadResourceDLL(); }
    CResourceRun(const CResourceRun&) = delete;
    CResourceRun& operator=(const CResourceRun&) = delete;
    ~CResourceRun() { FreeResourceDLL(); }
};

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("swf2zorvik"));

    // 1. (Qt draws and decodes pictures without being started.)
    // 2. Python with animation_pack. Without it the wizard cannot check or write anything; the
    //    user is told so once the texts are there.
    CPackPythonRun python;
    bool pythonReady = false;
    try {
        InitPackPython();
        pythonReady = true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "swf2zorvik: %s\n", failure.what());
    }
    // 3. The resource library; without it there is nothing to show, so the program ends
    //    silently.
    std::optional<CResourceRun> resources;
    try {
        resources.emplace();
    } catch (const CAppException&) {
        return 0;
    }
    if (!pythonReady) {
        ShowPackMessage(nullptr, kCannotStartMessage, QMessageBox::Critical);
        return 1;
    }
    try {
        // 4. and 5. The title font, then the five pages on the shared record.
        PackWizardData data;
        data.titleFont = MakeTitleFont();
        CPythonPackModule module;
        CPackWizard wizard(data, module);
        // 6. The wizard, modal.
        wizard.exec();
    } catch (const std::exception& failure) {
        // A page template is missing: the installation is damaged.
        std::fprintf(stderr, "swf2zorvik: %s\n", failure.what());
        return 1;
    }
    // 7. The resource library and the interpreter go with their holders.
    return 0;
}
