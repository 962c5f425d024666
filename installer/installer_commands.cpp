/*
 * Turns the program's arguments into one string, finds the switches in it and runs the chosen
 * actions in a fixed order. The actions come in as functions, so the choice is kept apart from the
 * work.
 */
#include "installer/installer_commands.h"

#include "common/text_convert.h"

namespace zorvik {

InstallerSwitches FindSwitches(std::u16string_view commandLine) {
    const auto holds = [&](std::u16string_view name) {
        return commandLine.find(name) != std::u16string_view::npos;
    };
    // The values are matched to the fields of InstallerSwitches by position, so both orders must
    // stay the same.
    return {holds(u"-qz_install_flash"), holds(u"-qz_stop"), holds(u"-qz_delete")};
}

std::u16string JoinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!line.empty()) {
            line += ' ';
        }
        // An empty argument is written as "" so that it remains a word of its own. The argument
        // /a/My Cat.zorvik is written inside double quotes.
        if (!argument.empty() && argument.find_first_of(" \t\n\"\\") == std::string_view::npos) {
            line += argument;
            continue;
        }
        line += '"';
        for (char c : argument) {
            if (c == '"' || c == '\\') {
                line += '\\';
            }
            line += c;
        }
        line += '"';
    }
    return Utf8ToWide(line);
}

int RunInstallerCommands(std::u16string_view commandLine, const InstallerActions& actions) {
    const InstallerSwitches switches = FindSwitches(commandLine);
    int exitCode = 0;
    if (switches.installFlash) {
        exitCode = actions.installFlash();
    }
    if (switches.stop) {
        actions.stop();
    }
    // With -qz_stop -qz_delete the program is stopped before its files go, and the exit code stays
    // 0.
    if (switches.deleteFiles) {
        actions.deleteFiles();
    } else if (!switches.installFlash && !switches.stop) {
        exitCode = actions.installPack(commandLine);
    }
    return exitCode;
}

}  // namespace zorvik
