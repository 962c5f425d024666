// text_input_screenshot OUTPUT_FILE: the text-input dialog of a banner script as its user sees it
// (every choice offered, a line typed, a colour chosen), with the window manager's frame when one
// runs, written as a PNG. Run it under a virtual display with a window manager
// (make_screenshots.sh) so that the fonts, the style and the frame are a desktop's.
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/script/installed_fonts.h"
#include "zorvik/script/text_input.h"
#include "zorvik/ui/text_input_dialog.h"

int main(int argc, char** argv) {
    using namespace zorvik;
    if (argc != 2) {
        std::fprintf(stderr, "usage: text_input_screenshot OUTPUT_FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    LoadResourceDLL();
    TextInputState state = ScriptTextInputState(
        InstalledFontFamilies(), QStringLiteral("DejaVu Sans"), 1, 20, 1, 0xe0, 0x30, 0x50);
    state.AppendLine(QStringLiteral("Back in five minutes"));
    auto dialog = MakeRef<CTextInput>(QStringLiteral("Banner text"), QStringLiteral("banner"),
                                      TextInputKeeps{true, true, true, true, true, true}, state);
    QWidget owner;
    auto* window = new CTextInputWindow(dialog, owner);
    window->Open();
    if (auto* line = FindControl<QLineEdit>(*window, kIdTextInputLine))
        line->setText(QStringLiteral("Live from the kitchen"));
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(1000);  // the window manager frames it
    const QRect frame = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool written = shot.save(QString::fromLocal8Bit(argv[1]));
    FreeResourceDLL();
    return written ? 0 : 1;
}
