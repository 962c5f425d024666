// Draws the default skin's pictures. Run at build time: make_skin_art OUTPUT_FOLDER writes every
// picture named in skin.cfg at the reference size and, as NAME@2x.png, at twice that size.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace zorvik {

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 325;

const QColor kPageColors[3] = {QColor(232, 72, 85), QColor(64, 196, 120), QColor(72, 140, 232)};

struct TabGeometry {
    QRectF rect;
};
// Page tabs, close/about/help and animation buttons, in reference pixels.
const QRectF kTabs[3] = {{18, 58, 84, 28}, {108, 58, 84, 28}, {198, 58, 84, 28}};
const QRectF kClose{262, 16, 22, 22};
const QRectF kHelp{236, 16, 22, 22};
const QRectF kAbout{210, 16, 22, 22};
const QPointF kAnimButtons[6] = {{24, 104}, {113, 104}, {202, 104},
                                 {24, 196}, {113, 196}, {202, 196}};

using Painter = std::function<void(QPainter&)>;

void Save(const QString& folder, const QString& name, int w, int h, const Painter& paint) {
    for (int factor : {1, 2}) {
        QImage image(w * factor, h * factor, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(factor, factor);
        paint(p);
        p.end();
        const QString file = folder + "/" + name + (factor == 2 ? "@2x.png" : ".png");
        if (!image.save(file)) {
            std::fprintf(stderr, "make_skin_art: cannot write %s\n", qPrintable(file));
            std::exit(1);
        }
    }
}

// The page tab's glyph: a film frame, a sparkle, a face.
void DrawTabGlyph(QPainter& p, int page, const QPointF& c, const QColor& color) {
    p.save();
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (page == 0) {
        p.drawRoundedRect(QRectF(c.x() - 7, c.y() - 5, 14, 10), 2, 2);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({c + QPointF(-2, -3), c + QPointF(-2, 3), c + QPointF(3, 0)}));
    } else if (page == 1) {
        QPainterPath star;
        star.moveTo(c + QPointF(0, -7));
        star.quadTo(c, c + QPointF(7, 0));
        star.quadTo(c, c + QPointF(0, 7));
        star.quadTo(c, c + QPointF(-7, 0));
        star.quadTo(c, c + QPointF(0, -7));
        p.setBrush(color);
        p.drawPath(star);
    } else {
        p.drawEllipse(c, 6.5, 6.5);
        p.setBrush(color);
        p.drawEllipse(c + QPointF(-2.3, -1.5), 1.0, 1.0);
        p.drawEllipse(c + QPointF(2.3, -1.5), 1.0, 1.0);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - 3.5, c.y() - 2, 7, 6), 200 * 16, 140 * 16);
    }
    p.restore();
}

const char* kTabLabels[3] = {"Animate", "Effects", "Face"};

// One tab in one of its looks: 0 resting (part of the background), 1 highlighted, 2 pressed,
// 3 the selected page.
// The skin's body colour at reference height y (the vertical gradient of the background), for
// the opaque underlay of a button picture: the skin's hit test takes only fully opaque pixels,
// so every button's body is opaque and looks as it would over the background.
QColor BodyColourAt(double y, double panelShade = 0) {
    const double t = std::clamp((y - 10) / (kHeight - 22), 0.0, 1.0);
    const auto mix = [&](int a, int b) { return int((a + (b - a) * t) * (1 - panelShade)); };
    return QColor(mix(40, 20), mix(46, 23), mix(60, 31));
}

void FillUnderlay(QPainter& p, const QColor& colour, const std::function<void()>& shape) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    shape();
    p.restore();
}

void DrawTab(QPainter& p, int page, const QRectF& r, int look) {
    const QColor accent = kPageColors[page];
    QColor fill(255, 255, 255, 18), text(200, 206, 220), border(255, 255, 255, 28);
    if (look == 1) {
        fill = QColor(255, 255, 255, 46);
        text = Qt::white;
        border = accent.lighter(120);
    } else if (look == 2) {
        fill = accent.darker(160);
        text = Qt::white;
        border = accent;
    } else if (look == 3) {
        fill = accent;
        text = Qt::white;
        border = accent.lighter(130);
    }
    const QRectF shape = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (look == 1 || look == 2) {
        FillUnderlay(p, BodyColourAt(kTabs[page].center().y()),
                     [&] { p.drawRoundedRect(shape, r.height() / 2, r.height() / 2); });
    }
    p.save();
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(shape, r.height() / 2, r.height() / 2);
    DrawTabGlyph(p, page, QPointF(r.left() + 16, r.center().y()), look ? Qt::white : accent);
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(text);
    p.drawText(r.adjusted(27, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, kTabLabels[page]);
    p.restore();
}

// A small round button: 0 resting, 1 highlighted, 2 pressed. kind: 0 close, 1 help, 2 about.
void DrawRoundButton(QPainter& p, const QRectF& r, int kind, int look) {
    QColor fill(255, 255, 255, look == 0 ? 16 : (look == 1 ? 52 : 90));
    if (kind == 0 && look) {
        fill = look == 1 ? QColor(232, 72, 85) : QColor(170, 40, 52);
    }
    if (look) {
        FillUnderlay(p, BodyColourAt(kClose.center().y()),
                     [&] { p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5)); });
    }
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    const QPointF c = r.center();
    p.setPen(QPen(look ? Qt::white : QColor(200, 206, 220), 1.8, Qt::SolidLine, Qt::RoundCap));
    if (kind == 0) {
        p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        p.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
    } else {
        QFont font("DejaVu Sans");
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, kind == 1 ? "?" : "i");
    }
    p.restore();
}

// The frame of an animation slot: 0 idle (empty slot), 1 highlighted, 2 pressed.
void DrawAnimFrame(QPainter& p, int look) {
    const QRectF r(1, 1, 72, 58);
    // Between the two rows of slots, inside the shaded content panel.
    FillUnderlay(p, BodyColourAt((kAnimButtons[0].y() + kAnimButtons[3].y()) / 2 + 30, 50 / 255.0),
                 [&] { p.drawRoundedRect(r, 10, 10); });
    p.save();
    if (look == 0) {
        p.setPen(QPen(QColor(255, 255, 255, 60), 1.2, Qt::DashLine));
        p.setBrush(QColor(255, 255, 255, 14));
        p.drawRoundedRect(r, 10, 10);
        p.setPen(QPen(QColor(255, 255, 255, 90), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(37, 22), QPointF(37, 38));
        p.drawLine(QPointF(29, 30), QPointF(45, 30));
    } else {
        const QColor accent = kPageColors[0];
        p.setPen(QPen(look == 1 ? accent.lighter(120) : accent, 2));
        p.setBrush(look == 1 ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 60));
        p.drawRoundedRect(r, 10, 10);
    }
    p.restore();
}

void DrawBackground(QPainter& p, int page) {
    const QColor accent = kPageColors[page];
    // Soft shadow: rings of falling alpha around the body.
    for (int i = 10; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 4 + (10 - i) * 2));
        p.drawRoundedRect(QRectF(10 - i, 12 - i, kWidth - 20 + 2 * i, kHeight - 22 + 2 * i), 22 + i,
                          22 + i);
    }
    const QRectF body(10, 10, kWidth - 20, kHeight - 22);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(40, 46, 60));
    g.setColorAt(1, QColor(20, 23, 31));
    p.setPen(QPen(QColor(255, 255, 255, 36), 1));
    p.setBrush(g);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    // A glow of the page's colour under the header.
    QRadialGradient glow(QPointF(70, 20), 160);
    QColor a = accent;
    a.setAlpha(70);
    glow.setColorAt(0, a);
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), 21, 21);
    // Logo: a lens and the name.
    p.setPen(QPen(QColor(255, 255, 255, 230), 2));
    p.setBrush(QColor(255, 255, 255, 30));
    p.drawEllipse(QPointF(34, 27), 10, 10);
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(34, 27), 4.5, 4.5);
    QFont font("DejaVu Sans");
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(50, 14, 150, 26), Qt::AlignVCenter | Qt::AlignLeft, "Zorvik");
    // Resting tabs (the selected one filled) and resting round buttons.
    for (int t = 0; t < 3; ++t) {
        DrawTab(p, t, kTabs[t], t == page ? 3 : 0);
    }
    DrawRoundButton(p, kClose, 0, 0);
    DrawRoundButton(p, kHelp, 1, 0);
    DrawRoundButton(p, kAbout, 2, 0);
    // The content panel, down to 10 pixels above the body's edge: room below the second row of
    // animation slots for the debug switches.
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(QRectF(18, 96, kWidth - 36, kHeight - 118), 14, 14);
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skin_art OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const char* pages[3] = {"skin_red", "skin_green", "skin_blue"};
    for (int page = 0; page < 3; ++page) {
        Save(out, pages[page], kWidth, kHeight, [&](QPainter& p) { DrawBackground(p, page); });
    }
    const char* tabNames[3] = {"button_red", "button_green", "button_blue"};
    for (int t = 0; t < 3; ++t) {
        const QRectF r = kTabs[t];
        for (int look : {1, 2}) {
            Save(out, QString(tabNames[t]) + (look == 2 ? "_p" : ""), int(r.width()),
                 int(r.height()),
                 [&](QPainter& p) { DrawTab(p, t, QRectF(QPointF(0, 0), r.size()), look); });
        }
    }
    struct Round {
        const char* name;
        QRectF rect;
        int kind;
    };
    for (const Round& b : {Round{"button_x", kClose, 0}, Round{"button_help", kHelp, 1},
                           Round{"button_about", kAbout, 2}}) {
        for (int look : {1, 2}) {
            Save(out, QString(b.name) + (look == 2 ? "_p" : ""), int(b.rect.width()),
                 int(b.rect.height()), [&](QPainter& p) {
                     DrawRoundButton(p, QRectF(QPointF(0, 0), b.rect.size()), b.kind, look);
                 });
        }
    }
    const char* suffix[3] = {"_i", "_h", "_p"};
    for (int look = 0; look < 3; ++look) {
        Save(out, QString("button_anim") + suffix[look], 74, 60,
             [&](QPainter& p) { DrawAnimFrame(p, look); });
    }
    return 0;
}
