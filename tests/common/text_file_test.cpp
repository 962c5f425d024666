/*
 * Tests the conversion between UTF-16 and UTF-8 and the reading of whole files. The conversion
 * must round-trip valid text of any tested length and put replacement characters where input is
 * malformed. Reading must return the bytes unchanged, or throw CBadParam with one fixed message,
 * whatever the reason for the refusal. The file tests build their inputs in a temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/exceptions.h"
#include "common/file_read.h"
#include "common/text_convert.h"
#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

TEST(TextConvertTest, Utf16AndUtf8RoundTrip) {
    struct Case {
        std::u16string wide;
        std::string utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"scripts/Cat", "scripts/Cat"},
        {u"K\u00e4se \u20ac", "K\xc3\xa4se \xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},  // a surrogate pair
        {std::u16string(600, u'\u00e9'),
         [] {
             std::string s;
             for (int i = 0; i < 600; ++i)
                 s += "\xc3\xa9";
             return s;
         }()},  // far beyond 250 elements, nothing cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    }
}

TEST(TextConvertTest, MalformedInputBecomesReplacementCharacters) {
    // The literal is split because "\xffb" would be read as one hexadecimal escape.
    EXPECT_EQ(Utf8ToWide("a\xff"
                         "b"),
              u"a\ufffdb");
    // Each byte of the bad sequence gives its own replacement character here and in the next two
    // checks: two bytes give two, three give three.
    EXPECT_EQ(Utf8ToWide("\xe2\x82"), u"\ufffd\ufffd");            // cut sequence
    EXPECT_EQ(Utf8ToWide("\xc0\xaf"), u"\ufffd\ufffd");            // overlong "/"
    EXPECT_EQ(Utf8ToWide("\xed\xa0\x80"), u"\ufffd\ufffd\ufffd");  // encoded surrogate
    // A high surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8, and the x
    // after it survives.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
}

TEST(ReadFileToStringWTest, ReadsWholeFilesAndRefusesMissingOnes) {
    TempFolder folder;
    // The explicit length of 20 keeps the zero byte and the text after it; without it the string
    // would end at 13 characters.
    std::string content("line 1\nline 2\0binary", 20);
    EXPECT_EQ(ReadFileToStringW(folder.Write("a.cfg", content).u16string()), content);
    EXPECT_EQ(ReadFileToStringW(folder.Write("empty", "").u16string()), "");
    // The second path is the folder itself, which exists but is no file.
    for (std::u16string path : {folder.Wide() + u"/missing", folder.Wide()}) {
        try {
            ReadFileToStringW(path);
            ADD_FAILURE() << "no exception";
        } catch (const CBadParam& e) {
            EXPECT_STREQ(e.what(), "ERROR ReadFileToStringW() Can not open File.");
        }
    }
}

// Description files are read whole, so only regular files of a sane size are: a link to a device
// that never ends, a fifo (which would block), a folder, or a file past the limit is refused with
// the read failure, at once.
TEST(ReadFileToStringWTest, RefusesWhatIsNoRegularFileOfSaneSize) {
    TempFolder folder;
    // The limit is inclusive: a file of exactly this size is read, while big.cfg below, one byte
    // longer, is refused.
    const std::string limit(kReadFileLimit, 'x');
    EXPECT_EQ(ReadFileToStringW(folder.Write("limit.cfg", limit).u16string()), limit);
    EXPECT_EQ(ReadFileToStringW(folder.Write("small.cfg", "abc").u16string(), 3), "abc");
    std::filesystem::create_symlink("/dev/zero", folder.Path() / "zero.cfg");
    // The target is resolved from the link's own folder. Links as such are accepted; what they
    // lead to decides.
    std::filesystem::create_symlink("small.cfg", folder.Path() / "link.cfg");
    // No writer ever opens this fifo, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo((folder.Path() / "fifo.cfg").c_str(), 0644), 0);
    EXPECT_EQ(ReadFileToStringW((folder.Path() / "link.cfg").u16string()), "abc");
    struct Case {
        std::filesystem::path path;
        size_t limit;
    };
    for (const Case& c :
         {Case{folder.Path() / "zero.cfg", kReadFileLimit},
          Case{folder.Path() / "fifo.cfg", kReadFileLimit}, Case{"/dev/null", kReadFileLimit},
          Case{folder.Write("big.cfg", limit + "y"), kReadFileLimit},
          Case{folder.Path() / "small.cfg", 2}}) {
        try {
            ReadFileToStringW(c.path.u16string(), c.limit);
            ADD_FAILURE() << c.path << " was read";
        } catch (const CBadParam& e) {
            EXPECT_STREQ(e.what(), "ERROR ReadFileToStringW() Can not open File.") << c.path;
        }
    }
}

}  // namespace

}  // namespace zorvik
