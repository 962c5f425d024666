// A file-input dialog shared by its two threads as in the program: the user-interface thread
// changes it while the engine thread reads it for the script (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <thread>

#include "zorvik/script/file_input.h"

namespace zorvik {

namespace {

TEST(FileInputThreads, EveryChoiceIsReadOnceWhileTheUserWorks) {
    constexpr int kChoices = 2000;
    CRefPtr<CFileInput> dialog(new CFileInput(QStringLiteral("t"), QStringLiteral("s"), true, 1));
    std::atomic<bool> done{false};
    int seen = 0;
    CFileInput::Reading last{};
    std::thread engine([&] {
        while (true) {
            const bool finished = done.load();
            last = dialog->Read();
            seen += last.newFile ? 1 : 0;
            if (finished) {
                break;
            }
        }
    });
    for (int i = 1; i <= kChoices; ++i) {
        dialog->SetFileName(QStringLiteral("/p/%1.png").arg(i));
        dialog->StepA(+1);
        dialog->StepB(-1);
        dialog->SetStretch(i % 2 == 0);
        dialog->SetPosition({i, i});
    }
    done = true;
    engine.join();
    EXPECT_GE(seen, 1);
    EXPECT_LE(seen, kChoices) << "a choice is read as new at most once";
    EXPECT_EQ(last.file, QStringLiteral("/p/%1.png").arg(kChoices));
    EXPECT_EQ(last.stepA, kChoices);
    EXPECT_EQ(last.stepB, -kChoices);
    EXPECT_TRUE(last.stretch);
    EXPECT_EQ(dialog->State().recentFiles.size(), kRecentFileLimit);
    EXPECT_EQ(dialog->Position(), QPoint(kChoices, kChoices));
}

}  // namespace

}  // namespace zorvik
