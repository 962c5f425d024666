#include "zorvik/engine/command.h"

CCommand::~CCommand() {
    if (m_completion) {
        m_completion->Set();
    }
}
