// The controls of the main dialog by page: the check boxes of the effects on the page their row
// names (zorvik/pipeline/effects.h: the picture effects on the green page, the face tracking and
// the noise filter on the blue one with the zoom, the debug switches on any page), and the slot
// check boxes (red page). Finds each control by its id, shows and enables the controls of the
// current page, and turns every click into a call of its handler.
#pragma once

#include <QImage>
#include <QRect>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "resources/resource_ids.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QWidget;

namespace zorvik {

class CUpDown;

class CMainControls {
public:
    struct Handlers {
        std::function<void(int controlId, bool checked)> checkBoxClicked;  // BN_CLICKED
        std::function<void()> zoomPictureClicked;                          // STN_CLICKED
        std::function<void(int position, int delta)> zoomDeltaPos;         // UDN_DELTAPOS
    };

    // Finds the controls in the dialog (an up-down placeholder becomes the up-down control).
    // Throws CGLE "ERROR CreateMainDialog()  Failed _CreateDialog()" when one is missing.
    CMainControls(QWidget& dialog, Handlers handlers);

    // Places every control of the dialog at its template position times the scale.
    void Layout(double scaleX, double scaleY);
    // Shows and enables the controls of `page` (1030, 1031, 1032), hides and disables the rest.
    void ShowPage(int page, int slotCount, bool faceTracking, bool debugControls);
    // 1014, 65535, 1016 and the check boxes of the effects that need tracking (1010) follow the
    // face tracking.
    void EnableTrackingControls(bool faceTracking);
    void SetZoomLevel(int level, const QImage& bitmap);
    void SetChecked(int controlId, bool checked);
    bool IsChecked(int controlId) const;

    QCheckBox& CheckBox(int controlId) const;
    CUpDown& ZoomUpDown() const { return *m_upDown; }
    QLabel& ZoomPicture() const { return *m_zoomPicture; }

private:
    QWidget& m_dialog;
    Handlers m_handlers;
    std::vector<std::pair<QWidget*, QRect>> m_templateGeometry;
    CUpDown* m_upDown;
    QLabel* m_zoomPicture;
    QLabel* m_zoomLabel;
};

}  // namespace zorvik
