/*
 * Tests the clip naming pieces: how ClipNamingSequence counts on from a seed, how
 * ClipCaptureNamingDecision turns base and seed into the first file name, the naming dialog driven
 * by QTest key and mouse events, and the finished dialog that closes itself. sessionNames joins
 * the two naming types as a session does: the decision names the first capture, then a sequence
 * built from the same decision names the rest. The dialog fixture parents the dialog to a sized
 * window and replaces its default-name question with a hook that records each question and answers
 * on demand. It also collects every decision the dialog emits through finished, so each test
 * checks how many results arrive and what they hold.
 */
#include "features/floating_button/domain/ClipNamingSequence.h"
#include "features/floating_button/presentation/ClipCaptureNamingDialog.h"
#include "features/floating_button/presentation/ClipSessionFinishedDialog.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace zentrova {

// Lets gtest print a decision in failure messages, as PrintToString does below; gtest finds
// PrintTo by argument-dependent lookup, so it must sit in the decision's namespace, not the
// anonymous one.
void PrintTo(const ClipCaptureNamingDecision& d, std::ostream* os) {
    *os << "{\"" << d.baseName.toStdString() << "\", \"" << d.sequenceSeed.toStdString() << "\", "
        << (d.usePattern ? "pattern" : "no pattern") << '}';
}

namespace {

// The names a session gives with the pattern on: the first through the dialog's decision,
// the following ones counted on from its seed.
std::vector<QString> sessionNames(const QString& base, const QString& seed, int count) {
    const ClipCaptureNamingDecision decision{base, seed, true};
    std::vector<QString> names{decision.fileName()};
    // The sequence starts one past the seed, because the decision's fileName already used the seed
    // itself: base "login" and seed "01" give "login-01" first, and this sequence's first
    // consumeCurrentName gives "login-02".
    auto sequence = ClipNamingSequence::fromBaseAndSeed(decision.baseName, decision.effectiveSequenceSeed());
    while (static_cast<int>(names.size()) < count) names.push_back(sequence.consumeCurrentName());
    return names;
}

// Only the first run of ASCII digits is counted on; text around it stays as prefix and suffix. A
// seed with no digits gets "-2", "-3" appended, and an empty seed counts from 1.
TEST(ClipNamingSequence, CountsOnFromTheFirstRunOfDigits) {
    struct Case {
        QString seed;
        std::vector<QString> names;
    };
    const Case cases[] = {
        {"1", {"login-1", "login-2", "login-3"}},
        {"A1", {"login-A1", "login-A2", "login-A3"}},
        {"1a", {"login-1a", "login-2a", "login-3a"}},
        {"009", {"login-009", "login-010", "login-011"}},
        {"a1b2", {"login-a1b2", "login-a2b2", "login-a3b2"}},
        {"X", {"login-X", "login-X-2", "login-X-3"}},
        {"", {"login-1", "login-2", "login-3"}},
        {"9", {"login-9", "login-10", "login-11"}},  // the number grows past its width, never cut
        {"099", {"login-099", "login-100", "login-101"}},
        {"0", {"login-0", "login-1", "login-2"}},
        {"00", {"login-00", "login-01", "login-02"}},
    };
    // The seed goes into the failure message, so a failing case can be told apart from the others
    // in the table.
    for (const auto& c : cases) EXPECT_EQ(sessionNames("login", c.seed, 3), c.names) << c.seed.toStdString();

    // With seed "01", the width of two digits is a minimum: the ninth name is "login-09", the
    // tenth "login-10", and the hundredth "login-100" outgrows the width.
    const auto padded = sessionNames("login", "01", 100);
    EXPECT_EQ(padded[1], "login-02");
    EXPECT_EQ(padded[8], "login-09");
    EXPECT_EQ(padded[9], "login-10");
    EXPECT_EQ(padded[99], "login-100");

    // Seed " x01y " trims to "x01y": prefix "x", digits "01", suffix "y". The next number is text,
    // "2", padded to minDigits 2 when the name is made.
    auto sequence = ClipNamingSequence::fromBaseAndSeed("  paso ", " x01y ");  // both are trimmed
    EXPECT_EQ(sequence.baseName(), "paso");
    EXPECT_EQ(sequence.prefix(), "x");
    EXPECT_EQ(sequence.suffix(), "y");
    EXPECT_EQ(sequence.nextNumber(), "2");
    EXPECT_EQ(sequence.minDigits(), 2);
    // consumeCurrentName returns the pending name and advances, so nextNumber moves from "2" to
    // "3".
    EXPECT_EQ(sequence.consumeCurrentName(), "paso-x02y");
    EXPECT_EQ(sequence.nextNumber(), "3");
}

TEST(ClipNamingSequence, LongNumbersCountOnExactlyAndOnlyAsciiDigitsCount) {
    struct Case {
        QString seed;
        QString second;
        QString third;
    };
    const QString nines(40, u'9');
    const QString zeros(40, u'0');
    // Every case counts on by digit text rather than by a machine integer, so a carry such as
    // forty 9s becoming 1 followed by forty 0s comes out exact.
    const Case cases[] = {
        // 40 digits: far beyond any machine integer, still counted on digit by digit.
        {nines, "login-1" + zeros, "login-1" + zeros.left(39) + "1"},
        {zeros.left(39) + "1", "login-" + zeros.left(39) + "2", "login-" + zeros.left(39) + "3"},
        {"9223372036854775807", "login-9223372036854775808", "login-9223372036854775809"},
        {"18446744073709551615x", "login-18446744073709551616x", "login-18446744073709551617x"},
        // Digits of other scripts are plain text: the seed counts as one without digits...
        {QString::fromUtf8("١٢"), QString::fromUtf8("login-١٢-2"), QString::fromUtf8("login-١٢-3")},
        {QString::fromUtf8("１２"), QString::fromUtf8("login-１２-2"), QString::fromUtf8("login-１２-3")},
        // ...or as part of the prefix before the first ASCII digits.
        {QString::fromUtf8("x٣4y"), QString::fromUtf8("login-x٣5y"), QString::fromUtf8("login-x٣6y")},
    };
    for (const auto& c : cases) {
        const auto names = sessionNames("login", c.seed, 3);
        // The first name is always the seed exactly as given; only the later names are counted on.
        EXPECT_EQ(names[0], "login-" + c.seed);
        EXPECT_EQ(names[1], c.second) << c.seed.toStdString();
        EXPECT_EQ(names[2], c.third) << c.seed.toStdString();
    }
}

TEST(ClipCaptureNamingDecision, DerivesTheSeedAndTheFirstName) {
    struct Case {
        ClipCaptureNamingDecision decision;
        QString effectiveSeed;
        QString fileName;
    };
    // With the pattern, an empty seed becomes "1". Without it, the seed is used as is, and an
    // empty one leaves the bare base. An empty base yields an empty fileName whatever the seed.
    const Case cases[] = {
        {{"login", "01", true}, "01", "login-01"},
        {{"login", "", true}, "1", "login-1"},
        {{"login", "7", false}, "7", "login-7"},  // this capture only, with its nomenclature
        {{"login", "", false}, "", "login"},
        {{"", "01", true}, "01", ""},  // no base name: the default name
        {{"", "", false}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.decision.effectiveSequenceSeed(), c.effectiveSeed) << ::testing::PrintToString(c.decision);
        EXPECT_EQ(c.decision.fileName(), c.fileName) << ::testing::PrintToString(c.decision);
    }
}

// Spins the event loop in 5 ms steps for up to 5 s, then returns the condition's last value, so a
// timeout reads as false to the EXPECT or ASSERT around it.
bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) QTest::qWait(5);
    return condition();
}

// A press, release, press and release in quick succession, as a real double click arrives.
void doubleClick(QWidget* widget) {
    QTest::mousePress(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
    // mouseDClick delivers the double-click event. Wrapping it in a press and a release makes the
    // widget see the whole real sequence, so tests can check that an action fires once, not twice.
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

// The naming dialog in a window of the size it is shown in, found the way UI automation finds it.
class ClipNamingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(560, 470);
        window.setStyleSheet(QStringLiteral("background: #11171D;"));
        // The window owns the dialog through parenting and deletes it when the fixture ends.
        dialog = new ClipCaptureNamingDialog(&window);
        // The hook records the parent each question is asked with and answers only when
        // confirmAnswer holds a value; left empty, the question stays unanswered.
        dialog->setDefaultNameConfirmation([this](QWidget* parent, std::function<void(bool)> answer) {
            questions.push_back(parent);
            if (confirmAnswer) answer(*confirmAnswer);
        });
        // The dialog is the connection's context, so the lambda is disconnected when the dialog
        // goes away.
        QObject::connect(dialog, &ClipCaptureNamingDialog::finished, dialog,
                         [this](std::optional<ClipCaptureNamingDecision> d) { results.push_back(d); });
        window.show();
        // A fatal failure here makes gtest skip the test body, so no test runs against a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Controls are found by object name, so renaming one in the dialog breaks these lookups.
        baseName = child<QLineEdit>("clipNamingBaseName");
        sequence = child<QLineEdit>("clipNamingSequence");
        usePattern = child<QCheckBox>("clipNamingUsePattern");
        preview = child<QLabel>("clipNamingPreview");
        nextNames = child<QLabel>("clipNamingNextNames");
        error = child<QLabel>("clipNamingError");
        cancel = child<QPushButton>("clipNamingCancel");
        skip = child<QPushButton>("clipNamingSkip");
        save = child<QPushButton>("clipNamingSave");
    }

    template <typename T>
    T* child(const char* name) {
        auto* found = dialog->findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a void function; a
        // missing child is reported and returned as null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Clicks 8 px from the left edge at half height instead of at the widget's centre.
    void clickCheckbox() { QTest::mouseClick(usePattern, Qt::LeftButton, {}, QPoint(8, usePattern->height() / 2)); }
    void clearField(QLineEdit* field) {
        // Select-all then Backspace clears the field through key events, as a user's edit would,
        // instead of setting the text directly.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    // isVisibleTo ignores whether the dialog itself is on screen; a hidden label reads as an empty
    // string.
    QString shownNextNames() const { return nextNames->isVisibleTo(dialog) ? nextNames->text() : QString(); }

    QWidget window;
    ClipCaptureNamingDialog* dialog = nullptr;
    QLineEdit* baseName = nullptr;
    QLineEdit* sequence = nullptr;
    QCheckBox* usePattern = nullptr;
    QLabel* preview = nullptr;
    QLabel* nextNames = nullptr;
    QLabel* error = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* skip = nullptr;
    QPushButton* save = nullptr;
    // Empty means the question is left open without an answer.
    std::optional<bool> confirmAnswer;
    std::vector<QWidget*> questions;
    // One entry per finished emission; std::nullopt stands for a cancel.
    std::vector<std::optional<ClipCaptureNamingDecision>> results;
};

TEST_F(ClipNamingDialogTest, StartsEmptyFillsItsWindowAndTakesTheTypingInTheBaseName) {
    EXPECT_EQ(baseName->text(), "");
    EXPECT_EQ(baseName->placeholderText(), "Ejemplo: cafecaliente");
    EXPECT_EQ(sequence->text(), "1");
    EXPECT_EQ(sequence->placeholderText(), "Ejemplo: 1, 01, A1 o 1a");
    EXPECT_FALSE(usePattern->isChecked());
    EXPECT_EQ(usePattern->text(), "Usar este patron para las siguientes capturas");
    for (QWidget* control : std::initializer_list<QWidget*>{baseName, sequence, usePattern, cancel, skip, save})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    EXPECT_EQ(baseName->accessibleName(), "Nombre base");
    EXPECT_EQ(sequence->accessibleName(), "Nomenclatura inicial");
    for (const char* text : {"Nombre para la captura clip", "Siguiente paso",
                             "Configura el nombre y luego realiza el clip para tomar la captura.", "Vista previa",
                             "Nombre base", "Nomenclatura inicial"}) {
        const auto labels = dialog->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; })) << text;
    }
    EXPECT_TRUE(error->isHidden());

    // The buttons sit at the right, in this order, "Guardar" last.
    EXPECT_LT(cancel->geometry().right(), skip->geometry().left());
    EXPECT_LT(skip->geometry().right(), save->geometry().left());
    // Polled instead of checked once, with the same wait used after the resize to 600 x 500, so
    // the dialog has time to follow the window's size.
    EXPECT_TRUE(waitUntil([&] { return dialog->geometry() == window.rect(); }));
    // Save's right edge, mapped into dialog coordinates, lies within 60 px of the dialog's right
    // edge.
    EXPECT_GT(save->mapTo(dialog, QPoint(save->width(), 0)).x(), dialog->width() - 60);
    window.resize(600, 500);
    EXPECT_TRUE(waitUntil([&] { return dialog->geometry() == window.rect(); }));

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(baseName->hasFocus());
    // Typing into whatever widget has focus shows keystrokes reach the base name without aiming at
    // it.
    QTest::keyClicks(QApplication::focusWidget(), "cafe");
    EXPECT_EQ(baseName->text(), "cafe");
}

TEST_F(ClipNamingDialogTest, PreviewShowsTheFirstNameAndTheNextTwoWhileThePatternIsOn) {
    EXPECT_EQ(preview->text(), "Sin nombre personalizado");
    EXPECT_EQ(shownNextNames(), "");
    QTest::keyClicks(baseName, " login ");
    // With the pattern off and the default seed "1", the preview already shows the trimmed base
    // plus the seed.
    EXPECT_EQ(preview->text(), "login-1");
    EXPECT_EQ(shownNextNames(), "");
    clickCheckbox();
    ASSERT_TRUE(usePattern->isChecked());
    EXPECT_EQ(preview->text(), "login-1");
    EXPECT_EQ(shownNextNames(), "Siguientes: login-2, login-3...");
    clearField(sequence);  // an empty nomenclature counts from 1 while the pattern is on
    EXPECT_EQ(preview->text(), "login-1");
    EXPECT_EQ(shownNextNames(), "Siguientes: login-2, login-3...");
    // The seed is empty now, so with the pattern off the preview drops to the bare base.
    clickCheckbox();
    EXPECT_EQ(preview->text(), "login");
    EXPECT_EQ(shownNextNames(), "");
    QTest::keyClicks(sequence, "a1b2");
    clickCheckbox();
    EXPECT_EQ(preview->text(), "login-a1b2");
    EXPECT_EQ(shownNextNames(), "Siguientes: login-a2b2, login-a3b2...");
    clearField(baseName);
    EXPECT_EQ(preview->text(), "Sin nombre personalizado");
    EXPECT_EQ(shownNextNames(), "");
    QTest::keyClicks(baseName, "<b>x</b>");  // shown as typed, not as markup
    // Plain text format keeps the typed tags from being rendered as markup.
    EXPECT_EQ(preview->textFormat(), Qt::PlainText);
    EXPECT_EQ(preview->text(), "<b>x</b>-a1b2");
}

TEST_F(ClipNamingDialogTest, SaveWithoutANameShowsTheMessageAndStaysUntilANameIsGiven) {
    const QString message = "Escribe un nombre para guardar o usa Omitir para conservar el nombre por defecto.";
    // A name of only spaces counts as no name.
    QTest::keyClicks(baseName, "   ");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(error->isVisibleTo(dialog));
    EXPECT_EQ(error->text(), message);
    // Only the red channel is checked, 255.
    EXPECT_EQ(error->palette().color(QPalette::WindowText).red(), 255);  // red
    QTest::keyClick(baseName, Qt::Key_Backspace);  // editing clears it
    EXPECT_TRUE(error->isHidden());
    // Enter in the nomenclature field tries to save as well, which brings the message back.
    QTest::keyClick(sequence, Qt::Key_Return);  // Enter in a field saves too
    EXPECT_EQ(error->text(), message);
    clickCheckbox();  // so does toggling the pattern
    EXPECT_TRUE(error->isHidden());
    QTest::keyClick(sequence, Qt::Key_Return);
    QTest::keyClicks(baseName, "paso");
    EXPECT_TRUE(error->isHidden());
    EXPECT_TRUE(results.empty());
    // The pattern was toggled on at 270, so the saved decision carries usePattern true and the
    // default seed "1".
    QTest::keyClick(baseName, Qt::Key_Return);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (ClipCaptureNamingDecision{"paso", "1", true}));
}

TEST_F(ClipNamingDialogTest, SaveGivesTheTrimmedValuesOnceEvenOnADoubleClick) {
    QTest::keyClicks(baseName, "  login ");
    clearField(sequence);
    QTest::keyClicks(sequence, " 01  ");
    clickCheckbox();
    // After the first save, the rest of the double click, the Enter and the Cancel are all
    // ignored: finished is emitted only once.
    doubleClick(save);
    QTest::keyClick(baseName, Qt::Key_Return);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (ClipCaptureNamingDecision{"login", "01", true}));
}

TEST_F(ClipNamingDialogTest, ANameTooLongForAFileIsCutWhereItIsTyped) {
    // The longest name the fields take still fits a file name (255 bytes) in the worst case.
    // Typed as an input method hands over text it has composed.
    baseName->insert(QString(200, QChar(0x6F22)));
    clearField(sequence);
    sequence->insert(QString(100, QChar(0x5B57)) + "1");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    const QString name = results[0]->fileName() + ".png";
    // With ".png" added, the name stays within 250 UTF-8 bytes, yet it keeps more than 60
    // characters, so the fields cut it rather than empty it.
    EXPECT_LE(name.toUtf8().size(), 250);
    EXPECT_GT(name.size(), 60);
}

TEST_F(ClipNamingDialogTest, CancelAndEscapeGiveNone) {
    QTest::keyClicks(baseName, "login");
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::nullopt);

    // A second dialog without a parent, on the stack, checks Escape on a top-level dialog; two
    // presses still give one result.
    ClipCaptureNamingDialog second;
    std::vector<std::optional<ClipCaptureNamingDecision>> secondResults;
    QObject::connect(&second, &ClipCaptureNamingDialog::finished,
                     [&](std::optional<ClipCaptureNamingDecision> d) { secondResults.push_back(d); });
    second.show();
    auto* field = second.findChild<QLineEdit*>("clipNamingBaseName");
    QTest::keyClicks(field, "login");
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_EQ(secondResults.size(), 1u);
    EXPECT_EQ(secondResults[0], std::nullopt);
}

TEST_F(ClipNamingDialogTest, SkipWithANameNamesThisCaptureOnly) {
    QTest::keyClicks(baseName, " login ");
    clearField(sequence);
    QTest::keyClicks(sequence, "5");
    clickCheckbox();
    // A named Skip asks no question and clears usePattern, though the box is checked, while base
    // and seed stay.
    QTest::mouseClick(skip, Qt::LeftButton);
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (ClipCaptureNamingDecision{"login", "5", false}));
}

TEST_F(ClipNamingDialogTest, SkipWithoutANameAsksFirst) {
    clickCheckbox();
    // Skipping with an empty base asks the question with the dialog as parent. A false answer
    // leaves the dialog open with no result.
    confirmAnswer = false;  // closed without confirming: the naming goes on
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], dialog);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(dialog->isVisible());

    confirmAnswer = true;
    QTest::mouseClick(skip, Qt::LeftButton);
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_EQ(results.size(), 1u);
    // Once confirmed, the result has an empty base, the default seed and no pattern.
    EXPECT_EQ(results[0], (ClipCaptureNamingDecision{"", "1", false}));
}

TEST_F(ClipNamingDialogTest, SkipWaitsForALateAnswerAndAsksOnlyOnce) {
    std::function<void(bool)> pending;
    int asked = 0;
    // This hook keeps the callback instead of answering, so the test can answer late.
    dialog->setDefaultNameConfirmation([&](QWidget*, std::function<void(bool)> answer) {
        ++asked;
        pending = answer;
    });
    doubleClick(skip);
    EXPECT_EQ(asked, 1);
    // While a question is open, Save is ignored and shows no error either.
    QTest::mouseClick(save, Qt::LeftButton);  // nothing else is taken while the question is open
    ASSERT_TRUE(pending);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(error->isHidden());
    pending(true);
    // A second answer to the same question adds nothing.
    pending(true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (ClipCaptureNamingDecision{"", "1", false}));
}

TEST_F(ClipNamingDialogTest, TheDefaultNameQuestionIsAModalWindowWithOneButton) {
    dialog->setDefaultNameConfirmation(&ClipCaptureNamingDialog::askDefaultNameConfirmation);
    // The question is found as the application's active modal widget, cast to QDialog.
    const auto question = [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); };

    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    QDialog* shown = question();
    EXPECT_EQ(shown->windowTitle(), "Nombre por defecto");
    const auto labels = shown->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text() == "Esta captura se guardara con el nombre por defecto actual.";
    }));
    const auto buttons = shown->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Entendido");
    // Escape closes the question without confirming; the short wait gives a late result time to
    // show up, and none does.
    QTest::keyClick(shown, Qt::Key_Escape);  // closed without confirming
    EXPECT_TRUE(waitUntil([&] { return question() == nullptr; }));
    QTest::qWait(20);
    EXPECT_TRUE(results.empty());

    // Asked again, and confirmed from a zero timer, as a user would after it appears.
    QTimer::singleShot(0, [&] {
        if (QDialog* again = question()) QTest::mouseClick(again->findChild<QPushButton*>(), Qt::LeftButton);
    });
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0], (ClipCaptureNamingDecision{"", "1", false}));
    EXPECT_TRUE(waitUntil([&] { return question() == nullptr; }));
}

TEST(ClipSessionFinishedDialog, ClosesByItselfOnce) {
    QWidget window;
    window.resize(460, 260);
    // The dialog is parented to a window that is not yet shown.
    auto* dialog = new ClipSessionFinishedDialog(&window);
    int closed = 0;
    QObject::connect(dialog, &ClipSessionFinishedDialog::closed, [&] { ++closed; });
    dialog->setAutoCloseDelay(30);
    // The 30 ms delay had long passed before the window appeared, and still nothing closed.
    QTest::qWait(100);  // the delay counts from when it appears, not from its making
    EXPECT_EQ(closed, 0);
    window.show();
    for (const char* text : {"Captura continua finalizada",
                             "El proceso de toma de capturas en modo clip se ha detenido correctamente.",
                             "La ventana se cerrara automaticamente en 3 segundos."}) {
        const auto labels = dialog->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; })) << text;
    }
    EXPECT_TRUE(waitUntil([&] { return closed > 0; }));
    QTest::mouseClick(dialog->findChild<QPushButton*>("clipFinishedOk"), Qt::LeftButton);
    // A click on OK after the automatic close does not emit closed again.
    EXPECT_EQ(closed, 1);
    // The dialog is expected to end up covering the whole window.
    EXPECT_TRUE(waitUntil([&] { return dialog->geometry() == window.rect(); }));
}

TEST(ClipSessionFinishedDialog, OkClosesItOnce) {
    ClipSessionFinishedDialog dialog;
    EXPECT_EQ(ClipSessionFinishedDialog::kAutoCloseMs, 3000);
    int closed = 0;
    QObject::connect(&dialog, &ClipSessionFinishedDialog::closed, [&] { ++closed; });
    dialog.setAutoCloseDelay(40);
    dialog.show();
    auto* ok = dialog.findChild<QPushButton*>("clipFinishedOk");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    // A double click on OK emits closed once, and the wait past the 40 ms delay shows the timer no
    // longer fires.
    doubleClick(ok);
    EXPECT_EQ(closed, 1);
    QTest::qWait(120);  // past the delay: the timer was stopped
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace zentrova
