// The animation_pack binding with the real interpreter and the staged modules/animation_pack.py:
// start and end, module cpp, the predicates and a download from a real local web server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/python/python_runtime.h"
#include "installer/pack_python/pack_python.h"
#include "tests/common/temp_folder.h"
#include "tests/packs/http_server.h"
#include "tests/python/python_test_support.h"
#include "tests/support/leak_check_pause.h"

namespace zorvik {

namespace fs = std::filesystem;

namespace {

std::string StagedModules() {
    return std::string(std::getenv("ZORVIK_STAGE_DIR")) + "/modules";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PackPythonTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownPackPython(); }
    TempFolder m_temp;
};

TEST_F(PackPythonTest, StartsAndEndsTheInterpreterForEveryRun) {
    const LeakCheckPause unloadedInterpreter;
    for (int run = 0; run < 2; ++run) {
        ASSERT_NO_THROW(InitPackPython(StagedModules())) << "run " << run;
        EXPECT_TRUE(IsPackPythonReady());
        EXPECT_TRUE(IsPythonDLLLoaded());
        EXPECT_EQ(pytest::Eval("__import__('cpp').download_hook.__doc__"),
                  "Hook for file download.");
        ShutdownPackPython();
        EXPECT_FALSE(IsPackPythonReady());
        EXPECT_FALSE(IsPythonDLLLoaded());
        // Without the module every predicate is false and a call reports that it failed.
        EXPECT_FALSE(is_file_exists(StagedModules()));
        EXPECT_FALSE(CallExtract("", "", "", "", "", false).succeeded);
    }
}

TEST_F(PackPythonTest, RefusesAModulesFolderWithoutTheModuleOrItsFunctions) {
    struct Case {
        const char* what;
        const char* module;  // content of animation_pack.py, or null for none
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no module", nullptr, "Failed InitPyAnimScript() Failed to load the world module."},
        {"module that fails", "raise ImportError('broken')",
         "Failed InitPyAnimScript() Failed to load the world module."},
        {"one function missing",
         "def extract(*a): pass\ndef archive_swf(*a): pass\ndef is_valid_target_name(t): pass\n"
         "def is_file_exists(p): pass\ndef is_swf_file(p): pass\ndef is_png_file(p): pass\n",
         "Failed InitPyAnimScript() Cannont find functions."},
    };
    int index = 0;
    for (const Case& c : cases) {
        const fs::path folder = m_temp.MakeFolder("modules" + std::to_string(index++));
        if (c.module) {
            m_temp.Write(fs::relative(folder, m_temp.Path()).string() + "/animation_pack.py",
                         c.module);
        }
        try {
            const LeakCheckPause unloadedInterpreter;
            InitPackPython(folder.string());
            ADD_FAILURE() << c.what << ": started";
        } catch (const CPythonErr& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
        EXPECT_FALSE(IsPythonDLLLoaded()) << c.what << ": the runtime stayed loaded";
        EXPECT_FALSE(IsPackPythonReady()) << c.what;
    }
}

TEST_F(PackPythonTest, PredicatesAnswerForRealFiles) {
    ASSERT_NO_THROW(InitPackPython(StagedModules()));
    const std::string png =
        m_temp.Write("idle.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest").string();
    const std::string swf = m_temp.Write("movie.swf", "CWS\x08rest").string();
    const std::string text = m_temp.Write("notes.txt", "just text").string();
    const std::string folder = m_temp.Path().string();

    EXPECT_TRUE(is_png_file(png));
    EXPECT_FALSE(is_png_file(text));
    EXPECT_FALSE(is_png_file(swf));
    EXPECT_FALSE(is_png_file(folder + "/missing.png"));
    EXPECT_TRUE(is_swf_file(swf));
    EXPECT_FALSE(is_swf_file(png));
    EXPECT_FALSE(is_swf_file(folder));
    EXPECT_TRUE(is_file_exists(text));
    EXPECT_TRUE(is_file_exists(folder));
    EXPECT_FALSE(is_file_exists(folder + "/missing"));

    struct Name {
        std::string text;
        bool valid;
    };
    const std::vector<Name> names = {
        {folder + "/my pack.zorvik", true},
        {"relative.zorvik", true},
        {folder + "/Käse.zorvik", true},
        {folder + "/no suffix", false},
        {folder + "/other.zip", false},
        {folder + "/.zorvik", false},
        {folder + "/.hidden.zorvik", false},
        {folder + "/", false},
        {folder + "/missing folder/pack.zorvik", false},
        {folder + "/tab\there.zorvik", false},
        {"", false},
    };
    for (const Name& name : names) {
        EXPECT_EQ(is_valid_target_name(name.text), name.valid) << name.text;
    }
}

// archive_swf as the pack creator calls it: a Flash pack signed with the user's own key (made on
// first use, trusted from then on), which extract installs; missing sources and folders give the
// texts the creator looks for.
TEST_F(PackPythonTest, FlashPacksAreSignedWithTheUsersOwnKeyAndInstall) {
    const fs::path config = m_temp.MakeFolder("config");
    ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
    ASSERT_NO_THROW(InitPackPython(StagedModules()));
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    const std::string idle = m_temp.Write("idle.png", png).string();
    const std::string movie = m_temp.Write("movie.swf", "FWS\x08movie").string();
    const std::string player = std::string(std::getenv("ZORVIK_STAGE_DIR")) + "/flash_player";
    const std::string target = (m_temp.Path() / "Party Hat.zorvik").string();

    const PackCallResult made = CallArchiveSwf(player, target, movie, idle, idle, idle, "Flash");
    ASSERT_TRUE(made.succeeded) << made.text;
    EXPECT_EQ(fs::status(config / "zorvik/pack_signing_key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string trusted = ReadAll(config / "zorvik/trusted_keys");
    EXPECT_EQ(trusted.rfind("ed25519:", 0), 0u) << trusted;
    // A second pack uses the same key and adds no second line.
    ASSERT_TRUE(CallArchiveSwf(player, target, movie, idle, idle, idle, "Flash").succeeded);
    EXPECT_EQ(ReadAll(config / "zorvik/trusted_keys"), trusted);

    const fs::path scripts = m_temp.MakeFolder("scripts");
    const PackCallResult installed =
        CallExtract(StagedModules(), target, scripts.string(), "", "2_3_0", false);
    ASSERT_TRUE(installed.succeeded) << installed.text;
    EXPECT_EQ(installed.text, (scripts / "Party Hat").string());
    EXPECT_EQ(ReadAll(scripts / "Party Hat/movie.swf"), "FWS\x08movie");
    EXPECT_EQ(ReadAll(scripts / "Party Hat/button_pressed.png"), png);
    EXPECT_EQ(ReadAll(scripts / "Party Hat/flash_movie.py"), ReadAll(player + "/flash_movie.py"));
    EXPECT_NE(ReadAll(scripts / "Party Hat/script.cfg").find("category: name = Flash;"),
              std::string::npos);

    const PackCallResult noMovie =
        CallArchiveSwf(player, target, movie + ".gone", idle, idle, idle, "Flash");
    EXPECT_FALSE(noMovie.succeeded);
    EXPECT_NE(noMovie.text.find("No such file or directory"), std::string::npos) << noMovie.text;
    const PackCallResult noFolder = CallArchiveSwf(
        player, (m_temp.Path() / "gone/x.zorvik").string(), movie, idle, idle, idle, "Flash");
    EXPECT_NE(noFolder.text.find("No such file or directory"), std::string::npos) << noFolder.text;
    EXPECT_FALSE(
        CallArchiveSwf(player, target, movie, idle, idle, idle, "Bad; category").succeeded);
    // The failed calls left the first pack as it was.
    EXPECT_TRUE(CallExtract(StagedModules(), target, m_temp.MakeFolder("again").string(), "",
                            "2_3_0", false)
                    .succeeded);
}

TEST_F(PackPythonTest, DownloadHookReportsOnlyWhileAHookIsInstalled) {
    ASSERT_NO_THROW(InitPackPython(StagedModules()));
    ASSERT_TRUE(pytest::Run("import cpp"));
    // No hook yet: the argument is not looked at.
    EXPECT_EQ(pytest::Eval("cpp.download_hook('not a number')"), "None");

    std::vector<int> seen;
    // A download that fails still installs its hook.
    EXPECT_THROW(DownloadFile("not-an-address", [&](uint8_t p) { seen.push_back(p); }),
                 CDownloadError);
    EXPECT_EQ(pytest::Eval("cpp.download_hook(7)"), "None");
    EXPECT_EQ(pytest::Eval("cpp.download_hook('x')"),
              "<error: Python error: <class 'OSError'>: download_hook: Bad Arguments.>");
    // Only the low eight bits of a value above 255 arrive.
    EXPECT_EQ(pytest::Eval("cpp.download_hook(300)"), "None");
    EXPECT_EQ(seen, (std::vector<int>{7, 300 & 0xFF}));
}

TEST_F(PackPythonTest, DownloadsFromALocalWebServer) {
    const fs::path served = m_temp.MakeFolder("served");
    std::string content(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 random(14);
    for (char& c : content) {
        c = static_cast<char>(random());
    }
    m_temp.Write("served/package.bin", content);
    CLocalHttpServer server(served);
    ASSERT_TRUE(server.Ready());
    // Downloads land in the temporary folder of the interpreter's environment.
    const fs::path downloads = m_temp.MakeFolder("downloads");
    ScopedEnv tmpdir("TMPDIR", downloads.string());
    ASSERT_NO_THROW(InitPackPython(StagedModules()));

    std::vector<int> progress;
    const std::string path =
        DownloadFile(server.Url("package.bin"), [&](uint8_t p) { progress.push_back(p); });
    EXPECT_EQ(fs::path(path).parent_path(), downloads);
    EXPECT_EQ(ReadAll(path), content);
    fs::remove(path);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 255);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // A missing file and a server that is gone are failures, and leave no file behind.
    EXPECT_THROW(DownloadFile(server.Url("missing.bin"), nullptr), CDownloadError);
    EXPECT_THROW(DownloadFile("ftp://127.0.0.1/package.bin", nullptr), CDownloadError);
    EXPECT_TRUE(fs::is_empty(downloads));
}

}  // namespace

}  // namespace zorvik
