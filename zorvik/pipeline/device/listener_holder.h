// The one device I/O listener of the program, created by StartDeviceIO and kept until exit.
#pragma once

class CDeviceIOListener;

// Creates and starts the listener unless it exists.
void CreateListener();
// The listener, or null while none was created.
CDeviceIOListener* Listener();
