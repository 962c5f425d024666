// The tray icon's click timing and balloon rule, driven with synthetic notifications, a clock of
// the test's own and the real timer 1026.
#include <gtest/gtest.h>

#include <QPoint>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "tests/mainwin/test_app.h"
#include "zorvik/ui/balloon_rule.h"
#include "zorvik/ui/message_box.h"
#include "zorvik/ui/tray_clicks.h"

namespace zorvik {

namespace {

// What the click handler did, in order: "menu@x" (menu at cursor x) or "show".
struct ClickLog {
    std::vector<std::string> actions;
    int cursorX = 0;

    // The callbacks hold `this`, so the log must outlive the CTrayClicks built from it. The first
    // one reads cursorX only when it is called, which lets a test move the cursor between
    // notifications.
    CTrayClicks::Actions Actions() {
        return {[this] { return QPoint(cursorX, 0); },
                [this](QPoint p) { actions.push_back("menu@" + std::to_string(p.x())); },
                [this] { actions.push_back("show"); }};
    }
};

// One step of a click sequence: a click on the icon at cursor x, or the timer firing (no click).
struct Step {
    std::optional<QSystemTrayIcon::ActivationReason> click;
    int cursorX;
};
constexpr Step Timer() {
    return {std::nullopt, 0};
}
constexpr auto kLeft = QSystemTrayIcon::Trigger;
constexpr auto kDouble = QSystemTrayIcon::DoubleClick;
constexpr auto kRight = QSystemTrayIcon::Context;

// Feeds each sequence to a fresh handler and compares the whole log, so the order and number of
// actions count too. Expiries are direct calls to HandleTimer(), so no case waits a real second.
TEST(TrayClicks, SequencesOfNotificationsAndTimerExpiries) {
    TestApplication();
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a left click opens the menu when its second is over, where it was clicked",
         {{kLeft, 10}, Timer()},
         {"menu@10"}},
        {"a double click within the second shows the window and no menu follows",
         {{kLeft, 10}, {kDouble, 11}, Timer()},
         {"show"}},
        {"a second left click within the second is swallowed: one menu, at the first click",
         {{kLeft, 10}, {kLeft, 50}, Timer(), Timer()},
         {"menu@10"}},
        {"a right click during a pending left click opens the menu at once, once",
         {{kLeft, 10}, {kRight, 30}, Timer()},
         {"menu@30"}},
        {"a right click (or the context-menu key) alone opens the menu at once",
         {{kRight, 7}},
         {"menu@7"}},
        {"a double click without a pending click still shows the window", {{kDouble, 5}}, {"show"}},
        {"after the menu a new left click starts a new second",
         {{kLeft, 1}, Timer(), {kLeft, 2}, Timer()},
         {"menu@1", "menu@2"}},
    };
    for (const Case& c : cases) {
        ClickLog log;
        CTrayClicks clicks(log.Actions());
        for (const Step& step : c.steps) {
            // A Timer() step puts the cursor at 0, yet {kLeft, 10}, Timer() expects "menu@10": the
            // menu has to use the position taken at the click, not the one at the expiry.
            log.cursorX = step.cursorX;
            // An expiry counts as handled even when no click is pending any more, as after a
            // double click.
            if (!step.click)
                EXPECT_TRUE(clicks.HandleTimer(CTrayClicks::kTimerId));
            else
                EXPECT_TRUE(clicks.HandleNotify(*step.click));
        }
        EXPECT_EQ(log.actions, c.expected) << c.name;
        // An active timer has to imply a pending click, or a finished sequence could still bring
        // up a menu later.
        EXPECT_FALSE(clicks.Timer().isActive() && !clicks.ClickPending()) << c.name;
    }
}

TEST(TrayClicks, TheSecondIsTimer1026OfOneSecondRunningOnlyWhileAClickIsPending) {
    TestApplication();
    ClickLog log;
    CTrayClicks clicks(log.Actions());
    // Other clicks are not handled, nor another timer.
    EXPECT_FALSE(clicks.HandleNotify(QSystemTrayIcon::MiddleClick));
    EXPECT_FALSE(clicks.HandleNotify(QSystemTrayIcon::Unknown));
    EXPECT_FALSE(clicks.HandleTimer(1027));
    EXPECT_FALSE(clicks.ClickPending());

    clicks.HandleNotify(kLeft);
    EXPECT_TRUE(clicks.ClickPending());
    EXPECT_TRUE(clicks.Timer().isActive());
    EXPECT_EQ(clicks.Timer().interval(), 1000);
    clicks.HandleNotify(kDouble);
    EXPECT_FALSE(clicks.ClickPending());
    EXPECT_FALSE(clicks.Timer().isActive());

    // The real timer expires by itself and opens the menu.
    clicks.HandleNotify(kLeft);
    QEventLoop loop;
    // Ends the loop after ten seconds if the timer never fires, so the test fails on the log
    // instead of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Queued, so that quit() runs after the slots connected directly to the timeout, and the menu
    // entry is logged before the loop ends.
    QObject::connect(&clicks.Timer(), &QTimer::timeout, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    loop.exec();
    // "show" comes from the double click above, "menu@0" from the expiry, as cursorX was left at
    // 0.
    EXPECT_EQ(log.actions, (std::vector<std::string>{"show", "menu@0"}));
    EXPECT_FALSE(clicks.Timer().isActive());
}

TEST(BalloonRule, FirstRunAtOnceThenFiveMinutesSinceTheLastBalloon) {
    // Each step asks at a time (ms) with the automatic pop-up on or off.
    struct Ask {
        uint64_t at;
        bool autoPopup;
        bool expected;
    };
    struct Case {
        const char* name;
        bool firstRun;
        std::vector<Ask> asks;
    };
    // Five minutes are 300000 ms, and reaching them exactly is enough. First case: the balloon at
    // 1000 makes 301000 due, but 400000 is only 99000 later. Second: the refusal at 5000 starts
    // the clock, so 304999 is 1 ms short. Third: the refused asks leave first_run set, so 500000
    // is due at once.
    const Case cases[] = {
        {"first run: at once, then not within five minutes, then again",
         true,
         {{1000, true, true}, {2000, true, false}, {301000, true, true}, {400000, true, false}}},
        {"a later run counts from its first decision",
         false,
         {{5000, true, false}, {304999, true, false}, {305000, true, true}}},
        {"the automatic pop-up off: never, and its asks start no clock",
         true,
         {{0, false, false}, {400000, false, false}, {500000, true, true}}},
    };
    for (const Case& c : cases) {
        uint64_t now = 0;
        CBalloonRule rule([&] { return now; });
        // One record serves all asks of a case because IsDue() changes it, clearing first_run on
        // use.
        SettingsRecord settings;
        settings.first_run = c.firstRun;
        for (const Ask& ask : c.asks) {
            now = ask.at;
            settings.auto_popup = ask.autoPopup;
            EXPECT_EQ(rule.IsDue(settings), ask.expected) << c.name << " at " << ask.at;
        }
        EXPECT_FALSE(settings.first_run) << c.name << ": first_run is cleared once it was used";
    }
}

TEST(MessageBoxPlacement, NextToTheAnchorOnTheSideFacingTheMiddleAndInsideTheArea) {
    const QSize box(200, 100);
    struct Case {
        const char* name;
        QRect anchor, area;
        QPoint expected;
    };
    const QRect screen(0, 0, 1000, 800);
    // The gap to the anchor is 4. Top right: the anchor ends at 960 + 24 = 984, so x = 984 - 200 =
    // 784 and y = 24 + 4 = 28. Bottom right: y = 776 - 4 - 100 = 672. Below the panel, y = 28 lies
    // above the area and is raised to 30.
    const Case cases[] = {
        {"a tray at the top right: below, right edges lined up",
         {960, 0, 24, 24},
         screen,
         {784, 28}},
        {"a tray at the bottom right: above", {960, 776, 24, 24}, screen, {784, 672}},
        {"a tray at the top left: below, left edges lined up", {10, 0, 24, 24}, screen, {10, 28}},
        {"a tray at the bottom left: above", {10, 776, 24, 24}, screen, {10, 672}},
        {"no anchor: centred", {}, screen, {400, 350}},
        {"an anchor partly off the area: the box stays inside",
         {-12, 300, 24, 24},
         screen,
         {0, 328}},
        {"a second screen right of the first", {1960, 0, 24, 24}, {1000, 0, 1000, 800}, {1784, 28}},
        {"a work area below a top panel", {500, 0, 24, 24}, {0, 30, 1000, 770}, {324, 30}},
        {"a box larger than the area keeps its corner in it", {}, {0, 0, 150, 80}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceNear(c.anchor, box, c.area), c.expected) << c.name;
}

TEST(MessageBox, KeepsItsSizeAndOpensByItsAnchor) {
    TestApplication();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect icon(area.right() - 30, area.top(), 24, 24);  // a tray at the top right
    for (const bool anchored : {true, false}) {
        CMessageBox box(QMessageBox::Warning, "Zorvik", "A question?",
                        QMessageBox::Ok | QMessageBox::Cancel);
        if (anchored)
            box.SetAnchor(icon);
        QRect shownAt;
        QSize size, minimum, maximum;
        // exec() blocks until the box closes, so this timer, set beforehand, measures the shown
        // box from inside its event loop and then closes it with Cancel.
        QTimer::singleShot(0, &box, [&] {
            shownAt = box.frameGeometry();
            size = box.size();
            minimum = box.minimumSize();
            maximum = box.maximumSize();
            box.button(QMessageBox::Cancel)->click();
        });
        box.exec();
        // Equal minimum and maximum sizes keep the user from resizing the box.
        EXPECT_EQ(minimum, size) << anchored;
        EXPECT_EQ(maximum, size) << anchored;
        // shownAt includes the window frame, so the expected place is worked out from the framed
        // size. The null rectangle stands for no anchor and gives the centre.
        EXPECT_EQ(shownAt.topLeft(), PlaceNear(anchored ? icon : QRect(), shownAt.size(), area))
            << anchored;
    }
}

}  // namespace

}  // namespace zorvik
