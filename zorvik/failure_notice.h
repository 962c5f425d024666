// What the user is told when a failure ends the program (a skin that cannot be read, a scripts
// folder that cannot be listed, ...): a line on standard error and, where there is a display, a
// message box. The internal text of the failure is the detail under a string of ours.
#pragma once

#include <QString>
#include <exception>

namespace zorvik {

class CFailureNotice {
public:
    // Takes the texts now, while the string table is still loaded.
    explicit CFailureNotice(const std::exception& error);

    // Writes the line and shows the box (after the shut-down: the program's windows are gone).
    // Without the string table only the line is written.
    void Tell() const;

    const QString& Caption() const { return m_caption; }
    const QString& Text() const { return m_text; }

private:
    QString m_caption;
    QString m_text;
    bool m_fromStringTable = false;
};

}  // namespace zorvik
