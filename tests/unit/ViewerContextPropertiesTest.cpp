// The toolbar's contextual properties, driven as a user drives them: real clicks on the
// controls of a shown toolbar over a real editor state machine.
#include "features/viewer/presentation/toolbar/ViewerColorPicker.h"
#include "features/viewer/presentation/toolbar/ViewerColorPickerDialog.h"
#include "features/viewer/presentation/toolbar/ViewerRecentColors.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarColorField.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarCompactMenuButton.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarContextProperties.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarPanelStyleButton.h"
#include "ViewerScreenFixture.h"
#include "core/utils/Detached.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace zentrova {
namespace {

// Answers as the test queues; an empty queue is a cancel, which answers the starting colour.
class StandInPicker : public ViewerColorPicker {
public:
    // One record per pick call, keeping the start colour, heading and recent list exactly as the
    // toolbar passed them, so tests can check what the picker was asked.
    struct Asked {
        std::uint32_t initial;
        QString heading;
        std::vector<std::uint32_t> recent;
    };
    // Logs the request first, then answers the front of the queue; with the queue empty it answers
    // the start colour, which is how a cancelled picker behaves. For example, queuing {0xFF123456}
    // and clicking twice answers 0xFF123456 and then the second call's initial.
    QCoro::Task<std::uint32_t> pick(QWidget*, std::uint32_t initial, QString heading,
                                    std::vector<std::uint32_t> recent) override {
        asked.push_back({initial, heading, recent});
        std::uint32_t answer = initial;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    // Consumed front first, one entry per pick call; tests fill it before clicking a custom-colour
    // button.
    std::deque<std::uint32_t> answers;
    // Grows by one on every pick call, whether or not an answer was queued.
    std::vector<Asked> asked;
};

// Builds a shown toolbar over the fixture's bloc and dialogs, with the queued picker, so each test
// drives the row through real mouse clicks.
class ViewerContextPropertiesTest : public test::ViewerScreenFixture {
protected:
    // The three recent-colour lists are reached through static accessors and outlive a single
    // test; clearing them keeps later checks on remembered colours from seeing colours picked in
    // earlier tests.
    void SetUp() override {
        ViewerRecentColors::annotation().clear();
        ViewerRecentColors::highlight().clear();
        ViewerRecentColors::frame().clear();
        // The toolbar holds the picker's address, and the picker is declared before the toolbar,
        // so members are destroyed toolbar first and the picker outlives it.
        toolbar = std::make_unique<ViewerToolbar>(bloc, dialogs, nullptr, &picker);
        toolbar->resize(2400, 66);
        toolbar->show();
        // Clicks and visibility checks need a window that has really been exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
    }
    template <typename W = QWidget>
    W* find(const char* name) const {
        // Searches only inside the context-properties row, by object name; it returns null when no
        // child has that name.
        return toolbar->contextProperties()->findChild<W*>(QString::fromLatin1(name));
    }
    // The controls the row shows now, by name.
    QStringList shown() const {
        // The names come back in this fixed list's order, not in layout order, so every expected
        // list in the cases must follow this order.
        QStringList names;
        // A hidden row reports nothing at all, whatever its children say.
        if (!toolbar->contextProperties()->isVisible()) return names;
        for (const char* name : {"propertyColor", "propertyStrokeWidth", "propertyOpacity", "propertyTextSize",
                                 "stepMarkerNext", "propertyEditText", "propertyFont", "propertyBold",
                                 "propertyHighlight", "alignCenter", "propertyPanelStyle", "eraserHint",
                                 "propertyFrameColor", "propertyFramePadding", "imageFrameDefault"}) {
            // Visibility is judged relative to the toolbar, so a control the row has hidden is
            // left out even though the toolbar is shown.
            if (auto* w = find(name); w && w->isVisibleTo(toolbar.get())) names << QString::fromLatin1(name);
        }
        return names;
    }
    ViewerToolbarLabeledSlider* slider(const char* name) const { return find<ViewerToolbarLabeledSlider>(name); }
    // A click on the groove near one end: one step that way.
    void clickGroove(const char* name, bool toMaximum) {
        // Three pixels in from an end, at mid-height, lands on the groove rather than the handle,
        // so the click pages one step instead of grabbing. For example, an arrow width of 4
        // becomes 5.
        QSlider* s = slider(name)->slider();
        const QPoint at(toMaximum ? s->width() - 3 : 3, s->height() / 2);
        QTest::mouseClick(s, Qt::LeftButton, {}, at);
        test::pump(10);
    }
    // The check is EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
    // functions that return void.
    ViewerToolbarColorMenuPanel* openColorMenu(const char* field) {
        QTest::mouseClick(find<ViewerToolbarColorField>(field)->dropdown(), Qt::LeftButton);
        auto* menu = find<ViewerToolbarColorField>(field)->menu();
        EXPECT_TRUE(menu && menu->isVisible());
        return menu;
    }
    void clickSwatch(QWidget* menu, std::uint32_t argb) {
        // Disabled swatches are skipped and only the first match is clicked, so a colour shown
        // twice is applied once; a test fails when no enabled swatch has that colour.
        for (auto* swatch : menu->findChildren<ViewerToolbarColorSwatch*>()) {
            if (swatch->argb() == argb && swatch->isEnabled()) {
                QTest::mouseClick(swatch, Qt::LeftButton);
                test::pump(10);
                return;
            }
        }
        ADD_FAILURE() << "no swatch " << std::hex << argb;
    }
    void clickCustom(QWidget* menu, const char* name = "customColor") {
        // Pumps longer than the other helpers, so that the picker's answer has been applied by the
        // time the test checks it.
        QTest::mouseClick(menu->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        test::pump(20);
    }
    void click(const char* name) {
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
        test::pump(10);
    }
    // Holds every ViewerPropertiesChanged sent since the fixture's events were last cleared; tests
    // clear events before the step they want to isolate.
    std::vector<ViewerPropertiesChanged> properties() const { return sent<ViewerPropertiesChanged>(); }
    // Places a panel with the panel tool and then returns to selection; the id is read from the
    // selection, and it comes back empty when nothing was selected, which callers assert against.
    QString placePanel(QPointF at) {
        bloc.add(ViewerToolChanged{AnnotationType::richTextPanel});
        bloc.add(ViewerRichTextPanelAdded{at});
        bloc.add(ViewerToolChanged{AnnotationType::selection});
        return s().selectedElementId.value_or(QString());
    }

    // Declared before the toolbar so it is destroyed after it.
    StandInPicker picker;
    std::unique_ptr<ViewerToolbar> toolbar;
};

TEST_F(ViewerContextPropertiesTest, WhatIsShownFollowsToolAndSelection) {
    // open returns the base image's id, used below as the selected-image case.
    const QString base = open(writeImage("shot.png", {400, 300}));
    const QString marker = place(AnnotationType::stepMarker, {600, 350});
    const QString arrow = place(AnnotationType::arrow, {600, 400}, QPointF(700, 450));
    struct Case {
        const char* what;
        AnnotationType tool;
        std::optional<QString> selected;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"selection, nothing selected", AnnotationType::selection, std::nullopt, {}},
        {"selected step marker", AnnotationType::selection, marker,
         {"propertyColor", "propertyTextSize", "stepMarkerNext", "propertyEditText"}},
        {"selected arrow", AnnotationType::selection, arrow, {"propertyColor", "propertyStrokeWidth"}},
        {"eraser", AnnotationType::eraser, std::nullopt, {"eraserHint"}},
        {"blur tool", AnnotationType::blur, std::nullopt, {"propertyColor", "propertyOpacity"}},
        {"step marker tool", AnnotationType::stepMarker, std::nullopt,
         {"propertyColor", "propertyTextSize", "stepMarkerNext"}},
        {"panel tool", AnnotationType::richTextPanel, std::nullopt,
         {"propertyColor", "propertyTextSize", "propertyFont", "propertyBold", "propertyHighlight", "alignCenter",
          "propertyPanelStyle"}},
        {"selected image, whatever the tool", AnnotationType::selection, base,
         {"propertyFrameColor", "propertyFramePadding", "imageFrameDefault"}},
    };
    // Each case sets the tool before the selection, so a case's outcome does not depend on the one
    // before it leaving a selection behind.
    for (const Case& c : cases) {
        bloc.add(ViewerToolChanged{c.tool});
        bloc.add(ViewerElementSelected{c.selected});
        test::pump(10);
        EXPECT_EQ(shown(), c.expected) << c.what;
    }
    // Nothing to show takes no room.
    bloc.add(ViewerElementSelected{std::nullopt});
    test::pump(10);
    // Multiplying by the bool gives zero when the row is hidden or has no width, so the check
    // covers both ways of taking no room.
    EXPECT_EQ(toolbar->contextProperties()->width() * toolbar->contextProperties()->isVisible(), 0);

    bloc.add(ViewerElementSelected{marker});
    test::pump(10);
    // One marker has been placed, so the next number shown is 2; the reset sets it back to 1 in
    // both the state and the label.
    EXPECT_EQ(find<QLabel>("stepMarkerNext")->text(), "Siguiente 2");
    click("stepMarkerReset");
    EXPECT_EQ(s().activeStepMarkerNext, 1);
    EXPECT_EQ(find<QLabel>("stepMarkerNext")->text(), "Siguiente 1");
}

TEST_F(ViewerContextPropertiesTest, SlidersStandAtTheirEndsWhileLabelsTellTheValue) {
    open(writeImage("shot.png", {400, 300}));
    struct Case {
        AnnotationType tool;
        const char* slider;
        double value;
        QString label;
        double position;
    };
    // The position is clamped to the slider's end while the label keeps the value: a width of 30
    // stands at 20 but reads "Grosor 30", 0.4 stands at 1 and reads "Grosor 0", a size of 72
    // stands at 56, and 8 stands at 10. A blur opacity of 0.55 is within range and stands where it
    // is.
    const std::vector<Case> cases = {
        {AnnotationType::arrow, "propertyStrokeWidth", 30, "Grosor 30", 20},
        {AnnotationType::pencil, "propertyStrokeWidth", 0.4, "Grosor 0", 1},
        {AnnotationType::highlighter, "propertyOpacity", 0.03, "Opacidad 3%", 0.1},
        {AnnotationType::blur, "propertyOpacity", 0.55, "Opacidad 55%", 0.55},
        {AnnotationType::text, "propertyTextSize", 72, "Tam. 72", 56},
        {AnnotationType::commentBubble, "propertyTextSize", 8, "Tam. 8", 10},
    };
    for (const Case& c : cases) {
        bloc.add(ViewerToolChanged{c.tool});
        const QString name = QString::fromLatin1(c.slider);
        // Only the field matching the slider is filled in, so each event changes one property.
        if (name == "propertyStrokeWidth") bloc.add(ViewerPropertiesChanged{.strokeWidth = c.value});
        if (name == "propertyOpacity") bloc.add(ViewerPropertiesChanged{.opacity = c.value});
        if (name == "propertyTextSize") bloc.add(ViewerPropertiesChanged{.textSize = c.value});
        test::pump(10);
        auto* s = slider(c.slider);
        ASSERT_TRUE(s) << c.slider;
        EXPECT_EQ(s->label(), c.label);
        // A tolerance is used because the positions are fractional doubles such as 0.1 and 0.55.
        EXPECT_NEAR(s->value(), c.position, 1e-9) << c.label.toStdString();
    }
}

TEST_F(ViewerContextPropertiesTest, SelectedArrowChangesOneUndoStepEachAndNewMarksTakeTheToolValues) {
    open(writeImage("shot.png", {400, 300}));
    const QString arrow = place(AnnotationType::arrow, {600, 400}, QPointF(700, 450));
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    bloc.add(ViewerElementSelected{arrow});
    test::pump(10);
    // Baseline undo depth; each change to a selected element must add exactly one step.
    const size_t steps = s().undoStack.size();

    clickSwatch(openColorMenu("propertyColor"), 0xFF1E88E5);
    EXPECT_EQ(annotation(arrow).color, 0xFF1E88E5u);
    EXPECT_EQ(s().undoStack.size(), steps + 1);
    clickGroove("propertyStrokeWidth", true);
    EXPECT_EQ(annotation(arrow).strokeWidth, 5);
    EXPECT_EQ(s().undoStack.size(), steps + 2);
    EXPECT_EQ(slider("propertyStrokeWidth")->label(), "Grosor 5");
    // The swatch of the colour now in use wears the ring.
    auto* menu = openColorMenu("propertyColor");
    for (auto* swatch : menu->findChildren<ViewerToolbarColorSwatch*>()) {
        if (swatch->isEnabled()) {
            EXPECT_EQ(swatch->isCurrent(), swatch->argb() == 0xFF1E88E5u);
        }
    }
    // The menu is closed before undoing, so the later lookups start from a closed menu.
    menu->close();
    // Selecting the arrow again after undo makes the row read the arrow's restored values.
    bloc.add(ViewerUndoRequested{});
    bloc.add(ViewerElementSelected{arrow});
    test::pump(10);
    // One undo reverts only the width step, from 5 back to 4; the colour step stays, which proves
    // the two changes were separate steps.
    EXPECT_EQ(annotation(arrow).strokeWidth, 4);
    EXPECT_EQ(annotation(arrow).color, 0xFF1E88E5u);
    EXPECT_EQ(slider("propertyStrokeWidth")->label(), "Grosor 4");

    // The rectangle tool with nothing selected: the same controls set what comes next.
    bloc.add(ViewerToolChanged{AnnotationType::rectangle});
    test::pump(10);
    const size_t before = s().undoStack.size();
    clickSwatch(openColorMenu("propertyColor"), 0xFF43A047);
    // The arrow's last width (5) is also the tool's: one step up gives 6.
    clickGroove("propertyStrokeWidth", true);
    EXPECT_EQ(s().activeColor, 0xFF43A047u);
    EXPECT_EQ(s().activeStrokeWidth, 6);
    // Changing tool values with nothing selected edits no element, so the undo depth stays the
    // same.
    EXPECT_EQ(s().undoStack.size(), before);
    EXPECT_EQ(annotation(arrow).color, 0xFF1E88E5u);
    const QString rect = place(AnnotationType::rectangle, {500, 320}, QPointF(560, 380));
    EXPECT_EQ(annotation(rect).color, 0xFF43A047u);
    // A new rectangle takes the tool's colour and width.
    EXPECT_EQ(annotation(rect).strokeWidth, 6);
}

TEST_F(ViewerContextPropertiesTest, SliderDragKeepsItsSliderAndIsOneUndoStep) {
    open(writeImage("shot.png", {400, 300}));
    const QString arrow = place(AnnotationType::arrow, {600, 400}, QPointF(700, 450));
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    bloc.add(ViewerElementSelected{arrow});
    test::pump(10);
    const size_t steps = s().undoStack.size();
    QSlider* handle = slider("propertyStrokeWidth")->slider();
    // The handle's rectangle is computed from the slider's own style and range, so the press lands
    // on the grip rather than the groove, where a press would only page one step.
    QStyleOptionSlider option;
    option.initFrom(handle);
    option.orientation = Qt::Horizontal;
    option.minimum = handle->minimum();
    option.maximum = handle->maximum();
    option.sliderPosition = handle->value();
    option.sliderValue = handle->value();
    const QPoint grip =
        handle->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, handle).center();
    // The guard becomes null if the slider is deleted during the drag, which is how a rebuild of
    // the row would show up.
    QPointer<QSlider> guard(handle);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Moves in 10-pixel steps up to the slider's right edge, pumping between moves so the states
    // caused by the drag feed back into the row mid-drag.
    for (int x = grip.x() + 10; x <= handle->width(); x += 10) {
        // For a move, the button argument is NoButton, while the held-buttons argument carries the
        // left button, as a real drag reports.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, grip.y()), handle->mapToGlobal(QPointF(x, grip.y())),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        test::pump(5);  // the states the drag caused arrive between moves, as they would
        // The guard is tested first, so a deleted slider fails the test before it is compared.
        ASSERT_TRUE(guard && slider("propertyStrokeWidth")->slider() == handle)
            << "the row was rebuilt under the dragged slider";
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(handle->width() - 1, grip.y()));
    test::pump(10);
    // The release at the far end puts the width at the slider's maximum of 20.
    EXPECT_EQ(annotation(arrow).strokeWidth, 20);
    EXPECT_GT(properties().size(), 3u) << "the canvas follows the drag step by step";
    // After the release the row shows the new value, and the drag is one step to undo.
    EXPECT_EQ(slider("propertyStrokeWidth")->label(), "Grosor 20");
    EXPECT_EQ(s().undoStack.size(), steps + 1);
    bloc.add(ViewerUndoRequested{});
    // A single undo returns the whole drag to the width of 4 it started from.
    EXPECT_EQ(annotation(arrow).strokeWidth, 4);
}

TEST_F(ViewerContextPropertiesTest, CustomColoursAreRememberedNewestFirstOnceEach) {
    ViewerRecentColors list;
    // Nine colours go in and eight come back newest first, so the oldest, 0xFF000001, is dropped.
    for (std::uint32_t c = 1; c <= 9; ++c) list.remember(0xFF000000 | c);
    EXPECT_EQ(list.colors(), (std::vector<std::uint32_t>{0xFF000009, 0xFF000008, 0xFF000007, 0xFF000006, 0xFF000005,
                                                        0xFF000004, 0xFF000003, 0xFF000002}));
    // Remembering a colour already listed moves it to the front without duplicating it, and the
    // size stays 8.
    list.remember(0xFF000005);
    EXPECT_EQ(list.colors().front(), 0xFF000005u);
    EXPECT_EQ(std::count(list.colors().begin(), list.colors().end(), 0xFF000005u), 1);
    EXPECT_EQ(list.colors().size(), 8u);

    bloc.add(ViewerToolChanged{AnnotationType::arrow});
    test::pump(10);
    picker.answers = {0xFF123456, 0xFF123456};
    clickCustom(openColorMenu("propertyColor"));
    clickCustom(openColorMenu("propertyColor"));
    ASSERT_EQ(picker.asked.size(), 2u);
    EXPECT_EQ(picker.asked[0].heading, "Selecciona el color de la herramienta");
    // The first pick starts from the tool's colour, 0xFFE53935; the second starts from the first
    // answer, and it lists that colour once even though it was picked twice.
    EXPECT_EQ(picker.asked[0].initial, 0xFFE53935u);
    EXPECT_EQ(picker.asked[1].initial, 0xFF123456u);
    EXPECT_EQ(picker.asked[1].recent, (std::vector<std::uint32_t>{0xFF123456}));
    EXPECT_EQ(ViewerRecentColors::annotation().colors(), (std::vector<std::uint32_t>{0xFF123456}));
    EXPECT_EQ(s().activeColor, 0xFF123456u);
    // A swatch is not remembered; a cancelled picker answers its start, which is.
    clickSwatch(openColorMenu("propertyColor"), 0xFFFDD835);
    clickCustom(openColorMenu("propertyColor"));
    EXPECT_EQ(ViewerRecentColors::annotation().colors(), (std::vector<std::uint32_t>{0xFFFDD835, 0xFF123456}));
    EXPECT_EQ(s().activeColor, 0xFFFDD835u);
    // Tool colours go only to the annotation list, so the frame list stays empty.
    EXPECT_TRUE(ViewerRecentColors::frame().colors().empty());
}

TEST_F(ViewerContextPropertiesTest, RichTextControlsActOnTheEditorSelectionOrTheWholePanel) {
    open(writeImage("shot.png", {400, 300}));
    const QString panel = placePanel({600, 350});
    ASSERT_FALSE(panel.isEmpty());
    bloc.add(ViewerElementSelected{panel});
    std::vector<QString> calls;
    // Builds an editor runtime whose callbacks log each command into calls, so the test can see
    // which commands went to the editor and in what order.
    const auto runtime = [&](bool selection, bool highlighted) {
        ViewerRichTextPanelRuntime r{.hasSelection = selection,
                                     .isBold = true,
                                     .isHighlighted = highlighted,
                                     .alignment = ViewerTextPanelAlignment::right,
                                     .textColor = 0xFF7B61FF,
                                     .highlightColor = 0xFFA5D6A7};
        r.beginEditing = [&] { calls.push_back("begin"); };
        r.applyColor = [&](std::uint32_t c) { calls.push_back("color " + QString::number(c, 16)); };
        r.applyHighlightColor = [&](std::uint32_t c) { calls.push_back("highlight " + QString::number(c, 16)); };
        r.applyAlignment = [&](ViewerTextPanelAlignment a) { calls.push_back("align " + enumName(a)); };
        r.clearHighlight = [&] { calls.push_back("clear"); };
        r.toggleBold = [&] { calls.push_back("bold"); };
        r.toggleItalic = [&] { calls.push_back("italic"); };
        return r;
    };
    const auto highlighted = [&](const char* name) { return find<ViewerToolbarToolButton>(name)->isHighlighted(); };

    // Text selected in the editor: the selection's style shows, and the commands go to it.
    toolbar->setRichTextRuntime(runtime(true, true));
    test::pump(10);
    EXPECT_TRUE(highlighted("propertyBold"));
    EXPECT_TRUE(highlighted("alignRight"));
    EXPECT_EQ(find<ViewerToolbarColorField>("propertyColor")->dropdown()->value(), 0xFF7B61FFu);
    EXPECT_EQ(find<ViewerToolbarColorField>("propertyHighlight")->dropdown()->value(), 0xFFA5D6A7u);
    events.clear();
    click("propertyBold");
    click("propertyItalic");
    click("alignCenter");
    clickSwatch(openColorMenu("propertyColor"), 0xFF43A047);
    // Every editor command is preceded by a begin call, so each one opens editing before it acts.
    EXPECT_EQ(calls, (std::vector<QString>{"begin", "bold", "begin", "italic", "begin", "align center", "begin",
                                           "color ff43a047"}));
    // The colour goes to the selected words alone; the panel's own colour inks all the others.
    EXPECT_TRUE(properties().empty());
    EXPECT_EQ(annotation(panel).color, 0xFFE53935u);
    EXPECT_FALSE(annotation(panel).isBold);
    calls.clear();
    events.clear();
    clickSwatch(openColorMenu("propertyHighlight"), 0xFFFFCC80);
    // The highlight, unlike the text colour, both sends a property event and calls the editor.
    EXPECT_EQ(properties(), (std::vector<ViewerPropertiesChanged>{{.highlightColor = 0xFFFFCC80}}));
    EXPECT_EQ(calls, (std::vector<QString>{"begin", "highlight ffffcc80"}));
    calls.clear();
    auto* menu = openColorMenu("propertyHighlight");
    QTest::mouseClick(menu->findChild<QPushButton*>("clearColor"), Qt::LeftButton);
    test::pump(10);
    EXPECT_EQ(calls, (std::vector<QString>{"begin", "clear"}));

    // A selection without highlight offers no clear entry.
    toolbar->setRichTextRuntime(runtime(true, false));
    test::pump(10);
    menu = openColorMenu("propertyHighlight");
    // findChild returns null here because the clear entry is not created when the selection has no
    // highlight.
    EXPECT_FALSE(menu->findChild<QPushButton*>("clearColor"));
    menu->close();

    // No text selected: the whole panel changes; alignment still goes to the editor.
    toolbar->setRichTextRuntime(runtime(false, true));
    test::pump(10);
    EXPECT_FALSE(highlighted("propertyBold"));
    calls.clear();
    events.clear();
    click("propertyBold");
    EXPECT_TRUE(annotation(panel).isBold);
    EXPECT_TRUE(highlighted("propertyBold"));
    clickSwatch(openColorMenu("propertyHighlight"), 0xFFFFCC80);
    click("alignLeft");
    // Without a selection, bold and highlight reach the runtime not at all and become panel
    // properties, while alignment still goes to the editor with its begin.
    EXPECT_EQ(calls, (std::vector<QString>{"begin", "align left"}));
    EXPECT_EQ(properties(), (std::vector<ViewerPropertiesChanged>{{.isBold = true}, {.highlightColor = 0xFFFFCC80}}));

    // No editor at all: alignment and shadow are the panel's.
    toolbar->setRichTextRuntime(std::nullopt);
    test::pump(10);
    click("alignCenter");
    click("propertyShadow");
    // With no runtime, alignment and shadow become the panel's own properties, and their buttons
    // show as highlighted.
    EXPECT_EQ(annotation(panel).panelAlignment, ViewerTextPanelAlignment::center);
    EXPECT_TRUE(annotation(panel).hasShadow);
    EXPECT_TRUE(highlighted("propertyShadow"));
    EXPECT_TRUE(highlighted("alignCenter"));

    auto* font = find<ViewerToolbarCompactMenuButton>("propertyFont");
    EXPECT_EQ(font->text(), "Segoe UI");
    QStringList families;
    for (QAction* action : font->menu()->actions()) families << action->text();
    // The font menu lists exactly these four families, in this order; triggering the second sets
    // Georgia.
    EXPECT_EQ(families, (QStringList{"Segoe UI", "Georgia", "Verdana", "Consolas"}));
    font->menu()->actions()[1]->trigger();
    test::pump(10);
    EXPECT_EQ(annotation(panel).fontFamily, "Georgia");
    // The button is looked up again by name rather than reusing the earlier pointer.
    EXPECT_EQ(find<ViewerToolbarCompactMenuButton>("propertyFont")->text(), "Georgia");
}

TEST_F(ViewerContextPropertiesTest, PanelStyleMenuShowsEachChangeWhileOpen) {
    open(writeImage("shot.png", {400, 300}));
    const QString panel = placePanel({600, 350});
    ASSERT_FALSE(panel.isEmpty());
    bloc.add(ViewerElementSelected{panel});
    test::pump(10);
    find<ViewerToolbarPanelStyleButton>("propertyPanelStyle")->openMenu();
    // QPointer makes the later checks fail cleanly if the menu is deleted while changes are
    // applied.
    QPointer<ViewerToolbarPanelStyleMenu> menu = find<ViewerToolbarPanelStyleButton>("propertyPanelStyle")->menu();
    ASSERT_TRUE(menu && menu->isVisible());
    // The background swatch carries an alpha of F7 that is kept as is, as the background check
    // below shows.
    clickSwatch(menu, 0xF7E8F0FE);
    clickSwatch(menu, 0xFF212121);
    QSlider* width = menu->findChild<ViewerToolbarLabeledSlider*>("panelBorderWidth")->slider();
    // A groove click near the right end raises the border width one step, to 1.5.
    QTest::mouseClick(width, Qt::LeftButton, {}, QPoint(width->width() - 2, width->height() / 2));
    test::pump(10);
    ASSERT_TRUE(menu && menu->isVisible()) << "the menu stays open through the changes";
    EXPECT_EQ(annotation(panel).backgroundColor, 0xF7E8F0FEu);
    EXPECT_EQ(annotation(panel).panelBorderColor, 0xFF212121u);
    EXPECT_EQ(annotation(panel).panelBorderWidth, 1.5);
    EXPECT_EQ(menu->backgroundColor(), 0xF7E8F0FEu);
    // Both the background swatch and the border swatch wear the ring, and no other swatch does.
    for (auto* swatch : menu->findChildren<ViewerToolbarColorSwatch*>()) {
        EXPECT_EQ(swatch->isCurrent(), swatch->argb() == 0xF7E8F0FEu || swatch->argb() == 0xFF212121u);
    }
    picker.answers = {0xFF0A0B0C};
    clickCustom(menu, "customBorder");
    ASSERT_EQ(picker.asked.size(), 1u);
    EXPECT_EQ(picker.asked[0].heading, "Selecciona un color");
    // The custom border pick starts from the current border colour, uses the generic heading, and
    // remembers its answer in the frame list.
    EXPECT_EQ(picker.asked[0].initial, 0xFF212121u);
    EXPECT_EQ(annotation(panel).panelBorderColor, 0xFF0A0B0Cu);
    EXPECT_EQ(ViewerRecentColors::frame().colors(), (std::vector<std::uint32_t>{0xFF0A0B0C}));
}

TEST_F(ViewerContextPropertiesTest, ImageFrameStyleOrderAndDefault) {
    const QString base = open(writeImage("shot.png", {400, 300}));
    const QString extra = addImage(writeImage("extra.png", {120, 80}, Qt::red), QPointF(700, 400));
    // The frame controls follow the selected image even with the arrow tool active.
    bloc.add(ViewerToolChanged{AnnotationType::arrow});
    bloc.add(ViewerElementSelected{extra});
    test::pump(10);
    EXPECT_EQ(find<ViewerToolbarColorField>("propertyFrameColor")->dropdown()->toolTip(),
              "Selecciona el color del frame");
    clickSwatch(openColorMenu("propertyFrameColor"), 0xFFE3F2FD);
    // One step up on padding gives 2, and one step down on opacity gives 0.95.
    clickGroove("propertyFramePadding", true);
    clickGroove("propertyFrameOpacity", false);
    EXPECT_EQ(image(extra).style.backgroundColor, 0xFFE3F2FDu);
    EXPECT_EQ(image(extra).style.padding, 2);
    EXPECT_DOUBLE_EQ(image(extra).style.backgroundOpacity, 0.95);
    EXPECT_EQ(slider("propertyFramePadding")->label(), "Padding 2");
    EXPECT_EQ(slider("propertyFrameOpacity")->label(), "Opacidad 95%");

    const int z = image(extra).zIndex;
    click("imageSendBackward");
    // Sending the image backward lowers its z index, and bringing it forward restores the same
    // value.
    EXPECT_LT(image(extra).zIndex, z);
    click("imageBringForward");
    EXPECT_EQ(image(extra).zIndex, z);

    events.clear();
    // The default sends one event with the full frame style, and the image then holds exactly
    // those values.
    click("imageFrameDefault");
    EXPECT_EQ(sent<ViewerSelectedFrameStyleChanged>(),
              (std::vector<ViewerSelectedFrameStyleChanged>{{.backgroundColor = 0xFFFFFFFF,
                                                             .backgroundOpacity = 1.0,
                                                             .borderColor = 0x33000000,
                                                             .borderWidth = 1.0,
                                                             .padding = 0.0}}));
    EXPECT_EQ(image(extra).style, (ImageFrameStyle{0xFFFFFFFF, 1.0, 0x33000000, 1.0, 0.0}));
    (void)base;
}

TEST_F(ViewerContextPropertiesTest, EditarSendsTheTrimmedAnswerOnly) {
    open(writeImage("shot.png", {400, 300}));
    bloc.add(ViewerToolChanged{AnnotationType::commentBubble});
    bloc.add(ViewerTextAdded{{600, 350}, QStringLiteral("Nota")});
    // The new text is read from the selection after it is added.
    const QString text = s().selectedElementId.value_or(QString());
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    bloc.add(ViewerElementSelected{text});
    test::pump(10);
    const QString before = annotation(text).text;
    // The three answers are a blank entry, a cancel and padded text; only the third should produce
    // an update.
    dialogs.answers = {QStringLiteral("   "), std::nullopt, QStringLiteral("  Revisar esto \n")};
    for (int i = 0; i < 3; ++i) {
        click("propertyEditText");
        test::pump(20);
    }
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[0].title, "Editar texto");
    EXPECT_EQ(dialogs.asked[0].initialValue, before);
    // Whitespace-only and cancelled answers send nothing, and the third is sent trimmed.
    EXPECT_EQ(sent<ViewerSelectedElementTextUpdated>(),
              (std::vector<ViewerSelectedElementTextUpdated>{{QStringLiteral("Revisar esto")}}));
    EXPECT_EQ(annotation(text).text, "Revisar esto");
}

// The real picker: the heading, the recent colours to click, and a written colour, which
// must be a whole #RRGGBB or #AARRGGBB to count.
TEST(ViewerColorPickerDialogTest, AnswersTheWrittenOrClickedColourOrItsStartWhenCancelled) {
    struct Case {
        QString typed;
        std::uint32_t expected;
    };
    // Six hex digits get a full alpha and eight keep their own alpha, while five digits or a word
    // leave the start colour in place.
    const std::vector<Case> cases = {
        {"#1e88e5", 0xFF1E88E5}, {"#801E88E5", 0x801E88E5}, {"#12345", 0xFF7B61FF}, {"verde", 0xFF7B61FF},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps text typed in one case from carrying into the next.
        ViewerColorPickerDialog dialog(nullptr, 0xFF7B61FF, QStringLiteral("Selecciona un color"), {});
        dialog.show();
        auto* entry = dialog.findChild<QLineEdit*>("colorPickerEntry");
        // Selecting all first makes the typed text replace the entry rather than add to it.
        entry->selectAll();
        QTest::keyClicks(entry, c.typed);
        // The colour updates while typing, with no Enter key needed.
        EXPECT_EQ(dialog.currentColor(), c.expected) << c.typed.toStdString();
    }
    ViewerColorPickerDialog dialog(nullptr, 0xFF7B61FF, QStringLiteral("Color del resaltado"), {0xFF123456, 0xFF654321});
    EXPECT_EQ(dialog.findChild<QLabel*>("colorPickerHeading")->text(), "Color del resaltado");
    QPushButton* older = nullptr;
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        // Recent buttons are named by #RRGGBB, without the alpha.
        if (button->accessibleName() == "#654321") older = button;
    }
    ASSERT_TRUE(older);
    QTest::mouseClick(older, Qt::LeftButton);
    EXPECT_EQ(dialog.currentColor(), 0xFF654321u);

    SystemViewerColorPicker picker;
    QWidget parent;
    parent.show();
    std::optional<std::uint32_t> answer;
    // The coroutine captures the picker, the parent and the answer by reference, and it stores the
    // chosen colour once pick resumes.
    const auto ask = [&]() -> QCoro::Task<> {
        const std::uint32_t chosen = co_await picker.pick(&parent, 0xFFFDD835, QStringLiteral("Selecciona un color"), {});
        answer = chosen;
    };
    // Starts the pick without waiting for it; the test then polls for the dialog under the parent.
    runDetached(ask(), "test");
    ViewerColorPickerDialog* open = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (open = parent.findChild<ViewerColorPickerDialog*>()) != nullptr; }));
    QTest::keyClicks(open->findChild<QLineEdit*>("colorPickerEntry"), "#000000");
    // Rejecting after typing black still answers the start colour, because the typed colour only
    // counts on acceptance.
    open->reject();  // "Cancelar"
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, 0xFFFDD835u) << "a cancelled picker answers where it started";
}

}  // namespace
}  // namespace zentrova
