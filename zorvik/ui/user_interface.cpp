#include "zorvik/ui/user_interface.h"

void CUserInterface::Initialise() {
    ReadSettings(m_settings);
    m_settingsRead = true;
    m_settings.zoom_level = (m_settings.zoom_level % 3 + 3) % 3;
    // The main window adds here: tray icon, controls set from the settings, and last the camera
    // events of the device I/O listener.
}

void CUserInterface::CleanUp() {
    if (!m_settingsRead)
        return;
    m_settings.solarize = false;
    m_settings.inverse = false;
    m_settings.edge_detection = false;
    WriteSettings(m_settings);
}
