/*
 * Destroying a command sets its completion, when it has one.
 */
#include "zorvik/engine/command.h"

namespace zorvik {

CCommand::~CCommand() {
    if (m_completion) {
        m_completion->Set();
    }
}

}  // namespace zorvik
