/*
 * Runs three small template dialogs, each on the stack of its function until exec returns. While
 * exec spins the event loop, the same request can arrive again; for the tips and the mirror hint a
 * CModalGuard on a counter of their own turns that second call away. The tips dialog keeps the
 * current tip and the check box answer in members, which ShowTips reads after the dialog has
 * ended.
 */
#include "zorvik/ui/dialogs/other_dialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <atomic>

#include "common/web_pages.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/dialogs/modal_guard.h"
#include "zorvik/ui/dialogs/picture_control.h"
#include "zorvik/ui/dialogs/template_dialog.h"
#include "zorvik/ui/open_address.h"

namespace zorvik {

namespace {

std::atomic<int> g_tipsInUse{0};
std::atomic<int> g_mirrorHintInUse{0};

class CTipsDialog : public CTemplateDialog {
public:
    CTipsDialog(QWidget* owner, int firstTip, QImage picture)
        : CTemplateDialog(kTipsTemplate, owner), m_current(firstTip) {
        if (QWidget* control = FindControl(*this, kIdPicture)) {
            CPictureControl::Attach(control, std::move(picture));
        }
        m_text = FindControl<QLabel>(*this, kIdTipText);
        if (m_text) {
            QFont font;  // the default face, every other attribute default
            const qreal dpi = screen() ? screen()->logicalDotsPerInchY() : 96.0;
            // Keeps the text the same physical size across screens: 18 pixels at 96 dpi become 27
            // at 144 dpi.
            font.setPixelSize(static_cast<int>(18 * dpi / 96));
            m_text->setFont(font);
        }
        if (auto* box = FindControl<QCheckBox>(*this, kIdTipsShowAtStart)) {
            // setChecked does not emit clicked, so m_answer keeps its initial 1, which matches the
            // ticked box.
            box->setChecked(true);
            connect(box, &QCheckBox::clicked, this,
                    [this](bool ticked) { m_answer = ticked ? 1 : 0; });
        }
        OnClick(kIdTipsNext, [this] { Show((m_current + 1) % 4); });
        // Adding 3 steps back by one without going negative: from tip 0, (0 + 3) % 4 = 3.
        OnClick(kIdTipsPrevious, [this] { Show((m_current + 3) % 4); });
        Show(m_current);
    }
    int Current() const { return m_current; }
    int Answer() const { return m_answer; }

private:
    void Show(int tip) {
        m_current = tip;
        if (m_text) {
            m_text->setText(LoadString(kTipStrings[tip]).left(250));
        }
    }
    QLabel* m_text = nullptr;
    int m_current;
    int m_answer = 1;
};

}  // namespace

void ShowAbout(QWidget* owner) {
    CTemplateDialog dialog(kAboutTemplate, owner);
    dialog.OnClick(kIdAboutProductPage, [&dialog] { OpenAddress(&dialog, ProductPageUrl()); });
    dialog.OnClick(kIdAboutUpdatePage, [&dialog] { OpenAddress(&dialog, UpdatePageUrl()); });
    dialog.exec();
}

int ShowTips(QWidget* owner, int32_t& tipIndex) {
    // A refused call is counted too, and uncounted when the guard goes out of scope at the return.
    CModalGuard guard(g_tipsInUse);
    if (!guard.First()) {
        return 1;
    }
    // The unsigned mask keeps a negative index within the four tips: -1 becomes 0xFFFFFFFF, and &
    // 3 gives 3.
    CTipsDialog dialog(owner, static_cast<int>(static_cast<uint32_t>(tipIndex) & 3),
                       LoadApplicationPicture("art/tip.png"));
    dialog.exec();
    tipIndex = (dialog.Current() + 1) % 4;
    return dialog.Answer();
}

void ShowMirrorHint(QWidget* owner) {
    CModalGuard guard(g_mirrorHintInUse);
    if (!guard.First()) {
        return;
    }
    CTemplateDialog dialog(kMirrorHintTemplate, owner);
    if (QWidget* control = FindControl(dialog, kIdPicture)) {
        CPictureControl::Attach(control, LoadApplicationPicture("art/mirror.png"));
    }
    dialog.exec();
}

}  // namespace zorvik
