// The text-input dialog's state: the text log's limit, the script's values, and the per-script
// .text_input.cfg written and read back through real files, including damaged and foreign ones.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "tests/common/temp_folder.h"
#include "zorvik/script/text_input_state.h"

namespace zorvik {

// Checks the dialog's state first as plain values (trimming of the log, script values turned into
// list indexes, the config text) and then through real files below a temporary data home. The file
// tests save a state under a script's name and load it into a second state holding other values,
// so a match afterwards must come from the file. Keep flags are given to both saving and loading,
// while the position travels without one. An entry that is missing or unusable leaves the loaded
// state's own value in place.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Expected font indexes count positions in this list, so its order matters: DejaVu Serif is 1 and
// Liberation Mono is 2.
const QStringList kFonts{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                         QStringLiteral("Liberation Mono")};

// All six keeps switched on. A default-made TextInputKeeps has them off, which the tests with only
// some or no keeps build on.
constexpr TextInputKeeps kAll{true, true, true, true, true, true};

// Gives each file test a data home of its own, so that nothing is read from or written to the
// user's real scripts folder.
class TextInputFiles : public testing::Test {
protected:
    std::string ConfigPath(const std::string& script) const {
        return (home.Path() / "zorvik" / "scripts" / script / ".text_input.cfg").string();
    }
    // Reads the bytes unchanged for exact comparison. A file that cannot be opened gives an empty
    // string, not an error.
    std::string ReadConfig(const std::string& script) const {
        std::ifstream in(ConfigPath(script), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    TempFolder home;
    // Needs home's path while it is being constructed, so it must stay declared after home.
    ScopedEnv dataHome{"XDG_DATA_HOME", home.Path().string()};
};

TEST(TextInputLog, KeepsTheNewestWholeLinesWithinItsLimit) {
    TextInputState state;
    std::vector<QString> lines;
    for (int i = 0; i < 10; ++i) {
        // Each line repeats a letter of its own, 'a' to 'j', so a lost, cut or reordered line
        // shows up in the comparison.
        lines.push_back(QString(120, QChar(u'a' + i)));
        state.AppendLine(lines.back());
        EXPECT_LE(state.text.size(), kTextLogLimit);
    }
    const QStringList kept = state.text.split(QLatin1Char('\n'));
    // Eight lines of 120 with their breaks take 967 units; a ninth would take 1088.
    ASSERT_EQ(kept.size(), 8);
    // The two oldest lines, 'a' and 'b', have gone: kept[0] is lines[2], and kept[7] is lines[9].
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(kept[i], lines[static_cast<size_t>(i + 2)]);
    }
    EXPECT_EQ(state.LastLine(), lines.back());
}

TEST(TextInputLog, ALogWithoutBreaksGoesWholeOnceTheNextLineOverflows) {
    TextInputState state;
    state.text = QString(1000, QLatin1Char('x'));  // as read back from a file
    state.AppendLine(QStringLiteral("short"));
    EXPECT_EQ(state.text, QString(1000, QLatin1Char('x')) + QStringLiteral("\nshort"))
        << "1006 units fit";
    state.text = QString(1000, QLatin1Char('x'));
    // 1000 units, a break and 30 more make 1031, which is over the limit. The old log has no break
    // to cut at, so all of it goes.
    state.AppendLine(QString(30, QLatin1Char('y')));
    EXPECT_EQ(state.text, QString(30, QLatin1Char('y')));
    // A single line longer than the limit keeps its last units.
    state.text.clear();
    // The line has 1100 units and the newest 1024 stay: the cut takes 76 of the 1000 'a's, leaving
    // 924, and none of the 'b's.
    state.AppendLine(QString(1000, QLatin1Char('a')) + QString(100, QLatin1Char('b')));
    EXPECT_EQ(state.text, QString(924, QLatin1Char('a')) + QString(100, QLatin1Char('b')));
    EXPECT_EQ(state.LastLine(), state.text);
}

TEST(TextInputScriptValues, UnknownValuesGiveTheFirstEntry) {
    struct Case {
        const char* name;
        QString font;
        int style, size, alignment;
        int fontIndex, styleIndex, sizeIndex, alignmentIndex;
    };
    // After the name come the four values a script passes, then the four indexes expected. Values
    // outside a list are not moved to the nearest entry: size 13 gives index 0 although 12 is
    // offered at index 4, and alignment 3 gives 0, not 2.
    const std::vector<Case> cases = {
        {"all known", QStringLiteral("Liberation Mono"), 3, 36, 2, 2, 3, 13, 2},
        {"size 13 is not offered", QStringLiteral("DejaVu Serif"), 1, 13, 1, 1, 1, 0, 1},
        {"unknown font", QStringLiteral("dejavu sans"), 0, 8, 0, 0, 0, 0, 0},
        {"out of range", QStringLiteral("DejaVu Sans"), 9, 12, 3, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        const TextInputState state =
            ScriptTextInputState(kFonts, c.font, c.style, c.size, c.alignment, 10, 20, 30);
        EXPECT_EQ(state.fontIndex, c.fontIndex) << c.name;
        EXPECT_EQ(state.style, c.styleIndex) << c.name;
        EXPECT_EQ(state.sizeIndex, c.sizeIndex) << c.name;
        EXPECT_EQ(state.alignment, c.alignmentIndex) << c.name;
        // The first colour component sits in the lowest byte: 10 + 20 * 256 + 30 * 65536 =
        // 1971210.
        EXPECT_EQ(state.colour, 10u | 20u << 8 | 30u << 16) << c.name;
    }
    TextInputState empty;
    EXPECT_EQ(empty.FontName({}), QString()) << "no installed fonts: no name";
}

TEST(TextInputConfig, WrittenInItsOrderWithOnlyTheKeptEntries) {
    TextInputState state =
        ScriptTextInputState(kFonts, QStringLiteral("DejaVu Serif"), 2, 24, 1, 0x11, 0x22, 0x33);
    state.left = 120;
    state.top = -4;
    state.text = QStringLiteral("one\ntwo; three, four");
    // The font and its size are written as name and number, not as indexes, while the colour is
    // the packed value: 0x11 + 0x22 * 256 + 0x33 * 65536 = 3351057. The text comes last and has no
    // closing semicolon, because it may hold semicolons and line breaks itself.
    EXPECT_EQ(TextInputConfigText(state, kAll, kFonts),
              "xpos: 120;\nypos: -4;\nfont_name: DejaVu Serif;\nfont_style: 2;\nfont_size: 24;\n"
              "text_alignment: 1;\ntext_color: 3351057;\ntext_text: one\ntwo; three, four");
    TextInputKeeps some;
    some.style = true;
    some.colour = true;
    EXPECT_EQ(TextInputConfigText(state, some, kFonts),
              "xpos: 120;\nypos: -4;\nfont_style: 2;\ntext_color: 3351057;\n");
}

TEST_F(TextInputFiles, RoundTripOfEverySetting) {
    TextInputState state =
        ScriptTextInputState(kFonts, QStringLiteral("Liberation Mono"), 5, 9, 2, 200, 100, 50);
    state.left = 640;
    state.top = 480;
    // Holds the file's own separators, a line break and characters of two and three UTF-8 bytes,
    // all of which must survive the trip.
    state.text = QStringLiteral("Grüße; aus, Köln\n♪ second line");
    SaveTextInputConfig(QStringLiteral("banner"), kAll, kFonts, state);

    TextInputState back =
        ScriptTextInputState(kFonts, QStringLiteral("DejaVu Sans"), 0, 8, 0, 0, 0, 0);
    LoadTextInputConfig(QStringLiteral("banner"), kAll, kFonts, back);
    EXPECT_EQ(back.text, state.text);
    EXPECT_EQ(back.fontIndex, 2);
    EXPECT_EQ(back.style, 5);
    EXPECT_EQ(back.sizeIndex, 1);
    EXPECT_EQ(back.alignment, 2);
    EXPECT_EQ(back.colour, state.colour);
    EXPECT_EQ(back.left, 640);
    EXPECT_EQ(back.top, 480);

    // Without the keep flags only the position comes back.
    TextInputState script =
        ScriptTextInputState(kFonts, QStringLiteral("DejaVu Sans"), 1, 12, 0, 1, 2, 3);
    const TextInputState before = script;
    LoadTextInputConfig(QStringLiteral("banner"), {}, kFonts, script);
    EXPECT_EQ(script.text, before.text);
    EXPECT_EQ(script.fontIndex, before.fontIndex);
    EXPECT_EQ(script.style, before.style);
    EXPECT_EQ(script.colour, before.colour);
    EXPECT_EQ(script.left, 640);
}

// The file counts UTF-8 bytes with a terminator, whereas the log counts QString units. So 1023
// letters make 1024 bytes and are written, but 1024 letters, which the log would still hold, are
// one byte too many. An entry that is too long is dropped whole, not cut.
TEST_F(TextInputFiles, TextsThatDoNotFitAreLeftOut) {
    TextInputState state;
    state.text = QString(1024, QLatin1Char('a'));  // 1025 bytes with its terminator
    SaveTextInputConfig(QStringLiteral("long"), kAll, kFonts, state);
    EXPECT_EQ(ReadConfig("long").find("text_text"), std::string::npos);
    TextInputState back;
    back.text = QStringLiteral("kept");
    LoadTextInputConfig(QStringLiteral("long"), kAll, kFonts, back);
    EXPECT_EQ(back.text, QStringLiteral("kept")) << "no entry: the value stays";

    state.text = QString(1023, QLatin1Char('a'));
    SaveTextInputConfig(QStringLiteral("long"), kAll, kFonts, state);
    LoadTextInputConfig(QStringLiteral("long"), kAll, kFonts, back);
    EXPECT_EQ(back.text, state.text);
    // 400 characters of three bytes each need 1201 bytes: left out though only 400 units long.
    state.text = QString(400, QChar(0x266A));
    SaveTextInputConfig(QStringLiteral("long"), kAll, kFonts, state);
    EXPECT_EQ(ReadConfig("long").find("text_text"), std::string::npos);
}

TEST_F(TextInputFiles, DamagedOrForeignFilesKeepTheScriptsValuesAndAreRewrittenWhole) {
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty", ""},
        {"binary", std::string("\0\xff\xfe:\x01xpos:", 10)},
        {"numbers too large", "xpos: 99999999999999;\nypos: 12;\nfont_size: 4294967308;\n"},
        {"out of range", "font_style: 9;\ntext_alignment: -1;\ntext_color: 16777216;\n"},
        {"no values", "xpos:\nypos: ;\nfont_name: ;\nfont_style: x;\ntext_text:"},
        {"not installed font", "font_name: Comic Sans MS;\n"},
        {"foreign", "[Desktop Entry]\nName=Something else\n"},
        {"keys without colons", "xpos ypos font_style text_text"},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        home.Write("zorvik/scripts/damaged/.text_input.cfg", content);
        // None of these settings is the first entry of its list, so a loader that fell back to
        // index 0 instead of keeping the script's value would be caught.
        TextInputState state =
            ScriptTextInputState(kFonts, QStringLiteral("DejaVu Serif"), 1, 14, 2, 9, 8, 7);
        state.text = QStringLiteral("script");
        const TextInputState script = state;
        LoadTextInputConfig(QStringLiteral("damaged"), kAll, kFonts, state);
        EXPECT_EQ(state.fontIndex, script.fontIndex);
        EXPECT_EQ(state.style, script.style);
        EXPECT_EQ(state.sizeIndex, script.sizeIndex);
        EXPECT_EQ(state.alignment, script.alignment);
        EXPECT_EQ(state.colour, script.colour);
        // Only the limit is checked for the text, and the position is not compared at all: one of
        // the files carries a valid ypos.
        EXPECT_LE(state.text.size(), kTextLogLimit);

        SaveTextInputConfig(QStringLiteral("damaged"), kAll, kFonts, state);
        // An exact match shows that the save replaces the file, with nothing of the damaged
        // content left before or after the new entries.
        EXPECT_EQ(ReadConfig("damaged"), TextInputConfigText(state, kAll, kFonts));
    }
}

// Saving under a name that is not a single plain folder name throws, while loading under it
// returns quietly.
TEST_F(TextInputFiles, ScriptNamesStayInsideTheUserScriptsFolder) {
    TextInputState state;
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_THROW(SaveTextInputConfig(QString::fromLatin1(name), kAll, kFonts, state), CBadParam)
            << name;
        LoadTextInputConfig(QString::fromLatin1(name), kAll, kFonts, state);  // nothing read
    }
    // From zorvik/scripts, "../escape" would lead to this folder.
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "zorvik" / "escape"));
}

TEST_F(TextInputFiles, AFileThatCannotBeWrittenIsAClearErrorAndLosesNothing) {
    // A plain file takes the place of the script's folder, so the config file cannot be created
    // below it.
    home.Write("zorvik/scripts/blocked", "a file where the script's folder should be");
    TextInputState state;
    try {
        SaveTextInputConfig(QStringLiteral("blocked"), kAll, kFonts, state);
        FAIL() << "no error";
    } catch (const CBadParam& error) {
        EXPECT_STREQ(error.what(), "ERROR CTextInput::CloseWindow() Can not open File.");
    }
    std::ifstream in(home.Path() / "zorvik" / "scripts" / "blocked");
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "a file where the script's folder should be");
}

}  // namespace

}  // namespace zorvik
