// CFileInput: a script's file-input dialog, through which the user chooses a file for the script
// to show (a Flash movie, or pictures for a slide show). The engine thread makes it, reads it
// while the script draws and closes it; its window lives on the user-interface thread, which
// changes the state as the user works. The state is guarded by one lock; the engine's map, a
// posted message and the window each hold a reference.
//
// The engine operations of basic_anim's three file-input functions come with it.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>

#include "zorvik/script/file_input_state.h"
#include "zorvik/script/script_dialog.h"

namespace zorvik {

class CMovique;

class CFileInput : public CScriptDialog {
public:
    // The dialog's layout: pictures for a slide show, or a Flash movie.
    enum class Layout { Pictures, Movie };

    CFileInput(QString title, QString scriptName, bool keepFiles, unsigned long mode);

    const QString& Title() const { return m_title; }
    const QString& ScriptName() const { return m_scriptName; }
    bool KeepFiles() const { return m_keepFiles; }
    // Mode 1 is the slide-show layout; every other value the plain one.
    Layout DialogLayout() const { return m_layout; }

    // --- engine thread ---

    // Reads `.file_input.cfg` (when it can be read) and asks the user interface for the window
    // through the file-input callback (action 1), if there is one.
    void Open(ScriptDialogCallback fileInput);
    // What the script reads; the new-file flag is 1 once after each choice.
    struct Reading {
        QString file;
        bool newFile;
        int32_t stepA, stepB;
        bool stretch, slideshow;
    };
    Reading Read();
    // The script's close: the window, if it exists, is asked to close (action 2), and
    // `.file_input.cfg` is written from the state. Throws CBadParam
    // "ERROR CFileInput::CloseWindow() Can not open File." when the file cannot be written.
    void CloseWindow(ScriptDialogCallback fileInput);

    // --- user-interface thread: what the user does ---

    FileInputState State() const;
    QString CurrentFile() const;
    // A chosen or typed file (an empty name is ignored).
    void SetFileName(const QString& name);
    void SetStretch(bool on);
    void SetSlideshow(bool on);
    void StepA(int delta);
    void StepB(int delta);

    QPoint Position() const override;
    void SetPosition(QPoint position) override;

private:
    const QString m_title;
    const QString m_scriptName;
    const bool m_keepFiles;
    const Layout m_layout;
    mutable std::mutex m_lock;
    FileInputState m_state;  // under m_lock
};

// The engine operations behind openFileInputDialog, readFileInputDialog and closeFileInputDialog
// (engine thread). A handle that names no open file dialog throws CBadParam.
uint32_t OpenFileInputDialog(CMovique& engine, const QString& title, const QString& scriptName,
                             bool keepFiles, unsigned long mode);
CFileInput::Reading ReadFileInputDialog(CMovique& engine, unsigned long handle);
void CloseFileInputDialog(CMovique& engine, unsigned long handle);

}  // namespace zorvik
