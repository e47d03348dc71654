// The desktop's mouse buttons as the platform layer reads them, and the context menu a right
// click leaves open, with another application (zentrova_click_target) taking the clicks. Each
// test has a display of its own with a window manager, so that no other test's clicks reach it.
#include "platform/ContextMenus.h"
#include "platform/GlobalMouse.h"
#include "support/ChildProcess.h"
#include "support/ScopedXvfb.h"
#include "support/TestEnvironment.h"
#include "support/X11Popups.h"
#include "support/Xdotool.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

namespace zentrova {
namespace {

using platform::MouseButton;
using test::xdotool;

// Points the process at a display for as long as it lives.
class DisplayOverride {
public:
    explicit DisplayOverride(const QByteArray& display) : _previous(qgetenv("DISPLAY")), _had(qEnvironmentVariableIsSet("DISPLAY")) {
        if (display.isEmpty()) {
            qunsetenv("DISPLAY");
        } else {
            qputenv("DISPLAY", display);
        }
    }
    ~DisplayOverride() {
        if (_had) {
            qputenv("DISPLAY", _previous);
        } else {
            qunsetenv("DISPLAY");
        }
    }

private:
    QByteArray _previous;
    bool _had;
};

class ClickDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<test::ScopedXvfb>(800, 600);
        ASSERT_TRUE(server->ok());
        display = std::make_unique<DisplayOverride>(server->display().toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        windowManager = std::make_unique<QProcess>();
        windowManager->setProcessEnvironment(env);
        windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // Windows mapped before the window manager runs are managed differently: wait for it.
        ASSERT_TRUE(test::waitUntil([] { return run(QStringLiteral("wmctrl"), {QStringLiteral("-m")}); }, 10000));
        target = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_CLICK_TARGET),
                                                      QStringList{"100", "100", "300", "200"}, env);
        ASSERT_TRUE(target->waitForLine([](const QString& l) { return l == "ready"; }, 20000))
            << target->standardError().toStdString();
        xdotool({"mousemove", "250", "200"});
    }
    void TearDown() override {
        target.reset();
        if (windowManager) {
            windowManager->kill();
            windowManager->waitForFinished(3000);
        }
        display.reset();
        server.reset();
    }

    static bool run(const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    bool targetSays(const QString& line, int timeoutMs = 5000) {
        return target->waitForLine([&](const QString& l) { return l == line; }, timeoutMs);
    }
    int linesSaying(const QString& line) const {
        return static_cast<int>(std::count_if(target->lines().begin(), target->lines().end(),
                                              [&](const test::ChildProcess::Line& l) { return l.text == line; }));
    }
    std::vector<unsigned long> popups() const { return test::viewablePopups(server->display().toStdString()); }

    std::unique_ptr<test::ScopedXvfb> server;
    std::unique_ptr<DisplayOverride> display;
    std::unique_ptr<QProcess> windowManager;
    std::unique_ptr<test::ChildProcess> target;
};

using GlobalMouseX11Test = ClickDesktopTest;

// Every click made between two reads counts, and the application under the pointer still gets
// each of them: watching grabs nothing.
TEST_F(GlobalMouseX11Test, EveryClickBetweenTwoReadsCountsAndStillReachesTheApplication) {
    auto mouse = platform::createGlobalMouse();
    mouse->read(MouseButton::left);
    mouse->read(MouseButton::right);
    int clicks = 0;
    for (const int between : {1, 2, 3}) {
        SCOPED_TRACE(between);
        xdotool({"click", "--repeat", QString::number(between), "--delay", "60", "1"});
        clicks += between;
        ASSERT_TRUE(target->waitForLineStartingWith(QStringLiteral("click %1 ").arg(clicks)));
        const auto left = mouse->read(MouseButton::left);
        EXPECT_EQ(left.pressesSinceLastRead, between);
        EXPECT_FALSE(left.down);
        EXPECT_EQ(mouse->read(MouseButton::left).pressesSinceLastRead, 0);
        const auto right = mouse->read(MouseButton::right);
        EXPECT_EQ(right.pressesSinceLastRead, 0);
        EXPECT_FALSE(right.down);
    }
}

TEST_F(GlobalMouseX11Test, AHeldButtonReadsDownUntilItIsReleased) {
    auto mouse = platform::createGlobalMouse();
    mouse->read(MouseButton::left);
    xdotool({"mousedown", "1"});
    int presses = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto reading = mouse->read(MouseButton::left);
        presses += reading.pressesSinceLastRead;
        return reading.down;
    }));
    EXPECT_EQ(presses, 1);
    const auto held = mouse->read(MouseButton::left);
    EXPECT_TRUE(held.down);
    EXPECT_EQ(held.pressesSinceLastRead, 0);
    EXPECT_FALSE(mouse->read(MouseButton::right).down);

    xdotool({"mouseup", "1"});
    ASSERT_TRUE(target->waitForLineStartingWith(QStringLiteral("click 1 ")));
    const auto released = mouse->read(MouseButton::left);
    EXPECT_FALSE(released.down);
    EXPECT_EQ(released.pressesSinceLastRead, 0);
}

// The buttons are read as the desktop maps them: with a left-handed mapping, set while the
// mouse is already being watched, the physical first button is the right one.
TEST_F(GlobalMouseX11Test, ButtonsAreReadThroughTheDesktopsMapping) {
    struct Case {
        const char* mapping;
        const char* physical;
        MouseButton reads;
    };
    auto mouse = platform::createGlobalMouse();
    int clicks = 0;
    for (const Case& c : {Case{"1 2 3", "3", MouseButton::right}, Case{"3 2 1", "1", MouseButton::right},
                          Case{"3 2 1", "3", MouseButton::left}}) {
        SCOPED_TRACE(std::string(c.mapping) + " physical " + c.physical);
        ASSERT_TRUE(run(QStringLiteral("xmodmap"), {"-e", QStringLiteral("pointer = %1").arg(c.mapping)}));
        mouse->read(MouseButton::left);
        mouse->read(MouseButton::right);
        const int menusBefore = linesSaying(QStringLiteral("menu shown"));
        xdotool({"click", c.physical});
        if (c.reads == MouseButton::right) {
            ASSERT_TRUE(test::waitUntil([&] { return linesSaying(QStringLiteral("menu shown")) > menusBefore; }));
        } else {
            ASSERT_TRUE(target->waitForLineStartingWith(QStringLiteral("click %1 ").arg(++clicks)));
        }
        const MouseButton other = c.reads == MouseButton::left ? MouseButton::right : MouseButton::left;
        EXPECT_EQ(mouse->read(c.reads).pressesSinceLastRead, 1);
        EXPECT_EQ(mouse->read(other).pressesSinceLastRead, 0);
        if (c.reads == MouseButton::right) {
            xdotool({"key", "Escape"});
            ASSERT_TRUE(test::waitUntil([&] { return linesSaying(QStringLiteral("menu hidden")) > menusBefore; }));
        }
    }
}

// Without a display, or once the server is gone, the buttons read up with no presses, and the
// process goes on.
TEST(GlobalMouseX11, WithoutAServerTheButtonsReadUpWithNoPresses) {
    {
        DisplayOverride none{QByteArray()};
        auto mouse = platform::createGlobalMouse();
        ASSERT_NE(mouse, nullptr);
        EXPECT_FALSE(mouse->read(MouseButton::left).down);
        EXPECT_EQ(mouse->read(MouseButton::right).pressesSinceLastRead, 0);
    }
    auto server = std::make_unique<test::ScopedXvfb>(320, 240);
    ASSERT_TRUE(server->ok());
    DisplayOverride display(server->display().toUtf8());
    auto mouse = platform::createGlobalMouse();
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(test::waitUntil([&] { return mouse->read(MouseButton::left).down; }));
    xdotool({"click", "3"});
    server.reset();
    for (const MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::left}) {
        const auto reading = mouse->read(button);
        EXPECT_FALSE(reading.down);
        EXPECT_EQ(reading.pressesSinceLastRead, 0);
    }
}

using ContextMenusX11Test = ClickDesktopTest;

// The menu the ending right click opened in the application under the pointer closes, through
// the menu itself: the application's window never sees the Escape.
TEST_F(ContextMenusX11Test, AMenuOpenedSinceTheNoteIsClosed) {
    auto menus = platform::createContextMenus();
    const auto before = popups();
    menus->noteOpenMenus();
    xdotool({"click", "3"});
    ASSERT_TRUE(targetSays(QStringLiteral("menu shown")));
    ASSERT_TRUE(test::waitUntil([&] { return popups().size() > before.size(); }));

    menus->dismissOpenedSinceNote();
    ASSERT_TRUE(targetSays(QStringLiteral("menu hidden")));
    EXPECT_TRUE(test::waitUntil([&] { return popups() == before; }));
    menus->dismissOpenedSinceNote();
    menus->dismissOpenedSinceNote();
    xdotool({"key", "a"});
    ASSERT_TRUE(targetSays(QStringLiteral("key A")));
    EXPECT_EQ(linesSaying(QStringLiteral("key Esc")), 0);
    EXPECT_EQ(linesSaying(QStringLiteral("menu hidden")), 1);
}

// Where no menu opened, nothing is sent to the focused application: neither when nothing new
// appeared nor when a popup that holds no keyboard grab did (a tooltip), which stays shown.
TEST_F(ContextMenusX11Test, OnlyAMenuAtThePointerIsClosed) {
    // Another client holds the keyboard the way an open menu does, in a window that appeared
    // after the note: away from the pointer it is no menu of the click (a remote desktop
    // viewer's grab while a notification shows), at the pointer it is.
    xdotool({"mousemove", "300", "300"});
    auto menus = platform::createContextMenus();
    for (const bool atPointer : {false, true}) {
        SCOPED_TRACE(atPointer);
        menus->noteOpenMenus();
        test::ScratchPopup popup(server->display().toStdString(), atPointer ? 296 : 900, atPointer ? 290 : 700, true);
        ASSERT_TRUE(popup.holdsKeyboard());
        for (int i = 0; i < 3; ++i) menus->dismissOpenedSinceNote();
        test::pump(100);
        EXPECT_EQ(popup.keyPresses(), atPointer ? 1 : 0);
    }
    // The pointer moved on after the click: the menu stands where the click was.
    menus->noteOpenMenus();
    menus->noteClickPosition();
    xdotool({"mousemove", "1200", "900"});
    test::ScratchPopup popup(server->display().toStdString(), 296, 290, true);
    ASSERT_TRUE(popup.holdsKeyboard());
    menus->dismissOpenedSinceNote();
    test::pump(100);
    EXPECT_EQ(popup.keyPresses(), 1);
}

TEST_F(ContextMenusX11Test, NoKeyReachesAnApplicationThatOpenedNoMenu) {
    // The target has the keyboard: an Escape sent to it would show.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(targetSays(QStringLiteral("key Esc")));
    auto menus = platform::createContextMenus();
    int marks = 0;
    for (const bool tooltip : {false, true}) {
        SCOPED_TRACE(tooltip);
        menus->noteOpenMenus();
        std::unique_ptr<test::ScratchPopup> popup;
        if (tooltip) popup = std::make_unique<test::ScratchPopup>(server->display().toStdString(), 500, 400);
        for (int i = 0; i < 3; ++i) menus->dismissOpenedSinceNote();
        // A key sent after the dismissals arrives after anything they sent.
        xdotool({"key", "a"});
        ASSERT_TRUE(test::waitUntil([&] { return linesSaying(QStringLiteral("key A")) > marks; }));
        ++marks;
        EXPECT_EQ(linesSaying(QStringLiteral("key Esc")), 1);
        if (popup) {
            const auto shown = popups();
            EXPECT_NE(std::find(shown.begin(), shown.end(), popup->window()), shown.end());
        }
    }
}

}  // namespace
}  // namespace zentrova
