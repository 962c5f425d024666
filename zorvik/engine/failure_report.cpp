/*
 * Writes a text the first time it occurs, flushing at once, and drops exact repeats silently.
 */
#include "zorvik/engine/failure_report.h"

#include <ostream>

namespace zorvik {

CFailureReport::CFailureReport(std::ostream& out) : m_out(out) {}

void CFailureReport::Report(const std::string& text) {
    if (m_reported.insert(text).second) {
        m_out << "zorvik: " << text << std::endl;
    }
}

}  // namespace zorvik
