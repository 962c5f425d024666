/*
 * Installs the pack named on the command line, after asking the user. InstallPackFromCommandLine
 * confirms, starts the interpreter and calls InstallPack, which has the pack extracted into the
 * user's scripts folder. A refusal comes back as text, is turned into an exception by
 * ThrowPackFailure and ends as one message per reason. Failures without a message of their own
 * travel up to InstallPackFromCommandLine, which shows the general one.
 */
#include "installer/pack_install.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "common/app_paths.h"
#include "common/exceptions.h"
#include "common/launch.h"
#include "common/registry.h"
#include "common/text_convert.h"
#include "common/user_folders.h"
#include "installer/installer_messages.h"
#include "installer/pack_python/installer_errors.h"
#include "installer/pack_python/pack_python.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"

namespace zorvik {

// The release key: packs made with tools/zorvik-sign-pack and the project's private key.
const char kReleasePackPublicKey[] =
    "ed25519:0eaabe7fb5c9dfada686983139aa2baf8ffa6b1a38b1e234ddacd95d329bb635";

namespace {

// The failure of an extract, as the exception its reason names. A reason none of the five
// texts names throws CBadParam with the formatted error (shown as 4107).
[[noreturn]] void ThrowPackFailure(const std::string& error) {
    // The reason may stand anywhere in the error text, with the same capitals. The tests run in
    // order, so a text that holds two reasons counts as the first one tested.
    const auto holds = [&](const char* reason) { return error.find(reason) != std::string::npos; };
    if (holds("Directory Exists")) {
        throw CDirectoryExistsError();
    }
    if (holds("Permission denied")) {
        throw CPermissionDeniedError();
    }
    if (holds("Bad Signature")) {
        throw CBadSignatureError();
    }
    if (holds("Missing Modules")) {
        throw CMissingModulesError();
    }
    if (holds("Bad Version")) {
        throw CBadVersionError();
    }
    // The programs keep no log; the reason goes to standard error for whoever started them.
    std::fprintf(stderr, "Zorvik.Installer: %s\n", error.c_str());
    throw CBadParam("The animation pack could not be installed.");
}

}  // namespace

std::string PackPublicKey() {
    std::optional<std::string> key =
        ReadRegistryString(RegistryHive::LocalMachine, kZorvikKey, kPackPublicKeyValue);
    // An empty registry value counts as missing, so it cannot leave the check without a key.
    return key && !key->empty() ? *key : kReleasePackPublicKey;
}

std::u16string PackDisplayName(std::u16string_view commandLine) {
    const size_t slash = commandLine.rfind(u'/');
    std::u16string name(slash == std::u16string_view::npos ? commandLine
                                                           : commandLine.substr(slash + 1));
    // The quote in front pairs with the one a quoted path leaves at the end: "/a/My Cat.zorvik" is
    // cut to My Cat.zorvik" and becomes "My Cat.zorvik". In "/my packs/Cat.zorvik" the name has no
    // space, so the leftover quote is dropped and Cat.zorvik remains.
    if (name.find(u' ') != std::u16string::npos) {
        name.insert(name.begin(), u'"');
    } else if (!name.empty() && name.back() == u'"') {
        name.pop_back();
    }
    return name;
}

std::string PackPathOf(std::u16string_view commandLine) {
    const std::string line = WideToUtf8(commandLine);
    std::optional<std::vector<std::string>> words = SplitCommandLine(line);
    // A line that cannot be split into words is taken as the path just as it stands.
    if (!words) {
        return line;
    }
    std::string path;
    // Joining the words lets an unquoted path with a space work: /a/My Cat.zorvik splits into two
    // words and comes out whole. A run of several blanks outside quotes shrinks to one.
    for (const std::string& word : *words) {
        path += (path.empty() ? "" : " ") + word;
    }
    return path;
}

void InstallPack(const std::string& packPath, bool overwrite, IInstallerMessages& messages) {
    std::optional<std::u16string> modules = CalcApplicationPath(u"modules");
    if (!modules) {
        throw CWin32(installer_errors::kExtractModulesFolderFailed);
    }
    const std::string scripts = WideToUtf8(GetUserScriptsFolder());
    // This call stands outside the try block, so what it throws goes straight to the caller. A
    // refusal it returns becomes an exception below, where the handlers choose the message.
    const PackCallResult result = CallExtract(WideToUtf8(*modules), packPath, scripts,
                                              PackPublicKey(), kPackProgramVersion, overwrite);
    try {
        if (!result.succeeded) {
            ThrowPackFailure(result.text);
        }
        // The new folder itself appearing in the user scripts folder is the notice a running
        // main program watches for.
        messages.Show(kInstalled, InstallerBox::Information);
    } catch (const CDirectoryExistsError&) {
        // Cancel ends here with the installed animation kept and no further message. On OK the
        // second call passes overwrite as true and has its own try block, so a refusal during the
        // replacement still gets its message.
        if (messages.Show(kReplaceExisting, InstallerBox::WarningQuestion)) {
            InstallPack(packPath, true, messages);
        }
    } catch (const CPermissionDeniedError&) {
        messages.Show(kPermissionDenied, InstallerBox::Error);
    } catch (const CBadSignatureError&) {
        messages.Show(kBadSignature, InstallerBox::Error);
    } catch (const CMissingModulesError&) {
        messages.Show(kMissingModules, InstallerBox::Error);
    } catch (const CBadVersionError&) {
        messages.Show(kBadVersion, InstallerBox::Error);
    }
}

int InstallPackFromCommandLine(std::u16string_view commandLine, IInstallerMessages& messages,
                               const PackInstallOptions& options) {
    // The test is case-sensitive and looks at the whole line, not just at its end, since a quoted
    // path ends in a double quote.
    if (commandLine.find(u".zorvik") == std::u16string_view::npos) {
        messages.Show(kNoPackGiven, InstallerBox::Error);
        return 0;
    }
    // Builds the loaded text, a blank, the display name and a full stop; the ready text goes to
    // the form of Show that takes one.
    const QString confirmation = LoadString(kConfirmInstall) + QStringLiteral(" ") +
                                 QString::fromStdU16String(PackDisplayName(commandLine)) +
                                 QStringLiteral(".");
    if (!messages.Show(kConfirmInstall, confirmation, InstallerBox::Question)) {
        return 0;
    }
    try {
        // Started after the confirmation, so a declined question costs no interpreter. Inside the
        // try block, a failed start shows the same message as a failed installation.
        InitPackPython(options.pythonModulesFolder);
        InstallPack(PackPathOf(commandLine), false, messages);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Zorvik.Installer: %s\n", e.what());
        messages.Show(kInstallFailed, InstallerBox::Error);
    }
    // Reached after success and after a caught failure, so the interpreter is ended in both cases.
    ShutdownPackPython();
    return 0;
}

}  // namespace zorvik
