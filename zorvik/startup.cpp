#include "zorvik/startup.h"

#include "common/ui_task.h"
#include "common/user_folders.h"
#include "resources/resource_dll.h"
#include "zorvik/engine/engine.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/script/installed_fonts.h"
#include "zorvik/script/python_world.h"
#include "zorvik/ui/ui_callbacks.h"

namespace zorvik {

void CZorvikRun::Startup() {
    // 1. The resource library; without it nothing can be shown, so the program ends silently.
    LoadResourceDLL();
    // 2. (OLE initialisation: nothing to do on this platform.)
    // 3. The user data folder and its scripts folder.
    CreateUserFolders();
    // 4. (Common-control registration: Qt's widgets need none.)
    // 5. The skin window and the main dialog, hidden; registers the UI task poster.
    m_mainWindow = CreateMainDialog();
    // 6. One copy per session; a second copy reports the running one and ends here.
    m_instanceLock = SynchronizeApp(m_mainWindow->Dialog());
    // 7. Engine (zorvik/engine): callbacks for the script dialogs and the engine, then the
    //    engine object, whose creation starts the engine thread.
    //    The text-input dialogs' list of installed font families is read here, once.
    InstalledFontFamilies();
    InitEngine(MainWindowEngineCallbacks(), &MakePythonWorld);
    // 8. Device I/O (zorvik/pipeline/device): the camera-event handler, then the listener, which
    //    reaches the engine through its pipeline side, and its thread.
    StartDeviceIO(&OnCameraEvent, EngineForPipeline());
    // 9. The user interface: reads the settings and sets up the main window.
    m_userInterface = std::make_unique<CUserInterface>(*m_mainWindow);
    m_userInterface->Initialise();
    // 10. The event loop follows in main().
}

void CZorvikRun::ShutdownSteps() {
    // S1. Workers waiting for the user-interface thread stop waiting, now and later.
    AbortUiTasks();
    // S2. Engine (zorvik/engine): destroy every hosted Flash control, on this thread.
    DestroyFlashMovies();
    // S3. Device I/O (zorvik/pipeline/device): stop the listener and its readers, join them.
    StopDeviceIO();
    // S4. Engine (zorvik/engine): stop the engine thread and join it.
    StopEngine();
    // S5. User-interface clean-up: effects reset and settings saved (only if they were read).
    if (m_userInterface)
        m_userInterface->CleanUp();
    m_userInterface.reset();
    m_mainWindow.reset();
    // S6. (OLE release: nothing to do on this platform.)
    // S7. The resource library.
    FreeResourceDLL();
}

void CZorvikRun::Shutdown() noexcept {
    if (m_shutDown)
        return;
    m_shutDown = true;
    try {
        ShutdownSteps();
    } catch (...) {
        // Failures are internal; nothing is shown, the remaining clean-up is left to the exit.
    }
    m_instanceLock.Release();
}

void CZorvikRun::CommitData() {
    if (m_userInterface)
        m_userInterface->CommitSettings();
}

std::exception_ptr CZorvikRun::Failure() const {
    return m_userInterface ? m_userInterface->Failure() : nullptr;
}

CZorvikRun::~CZorvikRun() {
    Shutdown();
}

}  // namespace zorvik
