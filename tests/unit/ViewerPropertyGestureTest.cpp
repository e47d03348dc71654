// Holding a toolbar slider, and waiting on the colour picker, while the rest of the editor
// goes on: a hold is one undo step however it ends, and leaves nothing open behind it; a
// colour answers only for the element it was asked for.
#include "features/viewer/presentation/toolbar/ViewerColorPicker.h"
#include "features/viewer/presentation/toolbar/ViewerRecentColors.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarColorField.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarContextProperties.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarPanelStyleButton.h"
#include "ViewerScreenFixture.h"
#include "core/utils/Await.h"

#include <QAction>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace zentrova {
namespace {

// Answers only when the test lets it (`answer`), as a window-modal picker answers whenever
// the user is done.
class WaitingPicker : public ViewerColorPicker {
public:
    QCoro::Task<std::uint32_t> pick(QWidget*, std::uint32_t initial, QString, std::vector<std::uint32_t>) override {
        ++asked;
        const int fired = co_await async::waitForAny(&_gate, -1, &QAction::triggered);
        co_return fired == 0 ? _answer : initial;
    }
    void answer(std::uint32_t argb) {
        _answer = argb;
        _gate.trigger();
    }
    int asked = 0;

private:
    QAction _gate;
    std::uint32_t _answer = 0;
};

class ViewerPropertyGestureTest : public test::ViewerScreenFixture {
protected:
    void SetUp() override {
        ViewerRecentColors::annotation().clear();
        ViewerRecentColors::frame().clear();
        toolbar = std::make_unique<ViewerToolbar>(bloc, dialogs, nullptr, &picker);
        toolbar->resize(2400, 66);
        toolbar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
    }
    template <typename W = QWidget>
    W* find(const char* name) const {
        return toolbar->contextProperties()->findChild<W*>(QString::fromLatin1(name));
    }
    QString selectedArrow(QPointF at) {
        const QString arrow = place(AnnotationType::arrow, at, at + QPointF(100, 50));
        bloc.add(ViewerToolChanged{AnnotationType::selection});
        bloc.add(ViewerElementSelected{arrow});
        test::pump(10);
        return arrow;
    }
    QString selectedPanel(QPointF at) {
        bloc.add(ViewerToolChanged{AnnotationType::richTextPanel});
        bloc.add(ViewerRichTextPanelAdded{at});
        bloc.add(ViewerToolChanged{AnnotationType::selection});
        const QString panel = s().selectedElementId.value_or(QString());
        bloc.add(ViewerElementSelected{panel});
        test::pump(10);
        return panel;
    }
    ViewerToolbarPanelStyleMenu* openPanelMenu() {
        find<ViewerToolbarPanelStyleButton>("propertyPanelStyle")->openMenu();
        return find<ViewerToolbarPanelStyleButton>("propertyPanelStyle")->menu();
    }
    // Presses the handle and drags it `steps` times 10 pixels right; the button stays down.
    static QPoint pressAndDrag(QSlider* slider, int steps) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->value();
        option.sliderValue = slider->value();
        QPoint at = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        return dragBy(slider, at, steps);
    }
    static QPoint dragBy(QSlider* slider, QPoint at, int steps) {
        for (int i = 0; i < steps; ++i) {
            at += QPoint(10, 0);
            QMouseEvent move(QEvent::MouseMove, QPointF(at), slider->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(slider, &move);
            test::pump(5);
        }
        return at;
    }

    WaitingPicker picker;
    std::unique_ptr<ViewerToolbar> toolbar;
};

// A hold cut short before its release (Escape closing the panel menu, the toolbar hidden or
// destroyed) is still one step, and the edits after it are steps of their own: undo and
// redo then walk through them one by one.
TEST_F(ViewerPropertyGestureTest, AHoldCutShortIsOneStepAndLeavesLaterEditsTheirOwn) {
    enum class Cut { escapeOnPanelMenu, toolbarHidden, toolbarDestroyed };
    for (const Cut cut : {Cut::escapeOnPanelMenu, Cut::toolbarHidden, Cut::toolbarDestroyed}) {
        SCOPED_TRACE(static_cast<int>(cut));
        if (!toolbar) SetUp();
        open(writeImage(QStringLiteral("shot-%1.png").arg(static_cast<int>(cut)), {400, 300}));
        const QString panel = selectedPanel({600, 350});
        const size_t steps = s().undoStack.size();
        const FramePtr before = s().frame;
        if (cut == Cut::escapeOnPanelMenu) {
            QPointer<ViewerToolbarPanelStyleMenu> menu = openPanelMenu();
            ASSERT_TRUE(menu && menu->isVisible());
            pressAndDrag(menu->findChild<ViewerToolbarLabeledSlider*>("panelBorderWidth")->slider(), 4);
            QTest::keyClick(menu.data(), Qt::Key_Escape);
            test::pump(10);
            ASSERT_FALSE(menu && menu->isVisible());
        } else {
            pressAndDrag(find<ViewerToolbarLabeledSlider>("propertyTextSize")->slider(), 4);
            if (cut == Cut::toolbarHidden) toolbar->hide();
            else toolbar.reset();
            test::pump(10);
        }
        const FramePtr held = s().frame;
        ASSERT_NE(held, before) << "the hold changed the panel";
        EXPECT_EQ(s().undoStack.size(), steps + 1) << "the hold is one step as it ends";
        // Later edits: two property changes and two new arrows, each a step of its own.
        // (New panels take the last colour chosen: each round picks another.)
        bloc.add(ViewerPropertiesChanged{.color = 0xFF00FF00 + static_cast<std::uint32_t>(cut)});
        bloc.add(ViewerPropertiesChanged{.textSize = 30});
        EXPECT_EQ(s().undoStack.size(), steps + 3);
        place(AnnotationType::arrow, {500, 400}, QPointF(600, 450));
        place(AnnotationType::arrow, {520, 420}, QPointF(620, 470));
        const size_t count = elements().size();
        bloc.add(ViewerUndoRequested{});
        EXPECT_EQ(elements().size(), count - 1) << "one undo takes only the last arrow";
        bloc.add(ViewerRedoRequested{});
        EXPECT_EQ(elements().size(), count) << "and redo gives it back";
        for (int i = 0; i < 4; ++i) bloc.add(ViewerUndoRequested{});
        EXPECT_EQ(s().frame, held) << "back to what the hold left, step by step";
        bloc.add(ViewerUndoRequested{});
        EXPECT_EQ(s().frame, before);
        (void)panel;
        toolbar.reset();
    }
}

// Ctrl+Z while a handle is dragged takes back the drag so far, and only the drag; the rest
// of the drag and its release record nothing more, and the next change is its own step.
TEST_F(ViewerPropertyGestureTest, UndoDuringAHandleDragTakesBackTheDragOnly) {
    open(writeImage("shot.png", {400, 300}));
    const QString arrow = selectedArrow({600, 400});
    bloc.add(ViewerPropertiesChanged{.color = 0xFF00FF00});
    const size_t steps = s().undoStack.size();
    QSlider* slider = find<ViewerToolbarLabeledSlider>("propertyStrokeWidth")->slider();
    QPoint at = pressAndDrag(slider, 3);
    ASSERT_GT(annotation(arrow).strokeWidth, 4);
    const FramePtr dragged = s().frame;

    bloc.add(ViewerUndoRequested{});
    EXPECT_EQ(annotation(arrow).strokeWidth, 4);
    EXPECT_EQ(annotation(arrow).color, 0xFF00FF00u) << "the change before the drag stays";
    EXPECT_EQ(s().undoStack.size(), steps);
    ASSERT_FALSE(s().redoStack.empty());
    EXPECT_EQ(s().redoStack.back(), dragged);

    at = dragBy(slider, at, 3);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    test::pump(10);
    EXPECT_EQ(s().undoStack.size(), steps) << "the release records nothing more";
    bloc.add(ViewerRedoRequested{});
    EXPECT_EQ(s().frame, dragged);
    bloc.add(ViewerElementSelected{arrow});
    bloc.add(ViewerPropertiesChanged{.color = 0xFF0000FF});
    EXPECT_EQ(s().undoStack.size(), steps + 2);
}

// Held on its groove, a slider steps on and on: the row stays as it is under the pressed
// slider, and the whole hold is one step.
TEST_F(ViewerPropertyGestureTest, HoldingTheGrooveKeepsTheSliderAndIsOneStep) {
    open(writeImage("shot.png", {400, 300}));
    const QString arrow = selectedArrow({600, 400});
    const size_t steps = s().undoStack.size();
    QPointer<QSlider> slider = find<ViewerToolbarLabeledSlider>("propertyStrokeWidth")->slider();
    const QPoint end(slider->width() - 3, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, end);
    test::pump(10);
    EXPECT_EQ(annotation(arrow).strokeWidth, 5) << "the press steps at once";
    ASSERT_TRUE(slider && find<ViewerToolbarLabeledSlider>("propertyStrokeWidth")->slider() == slider)
        << "the row was rebuilt under the pressed slider";
    ASSERT_TRUE(test::waitUntil([&] { return annotation(arrow).strokeWidth >= 7; })) << "the steps repeat";
    ASSERT_TRUE(slider && find<ViewerToolbarLabeledSlider>("propertyStrokeWidth")->slider() == slider);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
    test::pump(10);
    const double reached = annotation(arrow).strokeWidth;
    EXPECT_EQ(s().undoStack.size(), steps + 1);
    EXPECT_EQ(find<ViewerToolbarLabeledSlider>("propertyStrokeWidth")->label(),
              QStringLiteral("Grosor %1").arg(reached)) << "after the release the row shows where it ended";
    bloc.add(ViewerUndoRequested{});
    EXPECT_EQ(annotation(arrow).strokeWidth, 4);
}

// The picker waits for the user while the editor goes on: its answer is for the element it
// was opened for, and is dropped when another is selected by then.
TEST_F(ViewerPropertyGestureTest, APickedColourGoesOnlyToTheElementItWasPickedFor) {
    open(writeImage("shot.png", {400, 300}));
    const QString other = selectedArrow({500, 500});
    const QString panel = selectedPanel({600, 350});
    const AnnotationElement otherBefore = annotation(other);
    const AnnotationElement panelBefore = annotation(panel);
    struct Case {
        const char* what;
        std::function<void()> openPicker;
    };
    const std::vector<Case> cases = {
        {"colour field",
         [&] {
             QTest::mouseClick(find<ViewerToolbarColorField>("propertyColor")->dropdown(), Qt::LeftButton);
             auto* menu = find<ViewerToolbarColorField>("propertyColor")->menu();
             QTest::mouseClick(menu->findChild<QPushButton*>("customColor"), Qt::LeftButton);
         }},
        {"panel border",
         [&] { QTest::mouseClick(openPanelMenu()->findChild<QPushButton*>("customBorder"), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bloc.add(ViewerElementSelected{panel});
        test::pump(10);
        const int asked = picker.asked;
        c.openPicker();
        test::pump(10);
        ASSERT_EQ(picker.asked, asked + 1);
        bloc.add(ViewerElementSelected{other});
        test::pump(10);
        picker.answer(0xFF123456);
        test::pump(20);
        EXPECT_TRUE(annotation(other) == otherBefore) << "the colour went to the element selected meanwhile";
        EXPECT_TRUE(annotation(panel) == panelBefore);
    }
    // Still selected when the answer comes: it applies.
    bloc.add(ViewerElementSelected{panel});
    test::pump(10);
    QTest::mouseClick(openPanelMenu()->findChild<QPushButton*>("customBorder"), Qt::LeftButton);
    test::pump(10);
    picker.answer(0xFF123456);
    test::pump(20);
    EXPECT_EQ(annotation(panel).panelBorderColor, 0xFF123456u);
}

}  // namespace
}  // namespace zentrova
