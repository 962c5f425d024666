// file_input_screenshots OUTPUT_FOLDER: the file-input dialog of a script in its two layouts, as
// the user sees it over the desktop: file_input_pictures.png (a slide show's pictures, with the
// slide-show row) and file_input_movie.png (a Flash movie). Run it under a virtual display
// (make_screenshots.sh) so the fonts and styles are the desktop's.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "resources/resource_dll.h"
#include "tests/mainwin/wallpaper.h"
#include "zorvik/script/file_input.h"
#include "zorvik/ui/file_input_dialog.h"

namespace zorvik {

namespace {

// The window over a wallpaper, under a plain title bar with its title (a virtual display has no
// window manager to draw one).
QImage OnWallpaper(QWidget& window) {
    const int margin = 24, caption = 28;
    const QPixmap picture = window.grab();
    const QRect frame(margin, margin, picture.width(), picture.height() + caption);
    QImage shot = Wallpaper(frame.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    QPainter painter(&shot);
    painter.fillRect(frame.translated(3, 4), QColor(0, 0, 0, 60));  // a soft shadow
    painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), caption)), QColor(54, 62, 76));
    painter.setPen(Qt::white);
    painter.setFont(window.font());
    painter.drawText(QRect(frame.left() + 10, frame.top(), frame.width() - 20, caption),
                     Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
    painter.drawPixmap(frame.left(), frame.top() + caption, picture);
    return shot;
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_input_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    LoadResourceDLL();
    int result = 0;
    {
        QWidget owner;  // the main window's place
        const struct {
            unsigned long mode;
            const char* title;
            QStringList files;
            bool stretch, slideshow;
            const char* file;
        } shots[] = {
            {1,
             "Photo slide show",
             {"/home/anna/Pictures/Holidays/beach_2026.jpg",
              "/home/anna/Pictures/Holidays/harbour.png", "/home/anna/Pictures/garden.jpg"},
             false,
             true,
             "file_input_pictures.png"},
            {0,
             "Choose a Flash movie",
             {"/home/anna/Movies/fireworks.swf"},
             false,
             false,
             "file_input_movie.png"},
        };
        for (const auto& shot : shots) {
            CRefPtr<CFileInput> dialog(new CFileInput(
                QString::fromUtf8(shot.title), QStringLiteral("screenshot"), false, shot.mode));
            for (auto name = shot.files.rbegin(); name != shot.files.rend(); ++name) {
                dialog->SetFileName(*name);
            }
            dialog->SetStretch(shot.stretch);
            dialog->SetSlideshow(shot.slideshow);
            auto* window = new CFileInputDialog(owner, dialog);
            window->Open();
            QCoreApplication::processEvents();
            const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(shot.file);
            if (!OnWallpaper(*window).save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                result = 1;
            }
            window->CloseForScript();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    FreeResourceDLL();
    return result;
}
