/*
 * Runs WalkFolder over a small tree on disk and compares what it reports. The fixture's
 * constructor builds the tree, and Walk hands a fresh Collector to WalkFolder and returns its
 * entries. They are compared as ordered lists, so the visiting order is checked along with the
 * names.
 */
#include "common/folder_walk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

// Collects "folder-relative-to-root|name" pairs.
class Collector : public CFolderVisitor {
public:
    explicit Collector(std::u16string root) : m_root(std::move(root)) {}
    void OnFile(const std::u16string& folder, const std::u16string& name) override {
        // Cuts the root off the front, so a file directly in the root gets an empty folder part,
        // as in "|b.txt".
        entries.push_back(WideToUtf8(folder.substr(m_root.size())) + "|" + WideToUtf8(name));
    }
    std::vector<std::string> entries;

private:
    std::u16string m_root;
};

class WalkFolderTest : public ::testing::Test {
protected:
    WalkFolderTest() {
        folder.Write("b.txt", "");
        folder.Write(".text_input.cfg", "");
        folder.Write("Anim/script.cfg", "");
        folder.Write("Anim/.file_input.cfg", "");
        folder.Write("Anim/Deep/x.png", "");
        folder.Write(".hidden/script.cfg", "");
        folder.MakeFolder("Empty");
    }
    std::vector<std::string> Walk(int depth) {
        Collector collector(folder.Wide());
        WalkFolder(folder.Wide(), collector, depth);
        return collector.entries;
    }
    TempFolder folder;
};

TEST_F(WalkFolderTest, DepthDecidesHowFarItDescends) {
    using Entries = std::vector<std::string>;
    // With no depth left, folders are reported by name like files. The names that start with a dot
    // are absent at every depth.
    EXPECT_EQ(Walk(0), (Entries{"|Anim", "|Empty", "|b.txt"}));
    EXPECT_EQ(Walk(-1), (Entries{"|Anim", "|Empty", "|b.txt"}));
    // Anim is now entered instead of reported, and Deep, one level too far down, is reported in
    // its turn. Empty is entered too and yields nothing.
    EXPECT_EQ(Walk(1), (Entries{"/Anim|Deep", "/Anim|script.cfg", "|b.txt"}));
    EXPECT_EQ(Walk(2), (Entries{"/Anim/Deep|x.png", "/Anim|script.cfg", "|b.txt"}));
}

TEST_F(WalkFolderTest, EmptyFolderIsFineMissingFolderThrowsWithErrno) {
    Collector collector(folder.Wide());
    WalkFolder(folder.Wide() + u"/Empty", collector, 1);
    EXPECT_TRUE(collector.entries.empty());
    try {
        WalkFolder(folder.Wide() + u"/missing", collector, 1);
        ADD_FAILURE() << "no exception";
    } catch (const CGLE& e) {
        EXPECT_STREQ(e.what(), "WalkFolderFailed FindFirstFile().");
        EXPECT_EQ(e.ErrorCode(), static_cast<uint32_t>(ENOENT));
    }
}

TEST_F(WalkFolderTest, NamesThatAreNotUtf8AreLeftOutFilesAndFoldersAlike) {
    // Latin-1 "café" and a lone continuation byte; a real "é" in UTF-8 stays.
    folder.Write("caf\xe9/script.cfg", "");
    folder.Write("Anim/bad\x80.png", "");
    folder.Write("Anim/caf\xc3\xa9.png", "");
    // Inner is a plain name, but it is reached only through a folder whose name is not UTF-8, so
    // it must not show up at depth 1.
    folder.Write("Deep\xff/Inner/x.png", "");
    using Entries = std::vector<std::string>;
    EXPECT_EQ(Walk(0), (Entries{"|Anim", "|Empty", "|b.txt"}));
    EXPECT_EQ(Walk(1),
              (Entries{"/Anim|Deep", "/Anim|caf\xc3\xa9.png", "/Anim|script.cfg", "|b.txt"}));
}

TEST_F(WalkFolderTest, VisitorExceptionPassesOn) {
    struct Throwing : CFolderVisitor {
        void OnFile(const std::u16string&, const std::u16string&) override {
            throw std::runtime_error("stop");
        }
    } visitor;
    EXPECT_THROW(WalkFolder(folder.Wide(), visitor, 1), std::runtime_error);
}

}  // namespace

}  // namespace zorvik
