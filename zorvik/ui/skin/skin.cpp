/*
 * Places, draws and drives the buttons over a page background. The configuration has to be read
 * before Create, because reading sets the file paths and offsets that Create loads and scales.
 * From then on window events go through HandleMessage, which tracks the button under the pointer
 * and the button being pressed, changes their states and asks the window to repaint their
 * rectangles; DrawButtons then picks the picture from the state. While a button is pressed, the
 * hot pointer is either that button or null. A click is reported through the command sink on
 * release.
 */
#include "zorvik/ui/skin/skin.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

#include "common/app_paths.h"
#include "common/exceptions.h"
#include "common/file_read.h"
#include "common/text_convert.h"
#include "zorvik/ui/ui_errors.h"

namespace zorvik {

namespace {

constexpr int kElementCount = 12;

// The names follow the order idle, highlighted, pressed of the state numbers: for button_x the
// last two are button_x and button_x_p. Plain buttons share one idle name; where the configuration
// lacks that entry, nothing is drawn for an idle button and the background shows.
std::unique_ptr<CSkinElement> MakePlainButton(int commandId, int tooltipId,
                                              const std::string& name) {
    return std::make_unique<CSkinElement>(
        commandId, tooltipId,
        std::array<std::string, 3>{"button_not_available", name, name + "_p"});
}

// Index 2 gives button_anim_2_i, button_anim_2_h and button_anim_2_p. Without a tooltip id these
// buttons are passed over by the tooltip search.
std::unique_ptr<CSkinElement> MakeAnimButton(int index) {
    const std::string base = "button_anim_" + std::to_string(index);
    return std::make_unique<CSkinElement>(
        kCmdAnimButton0 + index, std::nullopt,
        std::array<std::string, 3>{base + "_i", base + "_h", base + "_p"});
}

bool IsAnimButton(const CSkinElement& e) {
    return e.CommandId() >= kCmdAnimButton0 && e.CommandId() < kCmdAnimButton0 + 6;
}

}  // namespace

// The positions matter: backgrounds are indexed by command id minus kCmdRedPage, and the six
// animation buttons have to stay at 6 to 11, where other methods find them by arithmetic.
CSkin::CSkin() {
    m_backgrounds[0].name = "skin_red";
    m_backgrounds[1].name = "skin_green";
    m_backgrounds[2].name = "skin_blue";
    m_elements[0] = MakePlainButton(kCmdClose, kCloseButtonTooltip, "button_x");
    m_elements[1] = MakePlainButton(kCmdRedPage, kRedPageTooltip, "button_red");
    m_elements[2] = MakePlainButton(kCmdGreenPage, kGreenPageTooltip, "button_green");
    m_elements[3] = MakePlainButton(kCmdBluePage, kBluePageTooltip, "button_blue");
    m_elements[4] = MakePlainButton(kCmdAbout, kAboutButtonTooltip, "button_about");
    m_elements[5] = MakePlainButton(kCmdHelp, kHelpButtonTooltip, "button_help");
    for (int i = 0; i < 6; ++i) {
        m_elements[6 + i] = MakeAnimButton(i);
    }
}

CSkin::~CSkin() = default;

void CSkin::ReadConfigurationFile(const std::string& fileName) {
    const std::optional<std::u16string> folder = CalcApplicationPath(u"skins");
    if (!folder) {
        throw CWin32(ui_errors::kSkinsFolderFailed);
    }
    ReadConfigurationFileIn(WideToUtf8(*folder), fileName);
}

void CSkin::ReadConfigurationFileIn(const std::string& folder, const std::string& fileName) {
    const std::string text = ReadFileToStringW(Utf8ToWide(folder + "/" + fileName));
    const std::string pictureFolder = folder + "/";
    for (SkinImage& background : m_backgrounds) {
        background.Bind(text, pictureFolder);
    }
    for (auto& element : m_elements) {
        element->Load(pictureFolder, text);
    }
}

// Loading multiplies the offsets in place, so a second call needs the configuration read again
// first.
void CSkin::Create(const StringLoader& strings, QWidget* parent, double scaleX, double scaleY) {
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    for (SkinImage& background : m_backgrounds) {
        background.Load(scaleX, scaleY);
    }
    for (auto& element : m_elements) {
        std::optional<QString> tooltip;
        if (element->TooltipId() && strings) {
            tooltip = strings(*element->TooltipId()).left(249);
        }
        element->Create(parent, scaleX, scaleY, tooltip);
    }
    // The red page sets the size of the whole skin; the other pages are drawn and cut to it.
    m_width = m_backgrounds[0].width;
    m_height = m_backgrounds[0].height;
    UpdateAnimButtonVisibility();
}

void CSkin::SetBackground(int commandId) {
    // Other ids leave the page as it is, which keeps the index in CurrentBackground within 0 to 2.
    if (commandId >= kCmdRedPage && commandId <= kCmdBluePage) {
        m_background = commandId;
    }
    UpdateAnimButtonVisibility();
}

void CSkin::SetAnimButtonCount(int count) {
    m_animButtonCount = count;
    UpdateAnimButtonVisibility();
}

// With a count of 3 on the red page, elements 6 to 8 show and 9 to 11 hide; on the other pages all
// six hide. Hidden elements are neither drawn nor hit. A repaint is left to the caller.
void CSkin::UpdateAnimButtonVisibility() {
    for (int i = 0; i < 6; ++i) {
        m_elements[6 + i]->SetVisible(m_background == kCmdRedPage && i < m_animButtonCount);
    }
}

int CSkin::GetWidth() const {
    return CeilNonNegative(m_width);
}
int CSkin::GetHeight() const {
    return CeilNonNegative(m_height);
}

const SkinImage& CSkin::CurrentBackground() const {
    return m_backgrounds[m_background - kCmdRedPage];
}

QImage CSkin::BackgroundImage() const {
    QImage image(GetWidth(), GetHeight(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const SkinImage& background = CurrentBackground();
    if (background.found && !background.bitmap.isNull() && !image.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(background.x, background.y, background.width, background.height),
                          background.bitmap);
    }
    return image;
}

QRegion CSkin::CreateRegion() const {
    // Region pixel (x, y) is bitmap pixel (x, y): the background's offset is not added.
    return OpaqueRegion(CurrentBackground().bitmap, QSize(GetWidth(), GetHeight()));
}

QBrush CSkin::CreateBackgroundBrush() const {
    return QBrush(BackgroundImage());
}

void CSkin::DrawButtons(QPainter& painter) const {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const auto& element : m_elements) {
        if (!element->Visible()) {
            continue;
        }
        if (IsAnimButton(*element) && m_background != kCmdRedPage) {
            continue;
        }
        // The background draws the tab of its own page selected; the highlighted picture, made
        // for the tabs of the other pages, would show the current page as not selected while
        // the mouse is over it. A press still shows.
        if (element->CommandId() == m_background && element->State() == kStateHighlighted) {
            continue;
        }
        const SkinImage& image = element->Image(element->State());
        if (!image.found || image.bitmap.isNull()) {
            continue;
        }
        // Every state is drawn into the element's rectangle, which comes from the highlighted
        // picture, so the button does not jump when its state changes.
        painter.drawImage(QRectF(element->X(), element->Y(), element->Width(), element->Height()),
                          image.bitmap);
    }
}

// Where buttons overlap, the lower index wins. The returned element stays owned by the skin.
CSkinElement* CSkin::HitTest(int x, int y) const {
    for (const auto& element : m_elements) {
        if (element->HitTest(x, y)) {
            return element.get();
        }
    }
    return nullptr;
}

// Leaves the rectangle unchanged for other ids, so the caller has to give it a starting value.
void CSkin::GetAnimButtonRect(int commandId, QRect& rect) const {
    if (commandId >= kCmdAnimButton0 && commandId < kCmdAnimButton0 + 6) {
        rect = m_elements[6 + commandId - kCmdAnimButton0]->InvalidationRect();
    }
}

void CSkin::Invalidate(QWidget* window, const CSkinElement& element) const {
    if (window) {
        window->update(element.InvalidationRect());
    }
}

// Pressing A and dragging off shows A highlighted and clears the hot pointer; B under the pointer
// is not lit while A is held, and coming back shows A pressed again. The result is false because a
// move is not claimed as handled.
bool CSkin::OnMouseMove(QWidget* window, int x, int y) {
    CSkinElement* hit = HitTest(x, y);
    if (m_hot && m_hot != hit) {
        m_hot->SetState(m_hot == m_pressed ? kStateHighlighted : kStateIdle);
        Invalidate(window, *m_hot);
        m_hot = nullptr;
    }
    if (!m_hot && hit && (!m_pressed || hit == m_pressed)) {
        m_hot = hit;
        m_hot->SetState(m_hot == m_pressed ? kStatePressed : kStateHighlighted);
        Invalidate(window, *m_hot);
    }
    if (window) {
        if (m_hot) {
            window->setCursor(Qt::PointingHandCursor);
        } else {
            window->unsetCursor();
        }
    }
    return false;
}

bool CSkin::HandleMessage(QWidget* window, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            return OnMouseMove(window, p.x(), p.y());
        }
        case QEvent::Enter: {
            // The pointer can come in without moving inside (the window appeared under it).
            const QPoint p = static_cast<QEnterEvent*>(event)->position().toPoint();
            return OnMouseMove(window, p.x(), p.y());
        }
        // Hit rectangles start at 0 or above, so the point (-1, -1) lies in none of them.
        case QEvent::Leave:
            // The pointer left the window: nothing is under it any more.
            return OnMouseMove(window, -1, -1);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            // The window system need not report a move before a press: what is under the
            // pointer is what the press is on.
            if (!m_pressed) {
                const QPoint p = mouse->position().toPoint();
                OnMouseMove(window, p.x(), p.y());
            }
            // A double click acts as a second press.
            if (!m_hot) {
                return false;
            }
            m_hot->SetState(kStatePressed);
            Invalidate(window, *m_hot);
            m_pressed = m_hot;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
                return false;
            }
            if (m_hot && m_hot == m_pressed) {
                CSkinElement* clicked = m_pressed;
                // The press is ended before the command runs, because no member may be touched
                // after it.
                m_pressed = nullptr;
                clicked->SetState(kStateHighlighted);
                Invalidate(window, *clicked);
                // The command may release this skin (a close hides the window): nothing of
                // it is used after the call.
                if (const CommandSink command = m_command) {
                    // The call goes through a local copy, as the member function object would be
                    // destroyed together with the skin.
                    command(clicked->CommandId());
                }
                return true;
            }
            // Released away from the button: the press is cancelled without a command. The hot
            // pointer is null here, so idle is the right state.
            if (m_pressed) {
                m_pressed->SetState(kStateIdle);
                Invalidate(window, *m_pressed);
                m_pressed = nullptr;
                return true;
            }
            return false;
        }
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            // Tooltips go by the whole rectangle, so they also appear over transparent pixels
            // where a click would miss.
            for (const auto& element : m_elements) {
                if (element->Tooltip() && element->ToolRect().contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), *element->Tooltip(), window,
                                       element->ToolRect());
                    return true;
                }
            }
            QToolTip::hideText();
            return false;
        }
        default:
            break;
    }
    return false;
}

bool CSkin::SetAnimImage(int state, int buttonId, const std::string& path) {
    if (buttonId < kCmdAnimButton0 || buttonId >= kCmdAnimButton0 + 6) {
        return false;
    }
    // The element ignores a state outside 0 to 2, so true only says that the button id was valid.
    // No repaint is requested.
    m_elements[6 + buttonId - kCmdAnimButton0]->SetStateImage(state, path);
    return true;
}

}  // namespace zorvik
