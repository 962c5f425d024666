// One run of the main program: the start-up steps and the shut-down steps, each list in its
// fixed order. A subsystem joins the program by adding one line to each list in startup.cpp.
#pragma once

#include <exception>
#include <memory>

#include "zorvik/single_instance.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

class CZorvikRun {
public:
    CZorvikRun() = default;
    ~CZorvikRun();
    CZorvikRun(const CZorvikRun&) = delete;
    CZorvikRun& operator=(const CZorvikRun&) = delete;

    // Start-up steps 1 to 9; throws on the first failure, leaving what was brought up so far
    // for Shutdown.
    void Startup();
    // Shut-down steps S1 to S7 for whatever Startup brought up; runs once, never throws. The
    // instance lock is released last.
    void Shutdown() noexcept;
    // Saves the settings as the shut-down would, the program going on (the session manager's
    // commit-data request); nothing before the user interface has read them.
    void CommitData();
    // The failure that ended the event loop, if one did.
    std::exception_ptr Failure() const;

private:
    void ShutdownSteps();

    std::unique_ptr<CMainWindow> m_mainWindow;
    std::unique_ptr<CUserInterface> m_userInterface;
    CInstanceLock m_instanceLock;
    bool m_shutDown = false;
};

}  // namespace zorvik
