/*
 * Checks how registry values are read from two INI files, and which paths and page addresses are
 * derived from them. The fixture uses two environment variables to place the machine and user
 * hives in a temporary folder. Tests write a hive file and then call the reading functions. Each
 * read must see the latest content, since several tests rewrite the file between calls with no
 * reload step.
 */
#include "common/registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/app_paths.h"
#include "common/text_convert.h"
#include "common/web_pages.h"
#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest()
        : machine("ZORVIK_MACHINE_REGISTRY", (folder.Path() / "machine.ini").string()),
          config("XDG_CONFIG_HOME", (folder.Path() / "config").string()) {}
    void WriteMachine(const std::string& content) { folder.Write("machine.ini", content); }
    void WriteAppDir(const std::string& appDir) {
        WriteMachine("[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + appDir + "\n");
    }

    // Must be declared before the two ScopedEnv members, whose initialisers use its path.
    TempFolder folder;
    ScopedEnv machine;
    ScopedEnv config;
};

TEST_F(RegistryTest, HivesAreIniFilesWithKeyPathSections) {
    EXPECT_EQ(RegistryHivePath(RegistryHive::CurrentUser),
              (folder.Path() / "config/zorvik/registry.ini").string());
    folder.Write("config/zorvik/registry.ini", "[Software\\Test]\nname=user\n");
    WriteMachine(
        "; the machine\n"
        "[SOFTWARE\\Clients\\StartMenuInternet]\n"
        "@ = firefox.desktop\n"
        "[ software\\quenlo\\zorvik ]\n"
        "  AppDir = \"/opt/my zorvik\"  \n"
        "# a comment=not a value\n"
        "twice=first\n"
        "twice=second\n"
        "[SOFTWARE\\Other]\n"
        "appdir=/elsewhere\n");
    struct Case {
        RegistryHive hive;
        const char* key;
        const char* value;
        std::optional<std::string> expected;
    };
    const RegistryHive lm = RegistryHive::LocalMachine;
    // The first case finds its value although section and entry are written in other letter case
    // and with extra blanks; the value also loses its surrounding quotes. Of two equal names the
    // later wins. A key must match as a whole path, so the parent key does not see appdir, and the
    // user hive does not fall back to the machine's.
    const Case cases[] = {
        {lm, "SOFTWARE\\Quenlo\\Zorvik", "appdir", "/opt/my zorvik"},
        {lm, "SOFTWARE\\Clients\\StartMenuInternet", "@", "firefox.desktop"},
        {lm, "SOFTWARE\\Quenlo\\Zorvik", "twice", "second"},
        {lm, "SOFTWARE\\Quenlo\\Zorvik", "# a comment", std::nullopt},
        {lm, "SOFTWARE\\Quenlo", "appdir", std::nullopt},
        {lm, "SOFTWARE\\Quenlo\\Zorvik", "missing", std::nullopt},
        {RegistryHive::CurrentUser, "Software\\Test", "name", "user"},
        {RegistryHive::CurrentUser, "SOFTWARE\\Quenlo\\Zorvik", "appdir", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        EXPECT_EQ(ReadRegistryValue(c.hive, c.key, c.value), c.expected);
    }
}

TEST_F(RegistryTest, NumbersAndStringsKeepTheirTypes) {
    struct Case {
        const char* text;
        std::optional<uint32_t> number;
        bool isString;
    };
    // Digits after dword: are hexadecimal, so 0000000a is 10, and such a value is not readable as
    // a string. Plain text is a string and also a number if it fits 32 bits: 4294967295 does, one
    // more does not. Empty text is a present string but no number.
    const Case cases[] = {
        {"0", 0u, true},
        {"17", 17u, true},
        {"0x1F", 31u, true},
        {"dword:0000000a", 10u, false},
        {"4294967295", 0xFFFFFFFFu, true},
        {"4294967296", std::nullopt, true},
        {"-1", std::nullopt, true},
        {"yes", std::nullopt, true},
        {"", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteMachine(std::string("[K]\nv=") + c.text + "\n");
        EXPECT_EQ(ReadRegistryNumber(RegistryHive::LocalMachine, "K", "v"), c.number);
        EXPECT_EQ(ReadRegistryString(RegistryHive::LocalMachine, "K", "v").has_value(), c.isString);
    }
}

TEST_F(RegistryTest, CalcApplicationPathFailsRatherThanCuts) {
    char16_t buffer[kPathChars];
    // Without the value (no file, or no appdir entry) every path fails.
    EXPECT_EQ(CalcApplicationPath(buffer, kPathChars, u"skins"), ENOENT);
    WriteMachine("[SOFTWARE\\Quenlo\\Zorvik]\nother=1\n");
    EXPECT_EQ(CalcApplicationPath(u"skins"), std::nullopt);
    WriteAppDir("");
    EXPECT_EQ(CalcApplicationPath(u"skins"), std::nullopt);
    // A dword entry exists but is not a string, hence EINVAL and not the ENOENT of a missing
    // value.
    WriteAppDir("dword:00000001");
    EXPECT_EQ(ReadAppDir(buffer, kPathChars), EINVAL);

    WriteAppDir("/usr/lib/zorvik");
    EXPECT_EQ(CalcApplicationPath(buffer, kPathChars, u"swf2zorvik"), 0);
    EXPECT_EQ(std::u16string(buffer), u"/usr/lib/zorvik/swf2zorvik");
    EXPECT_EQ(CalcApplicationPath(u"art/tip.png"), u"/usr/lib/zorvik/art/tip.png");

    // "/usr/lib/zorvik/skins" is 21 characters: it needs a buffer of 22.
    EXPECT_EQ(CalcApplicationPath(u"skins", 22), u"/usr/lib/zorvik/skins");
    EXPECT_EQ(CalcApplicationPath(u"skins", 21), std::nullopt);
    EXPECT_EQ(CalcApplicationPath(buffer, 21, u"skins"), ENAMETOOLONG);
    // The buffer still held the path from the successful call above, so this shows that a failure
    // empties it and leaves no cut path behind.
    EXPECT_EQ(buffer[0], u'\0');

    // 261 characters with the slash, too long for kPathChars. Adding "/skins" makes 267, or 268
    // with the terminator, which fits the limit of 300 passed below.
    std::string longAppDir = "/" + std::string(260, 'd');
    WriteAppDir(longAppDir);
    EXPECT_EQ(ReadAppDir(buffer, kPathChars), ENAMETOOLONG);
    EXPECT_EQ(CalcApplicationPath(u"skins"), std::nullopt);
    EXPECT_EQ(CalcApplicationPath(u"skins", 300), Utf8ToWide(longAppDir + "/skins"));
}

TEST_F(RegistryTest, WebPagesAreSettingsAndTheUpdatePageCarriesTheVersion) {
    // No hive file exists yet, so this is the built-in address, with the version added after a
    // question mark.
    EXPECT_EQ(UpdatePageUrl(), u"https://www.quenlo.com/zorvik/update?version=2_3_0");
    EXPECT_FALSE(ProductPageUrl().empty());
    EXPECT_FALSE(MoreAnimationsPageUrl().empty());
    WriteMachine(
        "[SOFTWARE\\Quenlo\\Zorvik]\n"
        "product_page=https://example.org/p\n"
        "update_page=https://example.org/u?lang=en\n"
        "more_animations_page=https://example.org/more\n");
    EXPECT_EQ(ProductPageUrl(), u"https://example.org/p");
    // The configured address already has a query, so the version is joined with & instead of a
    // second question mark.
    EXPECT_EQ(UpdatePageUrl(), u"https://example.org/u?lang=en&version=2_3_0");
    EXPECT_EQ(MoreAnimationsPageUrl(), u"https://example.org/more");
}

}  // namespace

}  // namespace zorvik
