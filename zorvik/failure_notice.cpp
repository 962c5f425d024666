/*
 * Gathers the texts for a fatal failure in the constructor and delivers them later in Tell(),
 * which no longer needs the string table by then.
 */
#include "zorvik/failure_notice.h"

#include <cstdio>

#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/display.h"
#include "zorvik/ui/message_box.h"

namespace zorvik {

namespace {}  // namespace

CFailureNotice::CFailureNotice(const std::exception& error) {
    const QString detail = QString::fromUtf8(error.what());
    const QString intro = LoadString(kEndedByFailure);
    // An empty intro counts as no string table: the detail then stands alone and Tell() skips the
    // box.
    m_fromStringTable = !intro.isEmpty();
    m_caption = LoadString(kProgramCaption);
    m_text = m_fromStringTable ? intro + QStringLiteral("\n\n") + detail : detail;
}

void CFailureNotice::Tell() const {
    QString line = m_text;
    // Joins intro and detail into one line for stderr.
    line.replace(QStringLiteral("\n\n"), QStringLiteral(" "));
    std::fprintf(stderr, "zorvik: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!m_fromStringTable || !HasDisplay())
        return;
    CMessageBox box(QMessageBox::Critical, m_caption, m_text, QMessageBox::Ok);
    box.exec();
}

}  // namespace zorvik
