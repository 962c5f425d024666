// Draws the pictures of the application's art folder at build time: the animation picker's four
// category backgrounds, the "new" mark of its icons, and the pictures of the tips and of the
// messenger mirror hint. make_art OUTPUT_FOLDER
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <functional>

namespace zorvik {

namespace {

// The picker's list area is about 420 x 300 pixels; the backgrounds tile beyond that.
constexpr int kBackgroundWidth = 480;
constexpr int kBackgroundHeight = 360;

// With no format given, Qt picks the encoder from the file's suffix, so the names passed in main
// decide between JPEG and PNG. The quality of 92 sets the loss of a JPEG; a PNG stays lossless
// whatever the number.
bool Save(const QImage& image, const QString& file) {
    if (image.save(file, nullptr, 92)) {
        return true;
    }
    std::fprintf(stderr, "make_art: cannot write %s\n", qPrintable(file));
    return false;
}

// The pixels of a new QImage are uninitialised, so the fill is needed even where a caller paints
// over the whole area afterwards. Premultiplied ARGB is a format that QPainter blends into
// quickly.
QImage Canvas(int w, int h, bool transparent) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(transparent ? QColor(Qt::transparent) : QColor(Qt::white));
    return image;
}

// Light backgrounds, so that the button pictures stand out on them.
QImage BlueRose() {
    QImage image = Canvas(kBackgroundWidth, kBackgroundHeight, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, kBackgroundHeight);
    g.setColorAt(0, QColor(236, 242, 252));
    g.setColorAt(1, QColor(214, 226, 246));
    p.fillRect(image.rect(), g);
    // Soft petals around a few centres.
    const QPointF centres[3] = {{90, 80}, {380, 130}, {220, 290}};
    p.setPen(Qt::NoPen);
    for (const QPointF& c : centres) {
        for (int petal = 0; petal < 8; ++petal) {
            p.save();
            p.translate(c);
            // Adding the centre's x turns each flower differently. Petals repeat every 45 degrees,
            // so x = 90, 380 and 220 give turns of 0, 20 and 40 degrees.
            p.rotate(petal * 45.0 + c.x());
            p.setBrush(QColor(120, 150, 220, 28));
            // The ellipse starts at the origin, which translate has put on the flower's centre, so
            // the rotation swings it round that point. Neighbouring petals overlap near the centre
            // and their low alpha adds up to a darker heart there.
            p.drawEllipse(QRectF(0, -18, 70, 36));
            p.restore();
        }
        p.setBrush(QColor(120, 150, 220, 40));
        p.drawEllipse(c, 14, 14);
    }
    return image;
}

QImage BlueStars() {
    QImage image = Canvas(kBackgroundWidth, kBackgroundHeight, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The light comes from the middle of the top edge. The bottom corners are about 433 pixels
    // away, less than the radius of 480, so the end colour is approached but not quite reached.
    QRadialGradient g(QPointF(kBackgroundWidth / 2.0, 0), kBackgroundWidth);
    g.setColorAt(0, QColor(240, 246, 255));
    g.setColorAt(1, QColor(208, 222, 246));
    p.fillRect(image.rect(), g);
    QRandomGenerator random(4711);  // the same stars at every build
    for (int i = 0; i < 60; ++i) {
        const QPointF c(random.bounded(kBackgroundWidth), random.bounded(kBackgroundHeight));
        // Outer radius of 2 to 8 pixels, as bounded(7) gives 0 to 6. Each value comes from the one
        // generator in sequence, so an added or removed call changes all the stars after it.
        const double r = 2 + random.bounded(7);
        QPainterPath star;
        for (int k = 0; k < 10; ++k) {
            // Ten corners at steps of 36 degrees, starting at -90 degrees, which points up because
            // y grows downwards. Even corners are the tips, odd ones the notches at 0.45 of the
            // radius.
            const double a = M_PI / 5 * k - M_PI / 2;
            const double rr = (k % 2) ? r * 0.45 : r;
            const QPointF pt = c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
            k ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 130, 210, 40 + random.bounded(50)));
        p.drawPath(star);
    }
    return image;
}

QImage Sticks() {
    QImage image = Canvas(kBackgroundWidth, kBackgroundHeight, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(250, 244, 236));
    // A fixed seed again, so that the picture does not differ from one run to the next.
    QRandomGenerator random(1234);
    for (int i = 0; i < 70; ++i) {
        const QPointF a(random.bounded(kBackgroundWidth), random.bounded(kBackgroundHeight));
        const double angle = random.bounded(360) * M_PI / 180;
        // Sticks are 20 to 59 pixels long and may run past the edge, where the painter clips them.
        const double len = 20 + random.bounded(40);
        p.setPen(QPen(QColor(220, 150, 90, 40 + random.bounded(40)), 3 + random.bounded(3),
                      Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, a + QPointF(std::cos(angle) * len, std::sin(angle) * len));
    }
    return image;
}

QImage GreenWave() {
    QImage image = Canvas(kBackgroundWidth, kBackgroundHeight, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(238, 250, 240));
    for (int band = 0; band < 7; ++band) {
        QPainterPath wave;
        // Bases run from 30 to 330, so the last band's lower edge, base + 30, falls on the image's
        // bottom at 360. A wave rises 14 above its base, and the next base lies 50 lower, so its
        // crest at base + 36 stays clear of this band's lower edge.
        const double base = 30 + band * 50;
        wave.moveTo(0, base);
        // The step must divide the width: 480 / 8 = 60, so the last point lies exactly on the
        // right edge. The phase moves on by 40 pixels per band, which keeps the crests from lining
        // up.
        for (int x = 0; x <= kBackgroundWidth; x += 8) {
            wave.lineTo(x, base + 14 * std::sin((x + band * 40) / 60.0));
        }
        wave.lineTo(kBackgroundWidth, base + 30);
        wave.lineTo(0, base + 30);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 180, 110, 26));
        p.drawPath(wave);
    }
    return image;
}

// The "new" mark drawn over a 74 x 60 picker icon: a ribbon in the top right corner.
QImage NewMark() {
    QImage image = Canvas(74, 60, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ribbon;
    ribbon.moveTo(38, 0);
    ribbon.lineTo(56, 0);
    ribbon.lineTo(74, 18);
    ribbon.lineTo(74, 36);
    ribbon.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 72, 85));
    p.drawPath(ribbon);
    p.save();
    // The middle of the ribbon, whose centre line runs from (47, 0) to (74, 27). The ribbon is 18
    // / sqrt(2), about 12.7 pixels, across, so the text box of height 12 just fits once turned by
    // 45 degrees.
    p.translate(60, 14);
    p.rotate(45);
    QFont font("DejaVu Sans");
    // A size in pixels keeps the text inside the ribbon whatever the screen resolution Qt assumes.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(-16, -6, 32, 12), Qt::AlignCenter, "NEW");
    p.restore();
    return image;
}

// A camera with a sparkle: the tips dialog's picture.
QImage TipPicture() {
    QImage image = Canvas(120, 120, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient is in the painter's coordinates, not relative to each shape, so the body and
    // the hump above it shade as one piece and no seam shows where they overlap.
    QLinearGradient g(0, 20, 0, 100);
    g.setColorAt(0, QColor(72, 140, 232));
    g.setColorAt(1, QColor(40, 90, 180));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(14, 34, 92, 64), 14, 14);
    p.drawRoundedRect(QRectF(40, 24, 40, 16), 6, 6);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(60, 66), 22, 22);
    p.setBrush(QColor(30, 40, 60));
    p.drawEllipse(QPointF(60, 66), 15, 15);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(54, 60), 4, 4);
    // The sparkle of an idea.
    p.setBrush(QColor(255, 200, 60));
    QPainterPath star;
    const QPointF c(98, 22);
    // Each side is a curve between two tips with the centre as its control point, which pulls the
    // sides inwards and leaves four thin points.
    star.moveTo(c + QPointF(0, -14));
    star.quadTo(c, c + QPointF(14, 0));
    star.quadTo(c, c + QPointF(0, 14));
    star.quadTo(c, c + QPointF(-14, 0));
    star.quadTo(c, c + QPointF(0, -14));
    p.drawPath(star);
    return image;
}

// Two faces, one the mirror image of the other, with a double arrow: the mirror hint's picture.
QImage MirrorPicture() {
    QImage image = Canvas(260, 120, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws one face around x = cx. It leaves the painter without a pen and with the hair's brush,
    // so it sets its pen and brushes anew on every call.
    auto face = [&](double cx, bool mirrored) {
        p.setPen(QPen(QColor(40, 50, 70), 3));
        p.setBrush(QColor(255, 224, 180));
        p.drawEllipse(QPointF(cx, 60), 38, 44);
        p.setBrush(QColor(40, 50, 70));
        p.drawEllipse(QPointF(cx - 13, 50), 4, 5);
        p.drawEllipse(QPointF(cx + 13, 50), 4, 5);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // from 200 to 340 degrees is the lower part of the ellipse, a smile.
        p.drawArc(QRectF(cx - 16, 56, 32, 22), 200 * 16, 140 * 16);
        // A lock of hair on one side shows which way round the picture is.
        const double side = mirrored ? -1 : 1;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 70, 40));
        QPainterPath hair;
        // Multiplying the offsets by side flips only the hair, as the rest of the face is
        // symmetric. At cx = 60 it runs from x = 30 to 94, at cx = 200 from 230 to 166.
        hair.moveTo(cx - 30 * side, 30);
        hair.quadTo(cx, 0, cx + 34 * side, 34);
        hair.quadTo(cx + 10 * side, 22, cx - 30 * side, 30);
        p.drawPath(hair);
    };
    face(60, false);
    face(200, true);
    p.setPen(QPen(QColor(232, 72, 85), 4, Qt::SolidLine, Qt::RoundCap));
    // The shaft ends inside the two arrow heads, so its round caps do not show. The heads are
    // outlined with the same pen and so come out slightly larger than their corner points.
    p.drawLine(QPointF(108, 60), QPointF(152, 60));
    p.setBrush(QColor(232, 72, 85));
    p.drawPolygon(QPolygonF({QPointF(104, 60), QPointF(114, 52), QPointF(114, 68)}));
    p.drawPolygon(QPolygonF({QPointF(156, 60), QPointF(146, 52), QPointF(146, 68)}));
    return image;
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    // Must be set before the application object is made, which loads the platform plugin. With
    // offscreen no display is needed on the build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // NewMark draws text, and Qt's fonts need a QGuiApplication. It also takes its own options out
    // of argc and argv, so the argument count is checked after it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    // The chain stops at the first picture that cannot be written, and those written before it
    // stay in the folder. JPEG has no alpha channel, so the backgrounds are converted to RGB32;
    // the PNG pictures keep their transparency.
    const bool ok =
        Save(BlueRose().convertToFormat(QImage::Format_RGB32), out + "bluerose_light.jpg") &&
        Save(BlueStars().convertToFormat(QImage::Format_RGB32), out + "bluestars_light.jpg") &&
        Save(Sticks().convertToFormat(QImage::Format_RGB32), out + "stiks_light.jpg") &&
        Save(GreenWave().convertToFormat(QImage::Format_RGB32), out + "greenwave_light.jpg") &&
        Save(NewMark(), out + "new.png") && Save(TipPicture(), out + "tip.png") &&
        Save(MirrorPicture(), out + "mirror.png");
    return ok ? 0 : 1;
}
