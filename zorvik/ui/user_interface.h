// The main window's start-up initialisation (the last start-up step before the event loop) and
// its clean-up after the loop. The settings record lives here for the whole run: read once at
// start-up, written once at the end, and only when it was read.
#pragma once

#include "common/settings.h"

class CUserInterface {
public:
    // Reads the settings; the zoom level is brought into 0..2 (also a negative one).
    void Initialise();
    // Turns solarize, inverse and edge detection off and saves the settings, when they were
    // read by Initialise.
    void CleanUp();

    const SettingsRecord& Settings() const { return m_settings; }
    SettingsRecord& Settings() { return m_settings; }

private:
    SettingsRecord m_settings;
    bool m_settingsRead = false;
};
