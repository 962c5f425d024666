/*
 * Checks the Y4M reader and writer against real files in a temporary folder. The first tests go
 * from writer to reader and look at when the output becomes visible; the later ones write headers
 * and frames by hand, so that the reader is also tried on input the writer would not produce.
 * Faults are expected as CY4mError, while a clean end of the stream is a plain false from
 * ReadFrame.
 */
#include "frame/y4m.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/filters/test_support.h"

namespace zorvik {

namespace {

// One frame as it stands in the file: its FRAME line, a newline, then the samples, all of one
// value so that a shifted read shows up.
std::string Frame(const std::string& line, size_t bytes, char fill) {
    return line + "\n" + std::string(bytes, fill);
}

TEST(Y4m, WriterAndReaderRoundTripPicturesAndHeader) {
    TempDir dir;
    Y4mInfo info;
    info.width = 6;
    info.height = 3;  // odd height: chroma planes of 3 x 2
    info.rateNumerator = 30000;
    info.rateDenominator = 1001;
    info.colourSpace = "420mpeg2";
    info.interlacing = "p";
    info.aspect = "128:117";
    // Y takes 6 * 3 = 18 bytes. Each chroma plane rounds its odd height up and takes 3 * 2 = 6,
    // which makes 30 in all; rounding down would give 24.
    ASSERT_EQ(info.FrameBytes(), 6u * 3 + 2 * 3 * 2);
    const auto first = RandomBytes(info.FrameBytes(), 1);
    const auto second = RandomBytes(info.FrameBytes(), 2);
    const std::string path = dir.File("clip.y4m");
    {
        CY4mWriter writer(path, info);
        writer.WriteFrame(first.data());
        writer.WriteFrame(second.data());
        // Both frames are written by now, yet the final name must not exist: a reader can never
        // find a half-written clip there.
        EXPECT_FALSE(std::filesystem::exists(path)) << "visible before Commit";
        writer.Commit();
    }
    CY4mReader reader(path);
    EXPECT_EQ(reader.Info().width, 6u);
    EXPECT_EQ(reader.Info().height, 3u);
    EXPECT_EQ(reader.Info().rateNumerator, 30000u);
    EXPECT_EQ(reader.Info().rateDenominator, 1001u);
    EXPECT_EQ(reader.Info().colourSpace, "420mpeg2");
    EXPECT_EQ(reader.Info().interlacing, "p");
    EXPECT_EQ(reader.Info().aspect, "128:117");
    // The header is 49 characters, its newline is one and FRAME is five: 55. This fixes the order
    // of the tags as well as their values.
    EXPECT_EQ(ReadFileBytes(path).substr(0, 55),
              "YUV4MPEG2 W6 H3 F30000:1001 Ip A128:117 C420mpeg2\nFRAME");
    std::vector<uint8_t> picture(info.FrameBytes());
    for (int pass = 0; pass < 2; ++pass) {  // the second pass after Rewind
        ASSERT_TRUE(reader.ReadFrame(picture.data()));
        EXPECT_EQ(picture, first);
        ASSERT_TRUE(reader.ReadFrame(picture.data()));
        EXPECT_EQ(picture, second);
        // The stream ends exactly after a whole frame, which is no error. The failed read does not
        // count, so FramesRead stays at 2, and the second pass shows that Rewind starts the count
        // again.
        EXPECT_FALSE(reader.ReadFrame(picture.data()));
        EXPECT_EQ(reader.FramesRead(), 2u);
        reader.Rewind();
    }
    // Only clip.y4m may remain in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "the temporary file is left behind";
}

// Leaving the scope destroys the writer without a Commit. The folder must then be empty, so
// neither the final file nor a temporary one survives.
TEST(Y4m, WriterWithoutCommitLeavesNoFile) {
    TempDir dir;
    Y4mInfo info;
    info.width = 2;
    info.height = 2;
    {
        CY4mWriter writer(dir.File("gone.y4m"), info);
        const auto picture = RandomBytes(info.FrameBytes(), 3);
        writer.WriteFrame(picture.data());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(Y4m, AcceptsTheFourTwoZeroVariantsFrameParametersAndUnknownTags) {
    TempDir dir;
    // The list also covers tags in another order, a doubled space, and X tags, which the reader
    // has to skip.
    const std::string headers[] = {
        "YUV4MPEG2 W4 H2 F25:1",
        "YUV4MPEG2 W4 H2 F25:1 C420",
        "YUV4MPEG2 C420jpeg W4 H2 F25:1 Ip A0:0 XYSCSS=420JPEG",
        "YUV4MPEG2 W4  H2 F25:1 C420paldv Xcomment",
        "YUV4MPEG2 W4 H2",  // no rate: 25 frames per second
    };
    for (const std::string& header : headers) {
        SCOPED_TRACE(header);
        const std::string path = dir.File("ok.y4m");
        // A 4x2 picture has 8 bytes of Y and 2 * 2 of chroma: 12. The parameter after the first
        // FRAME must be skipped and not read as samples.
        WriteFileBytes(path,
                       header + "\n" + Frame("FRAME Ixyz", 12, 'a') + Frame("FRAME", 12, 'b'));
        CY4mReader reader(path);
        EXPECT_EQ(reader.Info().width, 4u);
        EXPECT_EQ(reader.Info().height, 2u);
        // 1000 / 25 = 40 ms, also for the header that gives no rate.
        EXPECT_EQ(reader.Info().FrameStartMs(1), 40u);
        std::vector<uint8_t> picture(12);
        ASSERT_TRUE(reader.ReadFrame(picture.data()));
        // The last byte of the first frame and the first byte of the second: a read that is off by
        // one byte would meet a newline or the FRAME line here.
        EXPECT_EQ(picture[11], 'a');
        ASSERT_TRUE(reader.ReadFrame(picture.data()));
        EXPECT_EQ(picture[0], 'b');
        EXPECT_FALSE(reader.ReadFrame(picture.data()));
    }
}

TEST(Y4m, MalformedFilesGiveErrorsThatNameTheFault) {
    TempDir dir;
    struct Case {
        std::string content;
        std::string expected;  // part of the message
        // True when the constructor has to throw because the header is bad; false when the header
        // is good and the fault shows only in ReadFrame.
        bool failsOnOpen;
    };
    const std::string good = "YUV4MPEG2 W4 H2 F25:1\n";
    const Case cases[] = {
        {"", "ends inside the stream header", true},
        {"RIFF....WAVE\n", "not a Y4M file", true},
        {"YUV4MPEG2X W4 H2\n", "not a Y4M file", true},
        {"YUV4MPEG2 W4 H2 F25:1", "ends inside the stream header", true},
        {"YUV4MPEG2 H2 F25:1\n", "no W or no H", true},
        {"YUV4MPEG2 W0 H2\n", "bad width 'W0'", true},
        {"YUV4MPEG2 W4x H2\n", "bad width", true},
        {"YUV4MPEG2 W99999 H2\n", "bad width", true},
        {"YUV4MPEG2 W4 H-2\n", "bad height", true},
        {"YUV4MPEG2 W4 H2 F25\n", "bad frame rate", true},
        {"YUV4MPEG2 W4 H2 F25:0\n", "bad frame rate", true},
        {"YUV4MPEG2 W4 H2 C444\n", "unsupported colour space 'C444'", true},
        {"YUV4MPEG2 W4 H2 C420p10\n", "unsupported colour space", true},
        {"YUV4MPEG2 W4 H2 " + std::string(5000, 'X') + "\n", "longer than", true},
        {good + "FRAMES\n" + std::string(12, 0), "does not start with a FRAME line", false},
        {good + "FRAME\n" + std::string(11, 0), "frame 0 is truncated (11 of 12 bytes)", false},
        {good + "FRA", "ends inside the FRAME line", false},
    };
    for (const Case& c : cases) {
        // Shortened so that the header of more than 5000 characters does not fill the log.
        SCOPED_TRACE(c.content.substr(0, 60));
        const std::string path = dir.File("bad.y4m");
        WriteFileBytes(path, c.content);
        try {
            CY4mReader reader(path);
            // Reached only if the constructor accepted the file. A failure here leaves the whole
            // test, so the cases after it do not run.
            ASSERT_FALSE(c.failsOnOpen) << "opened";
            std::vector<uint8_t> picture(reader.Info().FrameBytes());
            reader.ReadFrame(picture.data());
            // Reached only when ReadFrame did not throw either.
            ADD_FAILURE() << "no error";
        } catch (const CY4mError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
                << error.what();
            // The message has to name the file too, so that a user can tell which input is at
            // fault.
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

// Both classes report these faults from the constructor, before a frame is read or written. The
// last check uses a folder that exists, so the zero width alone has to be the reason.
TEST(Y4m, MissingFileAndUnwritableFolderAreErrors) {
    TempDir dir;
    EXPECT_THROW(CY4mReader(dir.File("missing.y4m")), CY4mError);
    Y4mInfo info;
    info.width = 2;
    info.height = 2;
    EXPECT_THROW(CY4mWriter(dir.File("no/such/folder/out.y4m"), info), CY4mError);
    info.width = 0;
    EXPECT_THROW(CY4mWriter(dir.File("empty.y4m"), info), CY4mError);
}

}  // namespace

}  // namespace zorvik
