// Typing into a rich-text panel in place: the editor over the panel, every change reaching the
// editor's state, the toolbar's formatting commands, undo, the wheel, and the editor closing.
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerCanvasPainter.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "features/viewer/presentation/page/ViewerInlineRichTextEditor.h"
#include "features/viewer/presentation/page/ViewerPage.h"
#include "features/viewer/presentation/page/ViewerRichTextEditorView.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"
#include "ViewerScreenFixture.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

namespace zentrova {
namespace {

using Json = nlohmann::json;

class ViewerInlineRichTextTest : public test::ViewerScreenFixture {
protected:
    void SetUp() override {
        shot = writeImage("shot.png", {400, 300});
        page = showPage();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }

    ViewerInlineRichTextEditor& editor() const { return *page->richTextEditor(); }
    ViewerRichTextEditorView* view() const { return editor().view(); }
    ViewerCanvas* canvas() const { return page->canvas(); }
    const AnnotationElement& panel() const { return annotation(panelId); }
    QRectF panelBox() const {
        return ViewerCompositionHelper::richTextPanelRect(panel(), &elements(), canvas()->zoom());
    }

    // A click as the mouse makes it, on the canvas.
    void clickCanvas(QPointF at) {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, at.toPoint());
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at.toPoint());
        test::pump(10);
    }
    // A real double click: press, release, then the double-click press and its release.
    void doubleClickCanvas(QPointF at) {
        clickCanvas(at);
        QMouseEvent press(QEvent::MouseButtonDblClick, at, canvas()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(canvas(), &press);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at.toPoint());
        test::pump(10);
    }
    // Places a panel with the panel tool at the given canvas point.
    void placePanel(QPointF at) {
        bloc.add(ViewerToolChanged{AnnotationType::richTextPanel});
        clickCanvas(at);
        panelId = s().selectedElementId.value_or(QString());
        ASSERT_FALSE(panelId.isEmpty());
        ASSERT_EQ(panel().type, AnnotationType::richTextPanel);
    }
    // Selects text of the view's document from `from` to `to`.
    void selectText(int from, int to) {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
        test::pump(5);
    }
    Json delta() const { return Json::parse(panel().richTextDelta.value_or(QString()).toStdString()); }

    QString shot;
    QString panelId;
    std::unique_ptr<ViewerPage> page;
};

TEST_F(ViewerInlineRichTextTest, APlacedPanelOpensForTypingAndAClickOutsideShowsItPainted) {
    open(shot);
    placePanel({300, 200});
    // Open at once, over the panel's box, with the keyboard, the painted panel left out.
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->hasFocus(); }));
    EXPECT_TRUE(editor().isInlineEditing());
    EXPECT_TRUE(editor().overlay()->isVisible());
    EXPECT_EQ(editor().overlay()->geometry(), panelBox().toAlignedRect());
    EXPECT_EQ(editor().hiddenElementId(), panelId);
    const size_t steps = s().undoStack.size();

    events.clear();
    QTest::keyClicks(view(), QStringLiteral("Hola mundo"));
    QTest::keyClick(view(), Qt::Key_Return);
    QTest::keyClicks(view(), QStringLiteral("dos"));
    EXPECT_EQ(count<ViewerSelectedElementRichTextUpdated>(), 14);  // one per change
    EXPECT_EQ(panel().text, "Hola mundo\ndos");
    EXPECT_EQ(delta(), Json::parse(R"([{"insert":"Hola mundo\ndos\n"}])"));
    EXPECT_EQ(s().undoStack.size(), steps + 1);  // the run of typing is one step

    // Delete and Backspace edit the text, never the panel; Shift+Enter is a new line too.
    QTest::keyClick(view(), Qt::Key_Backspace);
    QTest::keyClick(view(), Qt::Key_Home);
    QTest::keyClick(view(), Qt::Key_Delete);
    QTest::keyClick(view(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(count<ViewerElementDeleted>(), 0);
    EXPECT_EQ(panel().text, "Hola mundo\n\no");

    // A click outside writes the content once more and hands the panel back to the painter.
    events.clear();
    clickCanvas(panelBox().bottomRight() + QPointF(60, 60));
    EXPECT_EQ(count<ViewerSelectedElementRichTextUpdated>(), 1);
    EXPECT_EQ(sent<ViewerSelectedElementRichTextUpdated>()[0].plainText, "Hola mundo\n\no");
    EXPECT_FALSE(editor().hiddenElementId());
    EXPECT_FALSE(editor().overlay()->isVisible());
    EXPECT_EQ(panel().text, "Hola mundo\n\no");
}

TEST_F(ViewerInlineRichTextTest, TheDocumentAPanelOpensWith) {
    struct Case {
        std::optional<QString> delta;
        QString text;
        QString plain;
        QString json;
    };
    const std::vector<Case> cases{
        {QString(), QStringLiteral("palabra   \n"), QStringLiteral("palabra"), R"([{"insert":"palabra\n"}])"},
        {QStringLiteral("  "), QStringLiteral("uno"), QStringLiteral("uno"), R"([{"insert":"uno\n"}])"},
        // A Delta that cannot be read: the painter shows the plain text, and so does the editor.
        {QStringLiteral("{not json"), QStringLiteral("Hola mundo"), QStringLiteral("Hola mundo"),
         R"([{"insert":"Hola mundo\n"}])"},
        {QStringLiteral(R"({"insert":"x"})"), QStringLiteral("uno"), QStringLiteral("uno"), R"([{"insert":"uno\n"}])"},
        {QStringLiteral(R"( [ {"insert": "Hola"} ] )"), QStringLiteral("Hola"), QStringLiteral("Hola"),
         R"([{"insert":"Hola\n"}])"},
        {QStringLiteral(R"([{"insert":"\ud800"}])"), QString(), QString(), R"([{"insert":"\n"}])"},
        {QStringLiteral(R"([{"insert":"A","attributes":{"bold":true,"underline":true}},{"insert":{"image":"x"}},)"
                        R"({"insert":"b","attributes":{"color":"#12"}},{"insert":"\n","attributes":{"align":"right"}}])"),
         QString(), QStringLiteral("Ab"), QString()},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta.value_or(QStringLiteral("(none)")).toStdString());
        AnnotationElement a = markAt(QStringLiteral("p"), AnnotationType::richTextPanel, {100, 100}, QPointF(460, 300));
        a.richTextDelta = c.delta;
        a.text = c.text;
        const QString image = writeImage(QStringLiteral("doc%1.png").arg(++round), {400, 300});
        openDocument(image, {frameAt(QStringLiteral("base"), image, {550, 300, 400, 300}), a});
        bloc.add(ViewerToolChanged{AnnotationType::selection});
        bloc.add(ViewerElementSelected{QStringLiteral("p")});
        ASSERT_NE(editor().document(), nullptr);
        EXPECT_FALSE(editor().isInlineEditing());  // selected, not typed in: the painted panel shows
        EXPECT_EQ(ViewerRichTextCodec::plainTextFromDocument(*editor().document()), c.plain);
        if (!c.json.isEmpty()) {
            EXPECT_EQ(ViewerRichTextCodec::deltaJsonFromDocument(*editor().document()), c.json);
        }
        // Opened and closed untouched: nothing is written, nothing to undo, however the stored
        // form was written.
        panelId = QStringLiteral("p");
        const AnnotationElement stored = panel();
        const size_t steps = s().undoStack.size();
        editor()._beginRichTextEditing(panelId);
        ASSERT_TRUE(test::waitUntil([&] { return view()->hasFocus(); }));
        QTest::keyClick(view(), Qt::Key_Escape);
        EXPECT_EQ(panel(), stored);
        EXPECT_EQ(s().undoStack.size(), steps);
        // Typing into what was read keeps the rest of the text.
        editor()._beginRichTextEditing(panelId);
        ASSERT_TRUE(test::waitUntil([&] { return view()->hasFocus(); }));
        QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view(), QStringLiteral("Z"));
        EXPECT_EQ(panel().text, c.plain + QStringLiteral("Z"));
        bloc.add(ViewerElementSelected{std::nullopt});
        EXPECT_EQ(editor().document(), nullptr);
    }
}

TEST_F(ViewerInlineRichTextTest, FormattingCommandsAreOneStepEachAndUndoBringsTheTextBack) {
    open(shot);
    placePanel({300, 200});
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->hasFocus(); }));
    QTest::keyClicks(view(), QStringLiteral("uno dos tres"));
    const size_t typed = s().undoStack.size();

    // The toolbar acts through the runtime the page hands it.
    selectText(4, 7);
    std::optional<ViewerRichTextPanelRuntime> runtime = editor()._buildRichTextRuntime();
    ASSERT_TRUE(runtime && runtime->hasSelection);
    EXPECT_FALSE(runtime->isBold);
    runtime->toggleBold();
    runtime->applyColor(0x80FF0000);  // the alpha never reaches the document
    runtime = editor()._buildRichTextRuntime();
    EXPECT_TRUE(runtime->isBold);
    EXPECT_EQ(runtime->textColor, 0xFFFF0000u);
    runtime->applyAlignment(ViewerTextPanelAlignment::center);
    EXPECT_EQ(delta(), Json::parse(R"([{"insert":"uno "},{"attributes":{"bold":true,"color":"#FF0000"},"insert":"dos"},)"
                                   R"({"insert":" tres"},{"attributes":{"align":"center"},"insert":"\n"}])"));
    EXPECT_EQ(s().undoStack.size(), typed + 3);
    EXPECT_TRUE(view()->hasFocus());  // the keyboard stays in the text

    // Ctrl+Z in the text is the editor's undo: the last formatting goes, the rest stays.
    events.clear();
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(count<ViewerUndoRequested>(), 1);
    EXPECT_EQ(s().undoStack.size(), typed + 2);
    EXPECT_EQ(delta(), Json::parse(R"([{"insert":"uno "},{"attributes":{"bold":true,"color":"#FF0000"},"insert":"dos"},)"
                                   R"({"insert":" tres\n"}])"));
    QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(delta(), Json::parse(R"([{"insert":"uno dos tres\n"}])"));
    EXPECT_EQ(panel().text, "uno dos tres");

    // Undo while typing in it: the undone text is painted (undo clears the selection, which
    // closes the editor).
    bloc.add(ViewerElementSelected{panelId});
    editor()._beginRichTextEditing(panelId);
    ASSERT_TRUE(test::waitUntil([&] { return view()->hasFocus(); }));
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view(), QStringLiteral(" cuatro"));
    QTest::keyClick(view(), Qt::Key_B, Qt::ControlModifier);  // the keyboard's bold, on a bare caret
    QTest::keyClicks(view(), QStringLiteral("!"));
    EXPECT_EQ(panel().text, "uno dos tres cuatro!");
    QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panel().text, "uno dos tres cuatro");
    EXPECT_EQ(editor().document(), nullptr);
    QTest::keyClick(page.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(panel().text, "uno dos tres cuatro!");
    EXPECT_EQ(delta().back(), Json::parse(R"({"insert":"\n"})"));
}

TEST_F(ViewerInlineRichTextTest, ADoubleClickOnThePaintedPanelEditsItAtEveryZoom) {
    for (const double zoom : {1.0, 2.0, 0.75}) {
        SCOPED_TRACE(zoom);
        open(shot);
        placePanel({300, 200});
        clickCanvas({20, 20});  // away: painted, deselected
        ASSERT_EQ(editor().document(), nullptr);
        bloc.add(ViewerZoomChanged{zoom});
        test::pump(20);
        const QRectF box = panelBox();
        doubleClickCanvas(box.center());
        ASSERT_TRUE(test::waitUntil([&] { return view() && view()->hasFocus(); }));
        EXPECT_EQ(s().selectedElementId, panelId);
        EXPECT_EQ(editor().overlay()->geometry(), box.toAlignedRect());
        // The text sits inside the painter's insets.
        const QRect text = view()->geometry().translated(editor().overlay()->pos());
        const double scale = std::clamp(box.width() / 360.0, 0.25, 4.0);
        EXPECT_NEAR(text.left(), box.left() + std::clamp(18 * scale, 8.0, 30.0), 1.0);
        EXPECT_NEAR(text.top(), box.top() + std::clamp(16 * scale, 8.0, 24.0), 1.0);
        QTest::keyClicks(view(), QStringLiteral("x"));
        EXPECT_EQ(panel().text, "x");
        // Escape ends typing and shows the painted panel; the panel stays selected.
        QTest::keyClick(view(), Qt::Key_Escape);
        EXPECT_FALSE(editor().isInlineEditing());
        EXPECT_EQ(s().selectedElementId, panelId);
    }
}

TEST_F(ViewerInlineRichTextTest, TheToolbarKeepsTheTextsKeyboardAndEachChangeAroundTypingIsItsOwnStep) {
    open(shot);
    placePanel({300, 200});
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->hasFocus(); }));
    QTest::keyClicks(view(), QStringLiteral("uno"));
    const size_t typed = s().undoStack.size();

    // A click on a control of the toolbar's row leaves the keyboard in the text (the control in
    // view, where a click reaches it and its parents).
    auto* shadow = page->toolbar()->findChild<QAbstractButton*>(QStringLiteral("propertyShadow"));
    ASSERT_NE(shadow, nullptr);
    // The row is laid out again when the panel's properties appear; on a busy machine that can
    // come after a first scroll, so scroll until the control really is under the pointer.
    auto* row = page->toolbar()->findChild<QScrollArea*>();
    ASSERT_TRUE(test::waitUntil([&] {
        row->ensureWidgetVisible(shadow);
        return page->childAt(shadow->mapTo(page.get(), shadow->rect().center())) == shadow;
    }));
    QTest::mouseClick(shadow, Qt::LeftButton);
    test::pump(10);
    EXPECT_TRUE(view()->hasFocus());
    EXPECT_TRUE(editor().isInlineEditing());
    EXPECT_EQ(s().undoStack.size(), typed + 1);

    // Typing after it is a step of its own: one undo takes back the typing only.
    QTest::keyClicks(view(), QStringLiteral(" dos"));
    EXPECT_EQ(s().undoStack.size(), typed + 2);
    const bool shadowAfterClick = panel().hasShadow;
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panel().text, "uno");
    EXPECT_EQ(panel().hasShadow, shadowAfterClick);

    // A change from outside while the panel is typed in: the editor shows it, the caret at the
    // start, and sends nothing back.
    bloc.add(ViewerElementSelected{panelId});
    editor()._beginRichTextEditing(panelId);
    ASSERT_TRUE(test::waitUntil([&] { return view()->hasFocus(); }));
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    events.clear();
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("otro"), QStringLiteral(R"([{"insert":"otro\n"}])")});
    EXPECT_EQ(ViewerRichTextCodec::plainTextFromDocument(*editor().document()), "otro");
    EXPECT_EQ(view()->textCursor().position(), 0);
    EXPECT_EQ(count<ViewerSelectedElementRichTextUpdated>(), 1);  // the one sent above
    // The editor keeps no history of its own behind the editor's back.
    EXPECT_FALSE(editor().document()->isUndoRedoEnabled());
}

TEST_F(ViewerInlineRichTextTest, TheWheelOverTheEditedPanelScrollsItsTextAndNeverZooms) {
    open(shot);
    placePanel({300, 200});
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->hasFocus(); }));
    const double zoom = s().canvasZoom;
    // To the widget under the pointer, then up through its parents while they leave it, as Qt
    // carries a real wheel turn (one sent by hand is not carried).
    const auto wheel = [&](QPointF onCanvas, int delta) {
        const QPointF inPage = canvas()->mapTo(page.get(), onCanvas);
        for (QWidget* w = page->childAt(inPage.toPoint()); w; w = w->parentWidget()) {
            const QPointF local = w->mapFrom(page.get(), inPage);
            QWheelEvent event(local, w->mapToGlobal(local), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase,
                              false);
            event.ignore();
            QApplication::sendEvent(w, &event);
            if (event.isAccepted() || w == page.get()) break;
        }
        test::pump(5);
    };
    events.clear();
    wheel(panelBox().center(), -120);  // text that fits: taken, nothing moves
    EXPECT_EQ(count<ViewerZoomChanged>(), 0);
    for (int i = 0; i < 30; ++i) QTest::keyClick(view(), Qt::Key_Return);
    QTest::keyClicks(view(), QStringLiteral("fin"));
    view()->verticalScrollBar()->setValue(0);
    wheel(panelBox().center(), -120);
    EXPECT_GT(view()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(count<ViewerZoomChanged>(), 0);
    EXPECT_EQ(s().canvasZoom, zoom);
    wheel(panelBox().bottomRight() + QPointF(40, 40), 120);  // beside it the wheel zooms
    EXPECT_EQ(count<ViewerZoomChanged>(), 1);
}

}  // namespace
}  // namespace zentrova

namespace zentrova {
namespace {

// Typing into the panel being edited makes a new frame per key; the canvas under the editor
// paints the same, so only a change that shows asks for a repaint.
TEST(ViewerCanvasPainterHiddenPanel, OnlyChangesThatShowRepaint) {
    AnnotationElement panel;
    panel.id = QStringLiteral("p");
    panel.type = AnnotationType::richTextPanel;
    panel.position = {10, 10};
    panel.endPosition = QPointF(370, 250);
    panel.text = QStringLiteral("uno");
    AnnotationElement arrow;
    arrow.id = QStringLiteral("a");
    arrow.type = AnnotationType::arrow;
    arrow.position = {400, 10};
    arrow.endPosition = QPointF(500, 90);
    const auto frame = [](const AnnotationElement& p, const AnnotationElement& a) {
        return FrameState::create({800, 600}, {p, a}, 0xFF111111);
    };
    const FramePtr before = frame(panel, arrow);
    AnnotationElement typed = panel, moved = panel, recoloured = arrow;
    typed.text = QStringLiteral("uno dos");
    typed.richTextDelta = QStringLiteral(R"([{"insert":"uno dos\n"}])");
    moved.position = {20, 10};
    recoloured.color = arrow.color ^ 0x00FFFFFFu;
    struct Case {
        const char* what;
        FramePtr after;
        std::optional<QString> hidden;
        bool repaints;
    };
    const std::vector<Case> cases{
        {"the hidden panel's text", frame(typed, arrow), QStringLiteral("p"), false},
        {"the panel's text while painted", frame(typed, arrow), std::nullopt, true},
        {"the hidden panel moved", frame(moved, arrow), QStringLiteral("p"), true},
        {"another mark", frame(panel, recoloured), QStringLiteral("p"), true},
        {"another mark hidden", frame(typed, arrow), QStringLiteral("a"), true},
    };
    for (const Case& c : cases) {
        const ViewerCanvasPainter previous(before, QStringLiteral("p"), 1.0, c.hidden);
        EXPECT_EQ(ViewerCanvasPainter(c.after, QStringLiteral("p"), 1.0, c.hidden).shouldRepaint(previous), c.repaints)
            << c.what;
    }
}

}  // namespace
}  // namespace zentrova
