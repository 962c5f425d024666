/*
 * Joins the main dialog, its controls, the tray icon, the skin, the animation slots and the
 * settings record into one running interface. Initialise reads the settings, builds the tray icon
 * and the controls, and then registers this object as the dialog's handler. From then on commands,
 * messages and window events pass through Guarded, which stores a failure and ends the event loop.
 * The skin lives only while the window is shown: OnShow builds it, and ReleaseSkin stores the slot
 * assignments and drops it. CleanUp relies on that order, as it releases the skin before it writes
 * the settings.
 */
#include "zorvik/ui/user_interface.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <cstdio>
#include <exception>
#include <utility>

#include "common/startup_shortcut.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/effects.h"
#include "zorvik/ui/dialog_units.h"
#include "zorvik/ui/dialogs/animation_picker.h"
#include "zorvik/ui/display.h"
#include "zorvik/ui/scripts/script_entry.h"
#include "zorvik/ui/zoom_levels.h"

namespace zorvik {

namespace {

// The pipeline's switch behind each check box that is one.
void PassToPipeline(int controlId, bool on) {
    if (const EffectDescriptor* effect = FindEffectByCheckBox(controlId))
        effect->setSwitch(on);
}

// The setting of an effect, or null for one that settings.txt does not keep.
bool* SettingOf(SettingsRecord& settings, const EffectDescriptor& effect) {
    if (effect.settingsKey.empty())
        return nullptr;
    // The key yields a pointer to a member, which is applied to the record passed in; the same
    // lookup thus serves m_settings and the copy made in CommitSettings.
    bool SettingsRecord::*flag = SettingsFlagOfKey(effect.settingsKey);
    return flag ? &(settings.*flag) : nullptr;
}

// The setting behind each effect check box, or null.
bool* SettingOf(SettingsRecord& settings, int controlId) {
    const EffectDescriptor* effect = FindEffectByCheckBox(controlId);
    return effect ? SettingOf(settings, *effect) : nullptr;
}

// The effects that settings.txt does not keep on are written as off.
void ForgetUnrememberedEffects(SettingsRecord& settings) {
    for (const EffectDescriptor& effect : Effects()) {
        if (bool* setting = SettingOf(settings, effect); setting && !effect.remembered)
            *setting = false;
    }
}

// Names the animation to start once the program runs (the run command's headless animation).
constexpr char kRunAnimationVariable[] = "ZORVIK_RUN_ANIMATION";

}  // namespace

// An empty function for the tray or the driver state is replaced by the real one, so both can be
// called later without a check. The slots get their ways to start a script, read the list and let
// the user pick as functions too.
CUserInterface::CUserInterface(CMainWindow& window, Environment environment)
    : m_window(window),
      m_dialog(window.Dialog()),
      m_ticks(std::move(environment.ticks)),
      m_trayAvailable(environment.trayAvailable ? std::move(environment.trayAvailable)
                                                : std::function<bool()>(&CTrayIcon::Available)),
      m_driverState(environment.driverState ? std::move(environment.driverState)
                                            : std::function<DriverState()>(&GetDriverState)),
      m_slots(&StartScriptAsync, &ReadScriptsTree,
              [](QWidget& owner, std::vector<ScriptEntry>& list) {
                  return PickAnimation(&owner, list);
              }) {}

CUserInterface::~CUserInterface() {
    // The dialog belongs to the window passed in and may outlive this object, so it must not keep
    // a pointer to it.
    m_dialog.SetHandler(nullptr);
}

void CUserInterface::Initialise() {
    m_slots.MarkInactive();
    m_startWithSession = IsStartupShortcutPresent();
    ReadSettings(m_settings);
    // Set only after the read has succeeded; until then CleanUp and CommitSettings write nothing,
    // so an early failure does not replace the user's settings with defaults.
    m_settingsRead = true;
    // The level is used as a table index from SetControlsFromSettings on, so it is brought into
    // range first.
    m_settings.zoom_level = NormalisedZoomLevel(m_settings.zoom_level);
    // OnCameraEvent reads this shared copy, as it may run on another thread and does not touch the
    // settings record.
    m_dialog.SetAutoPopupShared(m_settings.auto_popup);

    m_tray = std::make_unique<CTrayIcon>(m_dialog, m_settings, m_ticks, m_trayAvailable);
    m_tray->Create();
    // Without its icon the program is reached through the window, as on a desktop without a
    // notification area (closing then minimises it).
    QObject::connect(m_tray.get(), &CTrayIcon::NotificationAreaGone, &m_dialog,
                     [this] { ShowMain(); });

    m_controls = std::make_unique<CMainControls>(
        m_dialog, CMainControls::Handlers{[this](int id, bool checked) { OnCheckBox(id, checked); },
                                          [this] { SetZoom(NextZoomLevel(m_settings.zoom_level)); },
                                          [this](int position, int delta) {
                                              SetZoom(SteppedZoomLevel(position, delta));
                                          }});
    SetControlsFromSettings();
    // Registered only now, because the handler's methods use the tray icon and the controls
    // without checking for them. The camera events enabled next post messages that need this
    // handler.
    m_dialog.SetHandler(this);
    EnableCameraEvents(true);
    m_driverWatch.setInterval(kDriverWatchMs);
    QObject::connect(&m_driverWatch, &QTimer::timeout, &m_dialog, [this] { UpdateDriverNotice(); });
    m_driverWatch.start();
    UpdateDriverNotice();

    // Without a notification area the window is the only way to reach the program. No event
    // loop runs yet that a failure could end: it leaves through here.
    m_starting = true;
    if (!TrayAvailable())
        ShowMain();
    m_starting = false;
    // Showing the window runs OnShow inside Guarded, which stores an exception instead of passing
    // it on. It is thrown again here for the caller, and the exchange empties m_failure so that it
    // counts once.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    if (qEnvironmentVariableIsSet(kRunAnimationVariable)) {
        const std::string name = qEnvironmentVariable(kRunAnimationVariable).toStdString();
        // The zero timer delays the start until the event loop runs. Guarded is needed because no
        // exception may leave a function that Qt calls.
        QTimer::singleShot(0, &m_dialog, [this, name] {
            Guarded([&] {
                StartAnimationNamed(name);
                return true;
            });
        });
    }
}

void CUserInterface::StartAnimationNamed(const std::string& folderName) {
    // The slots are assigned when the window shows.
    ShowMain();
    // The skin is handed over as a function, so it is looked up at the moment of the call. An
    // unknown name only prints a line, and the program keeps running.
    if (!m_slots.StartByFolderName(
            m_dialog, [this] { return m_dialog.Skin(); }, folderName))
        std::fprintf(stderr, "zorvik: %s: no animation has the folder name \"%s\"\n",
                     kRunAnimationVariable, folderName.c_str());
}

void CUserInterface::SetControlsFromSettings() {
    for (int i = 0; i < 6; ++i)
        m_controls->SetChecked(kIdSlotCheck0 + i, false);
    // Loaded before SetZoom below, which takes its bitmap from this array.
    for (int i = 0; i < kZoomLevelCount; ++i)
        m_zoomBitmaps[i] = LoadBitmap(kZoomLevels[i].bitmapId);
    SetZoom(m_settings.zoom_level);
    m_controls->EnableTrackingControls(m_settings.face_tracking);
    // Check box and pipeline switch are set together, so the page shows what the pipeline does
    // from the start.
    for (const EffectDescriptor& effect : Effects()) {
        if (const bool* setting = SettingOf(m_settings, effect)) {
            m_controls->SetChecked(effect.checkBoxId, *setting);
            effect.setSwitch(*setting);
        }
    }
    m_tray->SetCommandChecked(kCmdAutoPopup, m_settings.auto_popup);
    m_tray->SetCommandChecked(kCmdStartWithSession, m_startWithSession);
    // The switches that settings.txt does not keep (the debug ones) start off.
    for (const EffectDescriptor& effect : Effects()) {
        if (!SettingOf(m_settings, effect)) {
            m_controls->SetChecked(effect.checkBoxId, false);
            effect.setSwitch(false);
        }
    }
    m_controls->ShowPage(m_page, m_slots.SlotCount(), m_settings.face_tracking,
                         m_settings.debug_controls);
}

// Runs once at start-up and then at each tick of the driver watch. When the driver appears, the
// empty note clears the tooltip line and the label is hidden.
void CUserInterface::UpdateDriverNotice() {
    const bool absent = m_driverState() == DriverState::Absent;
    const QString note = absent ? LoadString(kNoDriverNotice) : QString();
    if (m_tray)
        m_tray->SetToolTipNote(note);
    if (auto* notice = FindControl<QLabel>(m_dialog, kDriverNoticeControl)) {
        notice->setText(note);
        notice->setVisible(absent);
    }
}

// The handler goes first, so that nothing done here comes back as an event. ReleaseSkin then
// copies the slot assignments into the record, which must happen before WriteSettings.
void CUserInterface::CleanUp() {
    m_driverWatch.stop();
    m_dialog.SetHandler(nullptr);
    ReleaseSkin();
    if (m_settingsRead) {
        ForgetUnrememberedEffects(m_settings);
        WriteSettings(m_settings);
    }
    if (m_tray)
        m_tray->Remove();
    m_zoomBitmaps = {};
}

void CUserInterface::CommitSettings() {
    if (!m_settingsRead)
        return;
    // Works on a copy, because the program goes on: switching the unremembered effects off in
    // m_settings would make it differ from the check boxes the user still sees.
    SettingsRecord record = m_settings;
    ForgetUnrememberedEffects(record);
    // While a skin exists, the current assignments are only in the slots. Without one, ReleaseSkin
    // has already put them into m_settings.
    if (m_dialog.Skin())
        m_slots.SaveAtHide(record.scripts);
    WriteSettings(record);
}

// Returns what `handle` returns, or true after a failure. Only the first failure is kept, since
// later ones may just follow from it.
bool CUserInterface::Guarded(const std::function<bool()>& handle) {
    try {
        return handle();
    } catch (const std::exception&) {
        // As for a failed start: the program ends through its normal shut-down and then says why.
        if (!m_failure)
            m_failure = std::current_exception();
        EndLoop();
        return true;
    }
}

void CUserInterface::OnCommand(int commandId) {
    Guarded([&] {
        RunCommand(commandId);
        return true;
    });
}

void CUserInterface::OnMessage(MainDialogMessage& message) {
    Guarded([&] {
        RunMessage(message);
        return true;
    });
}

bool CUserInterface::HandleDialogEvent(QEvent& event) {
    return Guarded([&] {
        switch (event.type()) {
            case QEvent::Close:
                OnClose(static_cast<QCloseEvent&>(event));
                return true;
            case QEvent::Show:
                // A spontaneous show comes from the window system, for instance on restoring a
                // minimised window. The skin is still there then, so it is neither rebuilt nor, in
                // the hide case below, released.
                if (!event.spontaneous())
                    OnShow();
                return false;
            case QEvent::Hide:
                if (!event.spontaneous())
                    OnHide();
                return false;
            case QEvent::ContextMenu:
                // Without a notification area the tray's menu opens on the window.
                if (TrayAvailable())
                    return false;
                m_tray->ShowMenu(QCursor::pos());
                return true;
            default:
                return false;
        }
    });
}

void CUserInterface::OnCheckBox(int controlId, bool checked) {
    // Six consecutive ids belong to the slots, so kIdSlotCheck0 + 2 is slot 2. They have no flag
    // in the settings and no pipeline switch here, hence the early return.
    if (controlId >= kIdSlotCheck0 && controlId < kIdSlotCheck0 + 6)
        return m_slots.OnSlotCheckBox(controlId - kIdSlotCheck0, checked);
    // An effect that settings.txt does not keep has no setting, but its switch is still passed on
    // below.
    if (bool* setting = SettingOf(m_settings, controlId))
        *setting = checked;
    PassToPipeline(controlId, checked);
    if (controlId == Effect(EffectId::kFaceTracking).checkBoxId)
        m_controls->EnableTrackingControls(checked);
}

// `level` indexes both tables unchecked, so it must come from NormalisedZoomLevel, NextZoomLevel
// or SteppedZoomLevel. The record keeps this index, while the pipeline gets the table's zoomValue.
void CUserInterface::SetZoom(int level) {
    m_settings.zoom_level = level;
    m_controls->SetZoomLevel(level, m_zoomBitmaps[level]);
    SetZoomLevel(kZoomLevels[level].zoomValue);
}

void CUserInterface::SetPage(int page) {
    m_page = page;
    m_controls->ShowPage(page, m_slots.SlotCount(), m_settings.face_tracking,
                         m_settings.debug_controls);
    // Without a skin the page number is only remembered; OnShow uses it for the next skin's
    // background.
    if (CSkin* skin = m_dialog.Skin()) {
        skin->SetBackground(page);
        ShowSkinPicture();
        m_dialog.update();
    }
}

void CUserInterface::ShowMain() {
    // Only the minimised flag is cleared, so a maximised window stays so. Both windows need it, as
    // OnClose can minimise them together. Showing a hidden dialog then leads to OnShow through its
    // show event.
    m_dialog.setWindowState(m_dialog.windowState() & ~Qt::WindowMinimized);
    m_window.SkinWindow().setWindowState(m_window.SkinWindow().windowState() &
                                         ~Qt::WindowMinimized);
    m_dialog.show();
    RaiseWindow(m_dialog);
    m_dialog.activateWindow();
}

// Needs a skin. The picture goes to the separate skin window, and the dialog above it is cut to
// the same outline.
void CUserInterface::ShowSkinPicture() {
    CSkin& skin = *m_dialog.Skin();
    m_window.SkinWindow().UpdateLayered(skin.BackgroundImage());
    ShapeWindow(m_dialog, skin.CreateRegion());
}

void CUserInterface::OnShow() {
    if (!m_dialog.Skin()) {
        const SkinScale scale = SkinScaleFor(BaseUnitsOf(m_dialog.font()));
        // Comes first, because ShowPage needs the slot count and the skin needs the number of
        // scripts.
        const int scripts = m_slots.AssignAtShow(m_settings.scripts);
        m_controls->Layout(scale.x, scale.y);
        m_controls->ShowPage(m_page, m_slots.SlotCount(), m_settings.face_tracking,
                             m_settings.debug_controls);
        // The skin is finished in a local pointer before the dialog gets it. If reading or
        // creating it throws, the dialog still has none and the next show builds it from the
        // beginning.
        auto skin = std::make_unique<CSkin>();
        skin->ReadConfigurationFile("skin.cfg");
        skin->Create([](int id) { return LoadString(static_cast<unsigned>(id)); }, &m_dialog,
                     scale.x, scale.y);
        skin->SetBackground(m_page);
        skin->SetAnimButtonCount(scripts);
        // Read before the move below, which leaves `skin` empty.
        const QSize size(skin->GetWidth(), skin->GetHeight());
        m_dialog.SetSkin(std::move(skin));
        m_slots.ApplyPictures(*m_dialog.Skin());
        m_window.SkinWindow().resize(size);
        m_dialog.resize(size);
        ShowSkinPicture();
    }
    // Done at each show, with or without a new skin. Showing the skin window can bring it to the
    // front, so the dialog is raised after it to keep the controls on top.
    m_window.SkinWindow().move(m_dialog.pos());
    m_window.SkinWindow().show();
    RaiseWindow(m_dialog);
}

void CUserInterface::OnHide() {
    ReleaseSkin();
    m_window.SkinWindow().hide();
}

void CUserInterface::ReleaseSkin() {
    // A second call ends here, for instance when CleanUp follows a hide, and the assignments are
    // not saved twice.
    if (!m_dialog.Skin())
        return;
    m_slots.SaveAtHide(m_settings.scripts);
    m_dialog.SetSkin(nullptr);
    m_dialog.clearMask();
}

void CUserInterface::OnClose(QCloseEvent& event) {
    // Qt must not close the dialog by itself; the code below hides it, minimises it or ends the
    // program.
    event.ignore();
    // The result decides: true keeps the program running with its window out of the way, false
    // ends it.
    if (m_dialog.HideRequests().Close()) {
        if (!TrayAvailable()) {
            // Without a notification area closing only minimises.
            m_window.SkinWindow().showMinimized();
            m_dialog.showMinimized();
            return;
        }
        // The hide event leads to OnHide, which releases the skin and hides the skin window.
        m_dialog.hide();
        if (m_settings.auto_popup)
            m_tray->Setup(CTrayIcon::Action::Modify);
        return;
    }
    // The dialog is not hidden on this path, so the skin is released directly before the loop
    // ends.
    ReleaseSkin();
    EndLoop();
}

// A failure during start-up is not lost by this: Initialise throws it again once m_starting is
// false.
void CUserInterface::EndLoop() {
    // Before the event loop runs, exit() would only make the next loop of this thread (a message
    // box's) end at once.
    if (!m_starting)
        QCoreApplication::exit(0);
}

}  // namespace zorvik
