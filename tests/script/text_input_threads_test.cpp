// A text-input dialog shared by its two threads as in the program: the user-interface thread
// puts the user's lines and choices into it while the engine thread reads it for the script (run
// under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

#include "zorvik/script/text_input.h"

namespace zorvik {

namespace {

TEST(TextInputThreads, EveryReadIsAWholeStateWhileTheUserTypes) {
    constexpr int kLines = 3000;
    constexpr TextInputKeeps kAll{true, true, true, true, true, true};
    CRefPtr<CTextInput> dialog(
        new CTextInput(QStringLiteral("t"), QStringLiteral("s"), kAll, TextInputState{}));
    std::atomic<bool> done{false};
    int torn = 0, backwards = 0, reads = 0;
    TextInputState last;
    std::thread engine([&] {
        int newest = 0;
        while (true) {
            const bool finished = done.load();
            last = dialog->State();
            ++reads;
            // Every line of the log is one the user entered whole, in the order entered.
            int previous = 0;
            for (const QString& line : last.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                bool number = false;
                const int n = line.mid(5).toInt(&number);
                torn += !line.startsWith(QLatin1String("line ")) || !number ? 1 : 0;
                backwards += n <= previous ? 1 : 0;
                previous = n;
            }
            backwards += previous < newest ? 1 : 0;
            newest = previous;
            torn += last.text.size() > kTextLogLimit ? 1 : 0;
            if (finished) {
                break;
            }
        }
    });
    for (int i = 1; i <= kLines; ++i) {
        dialog->AppendLine(QStringLiteral("line %1").arg(i));
        dialog->SetFontIndex(i % 7);
        dialog->SetStyle(i % 6);
        dialog->SetSizeIndex(i % 14);
        dialog->NextAlignment();
        dialog->SetColour(static_cast<uint32_t>(i));
        dialog->SetPosition({i, -i});
    }
    done = true;
    engine.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(last.LastLine(), QStringLiteral("line %1").arg(kLines));
    EXPECT_EQ(last.fontIndex, kLines % 7);
    EXPECT_EQ(last.style, kLines % 6);
    EXPECT_EQ(last.sizeIndex, kLines % 14);
    EXPECT_EQ(last.alignment, kLines % kTextInputAlignments);
    EXPECT_EQ(last.colour, static_cast<uint32_t>(kLines));
    EXPECT_EQ(dialog->Position(), QPoint(kLines, -kLines));
}

}  // namespace

}  // namespace zorvik
