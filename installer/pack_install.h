// Installing an animation pack named on the installer's command line: the user's confirmation,
// the interpreter with animation_pack (installer/pack_python), the reasons a pack is refused and
// the question whether an installed animation of the same name is to be replaced.
#pragma once

#include <string>
#include <string_view>

namespace zorvik {

class IInstallerMessages;

// The program version a pack must have been made for.
inline constexpr char kPackProgramVersion[] = "2_3_0";

// The public key that signs the program's own packs: the registry value "pack_public_key" of
// [SOFTWARE\Quenlo\Zorvik] in the local machine hive, else the built-in release key
// ("ed25519:" and 64 hexadecimal digits). The user's trusted keys are added by animation_pack.
std::string PackPublicKey();
inline constexpr char kPackPublicKeyValue[] = "pack_public_key";
extern const char kReleasePackPublicKey[];

// The name the confirmation shows: the text after the last "/" (the whole command line when
// there is none); a name with a space gets a double quote in front (so a quoted path shows as a
// quoted name), otherwise a double quote at its end is removed.
std::u16string PackDisplayName(std::u16string_view commandLine);

// The pack path that a command line names: the command line with its quoting undone (see
// SplitCommandLine), its words joined by single blanks.
std::string PackPathOf(std::u16string_view commandLine);

struct PackInstallOptions {
    // Folder of animation_pack.py; empty: "modules" beside the program.
    std::string pythonModulesFolder;
};

// Shows 4105 when the command line names no pack (no ".zorvik" in it), else asks for
// confirmation (4106), starts the interpreter, installs the pack and ends the interpreter.
// Every failure that no other message names shows 4107. Returns 0.
int InstallPackFromCommandLine(std::u16string_view commandLine, IInstallerMessages& messages,
                               const PackInstallOptions& options = {});

// Installs the pack (the interpreter must be running) and shows the outcome: 4114 on success,
// 4110, 4111, 4112 or 4113 for their reasons; "Directory Exists" asks 4108 and on OK installs
// again over the old animation. Throws for any other failure (the caller shows 4107).
void InstallPack(const std::string& packPath, bool overwrite, IInstallerMessages& messages);

}  // namespace zorvik
