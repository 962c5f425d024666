// The program's resource library: resources.rcc, loaded by name from the application folder as
// one of the first steps of every program and freed as one of its last. The functions below read
// from it by numeric id and give an empty result while it is not loaded.
//
//     LoadResourceDLL();                    // start-up; throws CGLE when it cannot be loaded
//     QString caption = LoadString(kProgramCaption);
//     QIcon icon = LoadIcon(kMainWindowIcon);  // 16 × 16 and 32 × 32
//     QImage zoom = LoadBitmap(kZoomLevel0Bitmap);
//     QMenu* tray = LoadMenu(kTrayMenu, mainDialog);  // owned by mainDialog
//     LoadDialogTemplate(kMainDialogTemplate, *this);  // fills a dialog from main_dialog.ui
//     FreeResourceDLL();                    // shut-down
//
// The ids are named in resource_ids.h.
//
// Loaded and freed on the user-interface thread while no other thread runs; between the two the
// library is read-only and may be read from any thread (strings, bitmaps, icon images).
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include "resources/dialog_template.h"
#include "resources/resource_library.h"
#include "resources/string_id.h"

namespace zorvik {

// Where the library is looked for: "resources.rcc" in the application folder ("appdir" of the
// registry), or beside the running program when no application folder is registered.
QString ResourceDLLPath();

// Loads the library (again, if it was loaded). Throws CGLE "LoadResourceDLLFailed to load
// resources.dll." with the error number when the file is missing (ENOENT) or unreadable (EIO).
void LoadResourceDLL();
void FreeResourceDLL();
const CResourceLibrary* ResourceDLL();

QString LoadString(unsigned id);
QIcon LoadIcon(unsigned id);
QImage LoadIconImage(unsigned id, int size);
QImage LoadBitmap(unsigned id);
QMenu* LoadMenu(unsigned id, QWidget* parent);
QWidget* LoadDialogTemplate(unsigned id, QWidget& host);

}  // namespace zorvik
