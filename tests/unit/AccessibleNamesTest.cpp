// What screen readers and UI automation find: the floating panel's buttons and the editor's
// controls by their names, and the toolkit's own dialogs in the user's language.
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "features/floating_button/presentation/PanelButton.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"
#include "l10n/AppLocalizations.h"
#include "main/AppLanguage.h"
#include "support/FloatingStack.h"
#include "ViewerScreenFixture.h"

#include <QAccessible>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// Gives an empty name when the widget has no accessible interface, and expectDistinctNames then
// reports it as unnamed.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Every widget's name is set and told apart from the others'.
template <typename W>
QStringList expectDistinctNames(const QList<W*>& widgets) {
    // Names are compared exactly, so two buttons that differ only in case still count as distinct.
    // The list keeps the widgets' order.
    QStringList names;
    for (W* widget : widgets) {
        const QString name = accessibleName(widget);
        EXPECT_FALSE(name.trimmed().isEmpty()) << widget->metaObject()->className() << " "
                                               << widget->objectName().toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names << name;
    }
    return names;
}

TEST(FloatingPanelNames, EveryButtonIsNamedAfterWhatItDoesAndTheSlotsAfterTheirProjects) {
    test::FloatingStack stack;
    QWidget window;
    window.resize(596, 96);
    // The window is the body's parent and deletes it.
    auto* body = new FloatingButtonBody(stack.floating, &window);
    body->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QList<PanelButton*> buttons = body->findChildren<PanelButton*>();
    // Ten buttons: open viewer, three quick-project slots, capture, four mode buttons and close.
    ASSERT_EQ(buttons.size(), 10);
    // Both lists are sorted before comparing, so the order findChildren returns does not matter;
    // only the set of names does.
    const auto names = [&] {
        QStringList all = expectDistinctNames(buttons);
        all.sort();
        return all;
    };
    QStringList expected{"Abrir visor", "Proyecto rápido 1: vacío", "Proyecto rápido 2: vacío",
                         "Proyecto rápido 3: vacío", "Capturar", "Modo pantalla", "Modo región",
                         "Modo clip", "Modo video", "Cerrar Zentrova"};
    expected.sort();
    EXPECT_EQ(names(), expected);

    // The slots say which project they hold, by the same letters the badge shows.
    const auto project = [](const char* id, const char* name) {
        ProjectEntity p;
        p.id = id;
        p.name = name;
        p.folderPath = QStringLiteral("/tmp/") + id;
        return p;
    };
    const ProjectEntity qa = project("p1", "qa"), release = project("p2", "2024 Release");
    // The ids list slot by slot: slot 1 holds p2, slot 2 is left empty by the empty id, and slot 3
    // holds p1.
    body->setState(stack.floating.state().copyWith({.projects = ProjectList{qa, release},
                                                    .quickProjectIds = QStringList{"p2", "", "p1"},
                                                    .captureMode = FloatingCaptureMode::video}));
    // Video mode renames the capture button from "Capturar" to "Grabar video"; the four mode
    // buttons keep their names.
    expected = QStringList{"Abrir visor", "Proyecto rápido 1: 202", "Proyecto rápido 2: vacío",
                           "Proyecto rápido 3: QAX", "Grabar video", "Modo pantalla", "Modo región",
                           "Modo clip", "Modo video", "Cerrar Zentrova"};
    expected.sort();
    EXPECT_EQ(names(), expected);
}

class EditorControlNames : public test::ViewerScreenFixture {};

// Only buttons visible on the page count, so hidden buttons may repeat a name without failing.
TEST_F(EditorControlNames, EveryButtonShownHasADistinctNameAndTheToolsTheirLabel) {
    const auto page = showPage();
    QList<QAbstractButton*> shown;
    for (auto* button : page->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(page.get())) shown << button;
    }
    expectDistinctNames(shown);
    // The label a sighted user reads, or the tooltip where the button shows an icon only.
    const std::pair<const char*, const char*> tools[] = {
        {"toolCursor", "Cursor"},        {"menuFormas", "Formas"},
        {"menuComentarios", "Comentarios"}, {"menuMarcado", "Marcado"},
        {"actionUndo", "Deshacer (Ctrl+Z)"}, {"actionRedo", "Rehacer (Ctrl+Y)"},
        {"actionImage", "Imagen"},       {"actionCopy", "Copiar al portapapeles"},
        {"actionShare", "Compartir"},    {"actionSave", "Guardar final"},
        {"zoomFit", "Fit"},              {"zoomActual", "100%"},
        {"zoomOut", "Alejar"},           {"zoomIn", "Acercar"}};
    // Each listed control must exist, must be among the shown buttons and must carry exactly the
    // expected name.
    for (const auto& [objectName, name] : tools) {
        auto* button = page->findChild<QAbstractButton*>(objectName);
        ASSERT_NE(button, nullptr) << objectName;
        EXPECT_TRUE(shown.contains(button)) << objectName;
        EXPECT_EQ(accessibleName(button), QString::fromUtf8(name)) << objectName;
    }
}

// The toolkit's folder picker, as the panel and the projects window open it.
struct PickerTexts {
    QStringList labels;
    QStringList buttons;
};
PickerTexts showFolderPicker() {
    QFileDialog picker(nullptr, QStringLiteral("Seleccionar carpeta del proyecto"));
    // Qt's own dialog is forced so that its labels and buttons exist as widgets that findChildren
    // can read; a native dialog has none.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    picker.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&picker));
    PickerTexts texts;
    for (auto* label : picker.findChildren<QLabel*>()) {
        if (label->isVisible()) texts.labels << label->text();
    }
    for (auto* button : picker.findChildren<QPushButton*>()) {
        // Ampersands are removed because they only mark the keyboard shortcut, e.g. "&Choose"
        // becomes "Choose".
        if (button->isVisible()) texts.buttons << button->text().remove(QLatin1Char('&'));
    }
    return texts;
}

TEST(ToolkitDialogLanguage, ThePickerSpeaksTheLanguageOurOwnTextsAreIn) {
    struct Case {
        const char* system;
        const char* language;  // of our own texts
        const char* lookIn;
        const char* choose;
        const char* cancel;
    };
    // es_MX expects the same texts as es_ES, so a regional Spanish locale still gets Spanish
    // dialogs.
    const Case cases[] = {
        {"es_ES", "es", "Ver en:", "Seleccionar", "Cancelar"},
        {"es_MX", "es", "Ver en:", "Seleccionar", "Cancelar"},
        {"en_US", "en", "Look in:", "Choose", "Cancel"},
        // Not a language of ours: English throughout, not French buttons under English titles.
        {"fr_FR", "en", "Look in:", "Choose", "Cancel"},
    };
    for (const auto& c : cases) {
        {
            // Scoped to the inner block, so the language it sets ends before the check that
            // follows the block.
            const AppLanguage language{QLocale(QString::fromLatin1(c.system))};
            // The default QLocale must now resolve to the expected language of our texts; for
            // fr_FR that is English.
            EXPECT_EQ(AppLocalizations::of(QLocale()).languageCode(), c.language) << c.system;
            const PickerTexts texts = showFolderPicker();
            EXPECT_TRUE(texts.labels.contains(c.lookIn)) << c.system << ": " << texts.labels.join('|').toStdString();
            EXPECT_TRUE(texts.buttons.contains(c.choose)) << c.system << ": " << texts.buttons.join('|').toStdString();
            EXPECT_TRUE(texts.buttons.contains(c.cancel)) << c.system << ": " << texts.buttons.join('|').toStdString();
        }
        // Ended, it leaves the process as it found it.
        EXPECT_EQ(showFolderPicker().buttons.contains("Cancel"), true) << c.system;
    }
}

}  // namespace
}  // namespace zentrova
