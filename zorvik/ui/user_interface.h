// The main window's behaviour: its start-up initialisation (the last start-up step before the
// event loop), the handling of every command, message and close of the main dialog, and its
// clean-up after the loop. The settings record lives here for the whole run: read once at
// start-up, written once at the end, and only when it was read.
#pragma once

#include <QImage>
#include <QTimer>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "common/settings.h"
#include "resources/resource_ids.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/ui/balloon_rule.h"
#include "zorvik/ui/main_controls.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/scripts/slot_controller.h"
#include "zorvik/ui/tray_icon.h"

class QCloseEvent;

namespace zorvik {

class CUserInterface : public IMainDialogHandler {
public:
    // What the window learns from its surroundings; the defaults are the real ones.
    struct Environment {
        CBalloonRule::TickSource ticks;            // the balloon rule's clock
        std::function<bool()> trayAvailable;       // whether there is a notification area
        std::function<DriverState()> driverState;  // whether the video driver runs
    };
    explicit CUserInterface(CMainWindow& window, Environment environment = {});
    ~CUserInterface() override;

    // Reads the settings (the zoom level brought into 0..2), adds the tray icon, sets every
    // control and the frame pipeline from the settings and turns the camera events on. Without a
    // notification area the window is shown at once. A failure while the window is first shown
    // is thrown from here, like any other failure of the start-up. When the environment variable
    // ZORVIK_RUN_ANIMATION names an installed animation's folder (flash_ticker), the window is
    // shown once the event loop runs and that animation is started as picking it does.
    void Initialise();
    // Turns solarize, inverse and edge detection off and saves the settings, when they were read
    // by Initialise; removes the tray icon.
    void CleanUp();
    // Writes the settings as CleanUp would (the three effects off, the slots of a shown window),
    // leaving the running state as it is; only when Initialise has read them.
    void CommitSettings();

    // The main dialog's commands, messages and events. A failure inside the handling of any of
    // them ends the event loop; it is kept here for the program to report after its shut-down.
    void OnCommand(int commandId) override;
    void OnMessage(MainDialogMessage& message) override;
    bool HandleDialogEvent(QEvent& event) override;
    std::exception_ptr Failure() const { return m_failure; }

    const SettingsRecord& Settings() const { return m_settings; }
    SettingsRecord& Settings() { return m_settings; }
    int Page() const { return m_page; }
    bool StartWithSession() const { return m_startWithSession; }
    CTrayIcon* Tray() { return m_tray.get(); }
    CMainControls* Controls() { return m_controls.get(); }
    const CSlotController& Slots() const { return m_slots; }

    // The driver's state is looked at every second.
    static constexpr int kDriverWatchMs = 1000;
    static constexpr int kDriverNoticeControl = kIdDriverNotice;

    // Brings the window to the front and shows it (UM_SHOW_MAIN).
    void ShowMain();

private:
    // Runs one handler of the dialog's; a failure ends the loop. The handler's result, or true
    // after a failure.
    bool Guarded(const std::function<bool()>& handle);
    void SetControlsFromSettings();
    void RunCommand(int commandId);
    void RunMessage(MainDialogMessage& message);
    void OnClose(QCloseEvent& event);
    void OnShow();
    void OnHide();
    void StartAnimationNamed(const std::string& folderName);
    void SetPage(int page);
    void OnCheckBox(int controlId, bool checked);
    void SetZoom(int level);
    void ToggleAutoPopup();
    void ToggleStartWithSession();
    bool Confirm(unsigned textId);
    void ShowSkinPicture();
    void ReleaseSkin();
    void EndLoop();
    bool TrayAvailable() const { return m_trayAvailable(); }
    // The notice (control 9510 and the tray's tooltip) while the video driver does not run.
    void UpdateDriverNotice();

    CMainWindow& m_window;
    CMainDialog& m_dialog;
    CBalloonRule::TickSource m_ticks;
    std::function<bool()> m_trayAvailable;
    std::function<DriverState()> m_driverState;
    QTimer m_driverWatch;
    SettingsRecord m_settings;
    bool m_settingsRead = false;
    bool m_startWithSession = false;
    int m_page = kCmdRedPage;
    std::array<QImage, 3> m_zoomBitmaps;
    std::unique_ptr<CTrayIcon> m_tray;
    std::unique_ptr<CMainControls> m_controls;
    CSlotController m_slots;
    std::exception_ptr m_failure;
    bool m_starting = false;  // Initialise runs
};

}  // namespace zorvik
