// Splitting a command line into arguments (declared in launch.h).
#include "common/launch.h"

namespace zorvik {

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from whether current is empty, so that a bare pair of quotes still yields an
    // empty argument.
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        // Tested before the quote branch, so an escaped quote does not toggle quoted, inside
        // quotes or out. In C:\dir the backslash stands before a d and reaches the last branch as
        // itself, as does one that ends the line.
        if (c == '\\' && i + 1 < commandLine.size() &&
            (commandLine[i + 1] == '"' || commandLine[i + 1] == '\\')) {
            current += commandLine[++i];
            inArgument = true;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    // The last argument may have no blank after it to push it.
    if (inArgument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

}  // namespace zorvik
