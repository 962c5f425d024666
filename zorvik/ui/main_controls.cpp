/*
 * Binds the main dialog's controls to handlers and decides which of them are visible and usable.
 * The constructor looks up what it needs, throwing when a control is missing, connects the signals
 * and records the direct children's geometry. After that, Layout rescales from that record, while
 * ShowPage and EnableTrackingControls set control states from the effects table and their
 * arguments. Clicks travel the other way, through lambdas that skip an empty handler.
 */
#include "zorvik/ui/main_controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <cerrno>

#include "common/exceptions.h"
#include "resources/dialog_template.h"
#include "zorvik/pipeline/effects.h"
#include "zorvik/ui/skin/skin.h"
#include "zorvik/ui/ui_errors.h"
#include "zorvik/ui/up_down.h"

namespace zorvik {

namespace {

// The slot ids must be consecutive: kIdSlotCheck0 up to kIdSlotCheck0 + 5.
constexpr int kSlotCount = 6;

// Every check box: the effects', then the animation slots'.
std::vector<int> CheckBoxIds() {
    std::vector<int> ids;
    for (const EffectDescriptor& effect : Effects())
        ids.push_back(effect.checkBoxId);
    for (int i = 0; i < kSlotCount; ++i)
        ids.push_back(kIdSlotCheck0 + i);
    return ids;
}

template <class Control>
Control& Require(QWidget& dialog, int id) {
    Control* control = FindControl<Control>(dialog, id);
    if (!control)
        throw CGLE(ui_errors::kCreateMainDialogFailed, ENOENT);
    return *control;
}

// A hidden control is also disabled, whatever `enabled` says.
void Present(QWidget& control, bool shown, bool enabled) {
    control.setVisible(shown);
    control.setEnabled(shown && enabled);
}

// Turns presses on a static picture into its click notification.
class CClickNotifier : public QObject {
public:
    CClickNotifier(QObject* parent, std::function<void()> clicked)
        : QObject(parent), m_clicked(std::move(clicked)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The left press counts as the click, without waiting for the release, and is
            // consumed; other buttons pass on to the label.
            m_clicked();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_clicked;
};

}  // namespace

CMainControls::CMainControls(QWidget& dialog, Handlers handlers)
    : m_dialog(dialog),
      m_handlers(std::move(handlers)),
      m_upDown(nullptr),
      m_zoomPicture(&Require<QLabel>(dialog, kIdZoomPicture)),
      m_zoomLabel(&Require<QLabel>(dialog, kIdZoomLabel)) {
    QWidget& placeholder = Require<QWidget>(dialog, kIdZoomUpDown);
    m_upDown = qobject_cast<CUpDown*>(&placeholder);
    if (!m_upDown)
        m_upDown = CUpDown::Replace(placeholder);
    m_upDown->SetRange(0, 2);
    // The lambdas capture this object, but the connections last as long as the dialog, so this
    // object must stay alive while the dialog can still emit.
    QObject::connect(m_upDown, &CUpDown::DeltaPos, &dialog, [this](int position, int delta) {
        if (m_handlers.zoomDeltaPos)
            m_handlers.zoomDeltaPos(position, delta);
    });
    for (int id : CheckBoxIds()) {
        QCheckBox& box = Require<QCheckBox>(dialog, id);
        // clicked() comes from the user's action and not from setChecked(), so SetChecked() does
        // not call the handler back.
        QObject::connect(&box, &QCheckBox::clicked, &dialog, [this, id](bool checked) {
            if (m_handlers.checkBoxClicked)
                m_handlers.checkBoxClicked(id, checked);
        });
    }
    // Taken after the up-down is settled, so the record is built from the final controls. Children
    // added later are not scaled.
    for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_templateGeometry.emplace_back(control, control->geometry());
    m_zoomPicture->installEventFilter(new CClickNotifier(m_zoomPicture, [this] {
        if (m_handlers.zoomPictureClicked)
            m_handlers.zoomPictureClicked();
    }));
}

void CMainControls::Layout(double scaleX, double scaleY) {
    for (const auto& [control, geometry] : m_templateGeometry) {
        // Both corners are rounded, not the size, so neighbours still meet. At scale 1.5, x 3 and
        // width 3 span 5 to 9, and a control at x 6 starts at 9; a rounded width of 5 would
        // overlap it.
        const QPoint topLeft(qRound(geometry.x() * scaleX), qRound(geometry.y() * scaleY));
        const QPoint bottomRight(qRound((geometry.x() + geometry.width()) * scaleX),
                                 qRound((geometry.y() + geometry.height()) * scaleY));
        // QRect's second corner is inclusive, hence the 1 taken off.
        control->setGeometry(QRect(topLeft, bottomRight - QPoint(1, 1)));
    }
}

QCheckBox& CMainControls::CheckBox(int controlId) const {
    // Looked up on each call; an id without a check box throws, also from SetChecked() and
    // IsChecked().
    return Require<QCheckBox>(m_dialog, controlId);
}

void CMainControls::ShowPage(int page, int slotCount, bool faceTracking, bool debugControls) {
    for (int i = 0; i < kSlotCount; ++i)
        Present(CheckBox(kIdSlotCheck0 + i), page == kCmdRedPage && i < slotCount, true);
    // Without face tracking, an effect that needs it is shown but greyed, except on the debug
    // page, where it stays enabled.
    const auto presentEffects = [&](int effectsPage, bool shown) {
        for (const EffectDescriptor& effect : Effects()) {
            if (effect.page == effectsPage)
                Present(CheckBox(effect.checkBoxId), shown,
                        faceTracking || !effect.needsTracking || effectsPage == kDebugControlsPage);
        }
    };
    presentEffects(kCmdGreenPage, page == kCmdGreenPage);
    const bool tracking = page == kCmdBluePage;
    presentEffects(kCmdBluePage, tracking);
    Present(*m_upDown, tracking, faceTracking);
    Present(*m_zoomPicture, tracking, faceTracking);
    Present(*m_zoomLabel, tracking, faceTracking);
    // Depends on the switch alone, not on `page`.
    presentEffects(kDebugControlsPage, debugControls);
}

// Visibility is left alone, so controls of another page stay hidden.
void CMainControls::EnableTrackingControls(bool faceTracking) {
    for (QWidget* control : {static_cast<QWidget*>(m_upDown), static_cast<QWidget*>(m_zoomPicture),
                             static_cast<QWidget*>(m_zoomLabel)})
        control->setEnabled(faceTracking);
    for (const EffectDescriptor& effect : Effects()) {
        if (effect.needsTracking && effect.page != kDebugControlsPage)
            CheckBox(effect.checkBoxId).setEnabled(faceTracking);
    }
}

void CMainControls::SetZoomLevel(int level, const QImage& bitmap) {
    m_zoomPicture->setPixmap(QPixmap::fromImage(bitmap));
    m_upDown->SetPosition(level);
}

void CMainControls::SetChecked(int controlId, bool checked) {
    CheckBox(controlId).setChecked(checked);
}

bool CMainControls::IsChecked(int controlId) const {
    return CheckBox(controlId).isChecked();
}

}  // namespace zorvik
