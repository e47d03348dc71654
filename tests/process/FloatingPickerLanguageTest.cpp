// The folder picker the real floating panel opens speaks the user's language: its own buttons,
// not only the title we give it. A user choosing by keyboard presses the choose button's
// mnemonic, which the language decides ("&Seleccionar", "&Choose").
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"

#include <QRect>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::xdotool;

class FloatingShellPickerLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    }
    static QString panelWindow() { return test::visibleWindow("^Zentrova - Pantalla flotante$"); }
    static QString pickerWindow() { return test::visibleWindow("Seleccionar carpeta del proyecto"); }
};

TEST_F(FloatingShellPickerLanguageTest, TheChooseButtonAnswersToTheMnemonicOfTheSystemLanguage) {
    struct Case {
        const char* lang;
        const char* choose;  // the key that presses the picker's choose button
    };
    for (const Case& c : {Case{"es_ES.UTF-8", "alt+s"}, Case{"en_US.UTF-8", "alt+c"}}) {
        SCOPED_TRACE(c.lang);
        test::ScopedUserFolders folders;
        const QString folder = folders.makeFolder("qa/Nuevo");
        QProcessEnvironment env = folders.environment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        xdotool({"mousemove", "960", "700"});
        test::ChildProcess panel(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{}, env);
        ASSERT_TRUE(test::waitUntil([&] { return !panelWindow().isEmpty(); }, 10000))
            << panel.standardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return test::windowGeometry(panelWindow()).y() == 18 - 96; }, 5000));

        // No project yet: the capture button asks for a folder first.
        const QRect docked = test::windowGeometry(panelWindow());
        const QString captureX = QString::number(docked.x() + 273);
        xdotool({"mousemove", captureX, "5"});
        ASSERT_TRUE(test::waitUntil([&] { return test::windowGeometry(panelWindow()).y() == 0; }, 4000));
        xdotool({"mousemove", captureX, "48"});
        test::pump(100);
        xdotool({"click", "1"});
        QString picker;
        ASSERT_TRUE(test::waitUntil([&] { return !(picker = pickerWindow()).isEmpty(); }, 5000))
            << panel.standardError().toStdString();
        test::pump(300);
        xdotool({"windowactivate", "--sync", picker});
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "5", folder});
        xdotool({"key", c.choose});

        // Chosen, not cancelled: the folder becomes the project and the region overlay follows.
        ASSERT_TRUE(test::waitUntil([&] { return pickerWindow().isEmpty(); }, 5000));
        EXPECT_TRUE(test::waitUntil(
            [&] { return test::windowGeometry(panelWindow()) == QRect(0, 0, 1920, 1080); }, 6000))
            << testing::PrintToString(test::windowGeometry(panelWindow()));
    }
}

}  // namespace
}  // namespace zentrova
