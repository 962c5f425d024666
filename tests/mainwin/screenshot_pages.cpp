// mainwin_screenshots OUTPUT_FOLDER: the three pages of the main window as the user sees them
// on a compositing desktop (the skin window's per-pixel alpha over a wallpaper, the main dialog
// clipped to its mask on top), written as animations.png, effects.png and tracking.png. Run it
// under a virtual display (make_screenshots.sh) so the fonts and styles are the desktop's.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "common/user_folders.h"
#include "resources/resource_dll.h"
#include "tests/mainwin/wallpaper.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace {

QImage Composite(CMainWindow& window) {
    CMainDialog& dialog = window.Dialog();
    const int margin = 40;
    QImage shot = Wallpaper(dialog.size() + QSize(2 * margin, 2 * margin),
                            QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shot);
    painter.drawImage(margin, margin, window.SkinWindow().Picture());
    painter.translate(margin, margin);
    painter.setClipRegion(dialog.mask());
    painter.drawPixmap(0, 0, dialog.grab());
    return shot;
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    if (argc != 2) {
        std::fprintf(stderr, "usage: mainwin_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    LoadResourceDLL();
    CreateUserFolders();
    {
        auto window = CreateMainDialog();
        CUserInterface ui(*window);
        ui.Initialise();
        ui.Settings().auto_popup = true;
        ui.ShowMain();
        const struct {
            int page;
            const char* file;
        } pages[] = {{1030, "animations.png"}, {1031, "effects.png"}, {1032, "tracking.png"}};
        for (const auto& page : pages) {
            window->Dialog().SendCommand(page.page);
            if (page.page == 1031) {
                ui.Controls()->CheckBox(1017).click();  // solarize on, to show a ticked box
            }
            if (page.page == 1032) {
                ui.Controls()->CheckBox(1000).click();  // face tracking on
            }
            QCoreApplication::processEvents();
            const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(page.file);
            if (!Composite(*window).save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        ui.CleanUp();
    }
    FreeResourceDLL();
    return 0;
}
