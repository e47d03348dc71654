// The recording flow's screens, driven through real mouse events at the window, at zoom 1 and
// (by running this file again in a child process) at zoom 2 and 0.5.
#include "features/video/presentation/AnimatedCountdownNumber.h"
#include "features/video/presentation/FloatingNotice.h"
#include "features/video/presentation/RecordingHudButton.h"
#include "features/video/presentation/VideoCountdownSurface.h"
#include "features/video/presentation/VideoRecordingHud.h"
#include "features/video/presentation/VideoStartFailureDialog.h"
#include "features/video/presentation/VideoTargetOptionTile.h"
#include "features/video/presentation/VideoTargetSelectionSurface.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace zentrova {

// gtest calls this to print a choice in failure messages, as its kind and label.
void PrintTo(const VideoTargetChoice& c, std::ostream* os) {
    *os << '{' << (c.kind == VideoTargetChoiceKind::region ? "region" : "display") << ", \"" << c.label.toStdString()
        << "\"}";
}

namespace {

using Choices = std::vector<std::optional<VideoTargetChoice>>;

// The scale factor this run was started with, from QT_SCALE_FACTOR, or 1 when that is unset or
// empty.
double zoom() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// Runs the event loop until `done` holds or the deadline passes.
template <typename Done>
bool waitUntil(Done done, int ms = 5000) {
    // qWait keeps processing events. done is checked once more after the loop, so a result reached
    // at the deadline still counts.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(5);
    return done();
}

// A click as the window system delivers it: to the window, at a point, so that Qt finds the
// widget under it (a disabled one included) and passes on what it leaves alone.
void clickAt(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    // Maps the point from the widget to its top-level window and sends the click to that window's
    // QWindow. Routing to the child under the point, passing presses up to parents and a disabled
    // widget's refusal then all happen as for a real click.
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, local);
    QTest::mouseClick(window->windowHandle(), button, {}, inWindow);
}
void clickCentre(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    clickAt(widget, widget->rect().center(), button);
}

// A display placed at x on one row; its work area leaves 40 units free at the bottom.
platform::DisplayInfo display(int x, int width, int height, double scale) {
    platform::DisplayInfo info;
    info.name = "display";
    info.bounds = {x, 0, width, height};
    info.workArea = {x, 0, width, height - 40};
    info.scale = scale;
    return info;
}

// The second display sits to the right of the first at 1920 and has a scale of 1.25.
const std::vector<platform::DisplayInfo> kTwoDisplays{display(0, 1920, 1080, 1.0), display(1920, 1366, 768, 1.25)};

// The target surface shown as a window of the desktop overlay's size, with what it chose.
struct TargetSurface {
    // Declared before choices and so built first, ready for the constructor to connect to.
    std::unique_ptr<VideoTargetSelectionSurface> surface = std::make_unique<VideoTargetSelectionSurface>();
    Choices choices;

    // The connection is made before setOptions and show, so every choice the surface emits lands
    // in choices, with a cancel stored as nullopt.
    explicit TargetSurface(QRectF anchor = QRectF(100, 40, 900, 640), QSize size = QSize(1200, 760)) {
        QObject::connect(surface.get(), &VideoTargetSelectionSurface::chosen,
                         [this](std::optional<VideoTargetChoice> choice) { choices.push_back(std::move(choice)); });
        surface->resize(size);
        surface->setOptions(kTwoDisplays, anchor);
        surface->show();
    }
    VideoTargetOptionTile* tile(int i) const { return surface->tiles().at(i); }
    // Looks a label up by object name; null when the surface has none with that name.
    QLabel* label(const char* name) const { return surface->findChild<QLabel*>(name); }
};

TEST(VideoScreens, TheZoomOfTheRunIsTheOneAskedFor) {
    VideoRecordingHud hud;
    hud.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hud));
    // At zoom 2 the HUD grabs as 880 x 104 pixels, and at 0.5 as 220 x 26.
    EXPECT_DOUBLE_EQ(hud.devicePixelRatioF(), zoom());
    EXPECT_EQ(hud.grab().size(), (QSizeF(440, 52) * zoom()).toSize());
}

TEST(VideoScreens, TheTargetCardIsClampedAndPlacedOverTheAnchor) {
    struct Case {
        QRectF anchor;
        QRect card;  // x, y, width; the height follows from the contents
    };
    // The card is centred over the anchor: in the first case, 1000 + 1920 / 2 - 460 / 2 = 1730. In
    // the last, a 1280-wide anchor hits the 460 cap, giving x = 640 - 230 = 410, and 24 is the
    // least distance down.
    const Case cases[] = {
        {{1000, 0, 1920, 1040}, {1000 + 960 - 230, 220, 460, 0}},  // wide and tall: 460, at most 220 down
        {{50, 10, 400, 700}, {50, 10 + 140, 400, 0}},               // the anchor's own width
        {{600, 30, 280, 300}, {600 + 140 - 160, 30 + 24, 320, 0}},  // at least 320 wide, at least 24 down
        {{0, 0, 1280, 420}, {640 - 230, 24, 460, 0}},
    };
    // The window is 3000 x 1200, so the first anchor, which reaches x 2920, fits inside it.
    TargetSurface target(cases[0].anchor, QSize(3000, 1200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(target.surface.get()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor.width());
        // The same window takes each anchor in turn, and the card is laid out again each time.
        target.surface->setOptions(kTwoDisplays, c.anchor);
        const QRect card = target.surface->cardGeometry();
        EXPECT_EQ(card.x(), c.card.x());
        EXPECT_EQ(card.y(), c.card.y());
        EXPECT_EQ(card.width(), c.card.width());
        // Everything on the card fits inside it, the texts at their full size.
        QWidget* cardWidget = target.surface->tiles().front()->parentWidget();
        for (QWidget* part : cardWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isHidden()) continue;
            EXPECT_TRUE(cardWidget->rect().contains(part->geometry())) << part->objectName().toStdString();
            if (auto* label = qobject_cast<QLabel*>(part)) {
                // Wrapped labels need the height their width asks for, and others the width of
                // their size hint, so no text is cut.
                if (label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
                } else {
                    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                }
            }
        }
        // The card is at least as tall as its layout needs.
        EXPECT_GE(card.height(), cardWidget->layout()->minimumSize().height());
    }
}

TEST(VideoScreens, TheTargetCardOffersTheRegionAndShowsEachDisplayDisabled) {
    TargetSurface target;
    EXPECT_EQ(target.label("videoTargetTitle")->text(), "Grabar video");
    EXPECT_EQ(target.label("videoTargetText")->text(), "Elige si vas a grabar una región o una pantalla completa.");
    EXPECT_EQ(target.label("videoTargetFooter")->text(), "Clic derecho para cancelar");
    EXPECT_EQ(target.surface->cancelButton()->text(), "Cancelar");
    // The desktop shows through, darkened by 18 % black, beside the card.
    EXPECT_EQ(qAlpha(target.surface->grab().toImage().pixel(2, 2)), 46);
    EXPECT_FALSE(target.surface->cancelButton()->icon().isNull());

    struct Tile {
        VideoTargetOptionTile::Icon icon;
        QString title, subtitle, badge;
        bool enabled;
    };
    // The second display is 1366 x 768 units at 125 %: 1707.5 x 960 pixels, rounded.
    const Tile expected[] = {
        {VideoTargetOptionTile::Icon::crop, "Área personalizada", "Selecciona manualmente la zona a grabar", "", true},
        {VideoTargetOptionTile::Icon::monitor, "Pantalla 1", "1920 x 1080 · Próximamente", "En construcción", false},
        {VideoTargetOptionTile::Icon::monitor, "Pantalla 2", "1708 x 960 · Próximamente", "En construcción", false},
    };
    // The region tile, then one tile for each of the two displays.
    ASSERT_EQ(target.surface->tiles().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const VideoTargetOptionTile* tile = target.tile(i);
        EXPECT_EQ(tile->icon(), expected[i].icon);
        EXPECT_EQ(tile->title(), expected[i].title);
        EXPECT_EQ(tile->subtitle(), expected[i].subtitle);
        EXPECT_EQ(tile->badge(), expected[i].badge);
        EXPECT_EQ(tile->isEnabled(), expected[i].enabled);
        EXPECT_EQ(tile->height(), VideoTargetOptionTile::kHeight);
        EXPECT_EQ(tile->iconRect().size(), QSizeF(40, 40));
    }
    // A second choice lists the displays it is given, not those of the first.
    target.surface->setOptions({display(0, 800, 600, 2.0)}, QRectF(0, 0, 800, 600));
    // The replaced tiles are removed by deferred deletes. Flushing them here lets findChildren
    // count only the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(target.surface->tiles().size(), 2);
    // 800 x 600 units at 200 % is 1600 x 1200 pixels.
    EXPECT_EQ(target.tile(1)->subtitle(), "1600 x 1200 · Próximamente");
    EXPECT_EQ(target.surface->findChildren<VideoTargetOptionTile*>().size(), 2);
}

TEST(VideoScreens, TheRegionTileChoosesOnceAndADisplayTileTakesNoTap) {
    TargetSurface target;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(target.surface.get()));
    // The display tiles are disabled, so clicks on them choose nothing.
    for (int i : {1, 2}) clickCentre(target.tile(i));
    EXPECT_TRUE(target.choices.empty());

    clickCentre(target.tile(0));
    ASSERT_EQ(target.choices.size(), 1u);
    // region() compares equal to the choice; the label is checked separately below.
    EXPECT_EQ(target.choices[0], VideoTargetChoice::region());
    EXPECT_EQ(target.choices[0]->label, "Área personalizada");

    // The choice is made: nothing after it answers again.
    clickCentre(target.tile(0));
    clickCentre(target.surface->cancelButton());
    clickAt(target.surface.get(), {5, 5}, Qt::RightButton);
    EXPECT_EQ(target.choices.size(), 1u);

    // A new choice answers again, once.
    target.surface->setOptions(kTwoDisplays, QRectF(100, 40, 900, 640));
    clickAt(target.surface.get(), {5, 5}, Qt::RightButton);
    clickAt(target.surface.get(), {5, 5}, Qt::RightButton);
    // After the new options, the first right click cancels and the second is ignored, so one
    // nullopt follows the region.
    EXPECT_EQ(target.choices, (Choices{VideoTargetChoice::region(), std::nullopt}));
}

TEST(VideoScreens, ARightClickAnywhereOrCancelarCancelsTheTargetChoice) {
    struct Case {
        const char* where;
        std::function<std::pair<QWidget*, QPoint>(const TargetSurface&)> point;
        Qt::MouseButton button;
    };
    // Gives a widget and its centre for the cases below.
    const auto centre = [](QWidget* w) { return std::pair{w, w->rect().center()}; };
    // A right click cancels wherever it lands: on the dimmed desktop, the card, an enabled or
    // disabled tile, or the button. Cancelar also cancels with the left button.
    const Case cases[] = {
        {"the dimmed desktop", [](const TargetSurface& t) { return std::pair<QWidget*, QPoint>{t.surface.get(), {3, 700}}; }, Qt::RightButton},
        {"the card's title", [&](const TargetSurface& t) { return centre(t.label("videoTargetTitle")); }, Qt::RightButton},
        {"the region tile", [&](const TargetSurface& t) { return centre(t.tile(0)); }, Qt::RightButton},
        {"a display tile", [&](const TargetSurface& t) { return centre(t.tile(2)); }, Qt::RightButton},
        {"Cancelar", [&](const TargetSurface& t) { return centre(t.surface->cancelButton()); }, Qt::RightButton},
        {"Cancelar", [&](const TargetSurface& t) { return centre(t.surface->cancelButton()); }, Qt::LeftButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A fresh surface for each case, since a surface answers only once per set of options.
        TargetSurface target;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(target.surface.get()));
        const auto [widget, point] = c.point(target);
        clickAt(widget, point, c.button);
        EXPECT_EQ(target.choices, Choices{std::nullopt});
    }
    // A left click beside the card does nothing.
    TargetSurface target;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(target.surface.get()));
    clickAt(target.surface.get(), {3, 700});
    EXPECT_TRUE(target.choices.empty());
}

TEST(VideoScreens, TheCountdownShowsTheNumberAndTheLabelOrItsFallback) {
    VideoCountdownSurface surface;
    surface.resize(1000, 700);
    // An empty label shows the fallback text checked below.
    surface.setCountdown(3, {});
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    EXPECT_EQ(surface.titleLabel()->text(), "La grabación está por comenzar");
    EXPECT_EQ(surface.label()->text(), "Preparando grabación");
    EXPECT_EQ(surface.number()->number(), 3);
    surface.setCountdown(2, "Área personalizada");
    EXPECT_EQ(surface.label()->text(), "Área personalizada");
    EXPECT_EQ(surface.number()->number(), 2);
    // The number keeps 138 x 138 whatever it shows.
    EXPECT_EQ(surface.number()->size(), QSize(138, 138));
    // The card sits in the middle of the display it covers.
    EXPECT_LE((QRectF(surface.cardGeometry()).center() - QRectF(surface.rect()).center()).manhattanLength(), 1.0);
    // The desktop shows through, darkened by 18 % black; the corner is outside the card.
    const QImage image = surface.grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 46);
}

TEST(VideoScreens, TheCountdownNumberRunsItsAnimationsAgainForEveryNewNumber) {
    AnimatedCountdownNumber number;
    EXPECT_EQ(number.size(), QSize(138, 138));
    number.setNumber(3);
    // A new number starts the ring large at 1.22 and the number small at 0.86.
    EXPECT_DOUBLE_EQ(number.ringScale(), 1.22);
    EXPECT_DOUBLE_EQ(number.ringOpacity(), 0.18);  // 1.26 - 1.22, held at its least
    EXPECT_DOUBLE_EQ(number.numberScale(), 0.86);
    // The number's opacity is expected to be 1.08 times its scale, about 0.929 here, and 1 once
    // the scale passes 1 below.
    EXPECT_NEAR(number.numberOpacity(), 1.08 * 0.86, 1e-9);

    number.setAnimationTime(460);  // half the ring's time: out-cubic has done 7/8 of its way
    // 1 - 0.5 cubed is 0.875, so the ring is at 1.22 - 0.26 * 0.875 = 0.9925 and its opacity at
    // 1.26 - 0.9925 = 0.2675.
    EXPECT_NEAR(number.ringScale(), 1.22 - 0.26 * 0.875, 1e-6);
    EXPECT_NEAR(number.ringOpacity(), 1.26 - number.ringScale(), 1e-9);
    EXPECT_GT(number.numberScale(), 1.0);  // the overshoot past full size
    EXPECT_DOUBLE_EQ(number.numberOpacity(), 1.0);

    // At 920 ms the ring has ended at 0.96, and its opacity at 1.26 - 0.96 = 0.30.
    number.setAnimationTime(920);
    EXPECT_DOUBLE_EQ(number.ringScale(), 0.96);
    EXPECT_NEAR(number.ringOpacity(), 0.30, 1e-9);
    EXPECT_DOUBLE_EQ(number.numberScale(), 1.0);
    EXPECT_DOUBLE_EQ(number.numberOpacity(), 1.0);

    number.setNumber(3);  // the same number: nothing starts again
    EXPECT_DOUBLE_EQ(number.ringScale(), 0.96);
    // A different number starts both animations from their first values again.
    number.setNumber(2);
    EXPECT_DOUBLE_EQ(number.ringScale(), 1.22);
    EXPECT_DOUBLE_EQ(number.numberScale(), 0.86);
    // Left to the event loop, both run to their ends.
    EXPECT_TRUE(waitUntil([&] { return number.ringScale() == 0.96 && number.numberScale() == 1.0; }));
}

TEST(VideoScreens, FormatDurationShowsMinutesWithinTheHourAndSeconds) {
    // Minutes wrap at the hour and seconds are truncated: 3'903'000 ms is 65 min 3 s, shown as
    // 05:03. 7'999 ms shows 00:07, and negative times show 00:00.
    const std::pair<qint64, QString> cases[] = {
        {0, "00:00"},         {7'000, "00:07"},         {7'999, "00:07"},   {59'999, "00:59"},
        {60'000, "01:00"},    {750'000, "12:30"},       {3'599'999, "59:59"}, {3'600'000, "00:00"},
        {3'903'000, "05:03"}, {-1, "00:00"},            {-61'000, "00:00"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(VideoRecordingHud::formatDuration(ms), text) << ms;
}

TEST(VideoScreens, TheHudRowFitsItsContentsAt440By52) {
    VideoRecordingHud hud;
    // 3'599'000 ms is 59:59, the widest time the format makes.
    hud.setValues(3'599'000, false, false);  // the widest time
    hud.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hud));
    EXPECT_EQ(hud.size(), QSize(440, 52));
    EXPECT_EQ(hud.timeLabel()->text(), "59:59");
    EXPECT_EQ(hud.titleLabel()->text(), "GRABANDO VIDEO");
    // In left-to-right order: the dot, the time, the title and the two buttons.
    const QRect parts[] = {hud.dotRect().toRect(), hud.timeLabel()->geometry(), hud.titleLabel()->geometry(),
                           hud.pauseButton()->geometry(), hud.stopButton()->geometry()};
    EXPECT_EQ(parts[0].size(), QSize(10, 10));
    EXPECT_EQ(parts[3].size(), QSize(30, 30));
    EXPECT_EQ(parts[4].size(), QSize(30, 30));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(hud.rect().contains(parts[i])) << i;
        // Each part is centred on the row's middle, half of 52.
        EXPECT_NEAR(parts[i].center().y(), 26, 1) << i;
        if (i > 0) {
            EXPECT_LT(parts[i - 1].right(), parts[i].left()) << i;  // in a row, none over another
        }
    }
    for (QLabel* label : {hud.timeLabel(), hud.titleLabel()}) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    // The title is centred in the room between the time and the buttons.
    EXPECT_NEAR(hud.titleLabel()->geometry().center().x(),
                (hud.timeLabel()->geometry().right() + hud.pauseButton()->geometry().left()) / 2.0, 6);
}

TEST(VideoScreens, TheHudDotAndPauseButtonFollowThePause) {
    VideoRecordingHud hud;
    hud.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hud));
    // Rendered at one pixel a unit: QWidget::grab below a ratio of 1 paints unscaled.
    const auto dotPixel = [&] {
        // Rendered into an image the size of the HUD, so the dot's centre in units is also a pixel
        // position.
        QImage image(hud.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        hud.render(&image);
        return image.pixel(hud.dotRect().center().toPoint());
    };
    // The second argument of setValues is the pause. While recording, the button shows the pause
    // icon and the dot has its recording colour.
    hud.setValues(20'000, false, false);
    EXPECT_EQ(hud.timeLabel()->text(), "00:20");
    EXPECT_EQ(hud.pauseButton()->icon(), RecordingHudButton::Icon::pause);
    EXPECT_EQ(dotPixel(), 0xFFE25252u);
    const int recordingTitleAlpha = hud.titleLabel()->palette().color(QPalette::WindowText).alpha();

    // Paused: the same time, a play icon, another dot colour and a fainter title.
    hud.setValues(20'000, true, false);
    EXPECT_EQ(hud.timeLabel()->text(), "00:20");
    EXPECT_EQ(hud.pauseButton()->icon(), RecordingHudButton::Icon::play);
    EXPECT_EQ(dotPixel(), 0xFFE0B74Cu);
    EXPECT_LT(hud.titleLabel()->palette().color(QPalette::WindowText).alpha(), recordingTitleAlpha);
    EXPECT_TRUE(hud.stopButton()->isDestructive());
    EXPECT_FALSE(hud.pauseButton()->isDestructive());
}

// A window that is dragged by the presses its contents leave to it, as the floating panel is.
class DraggedWindow : public QWidget {
public:
    // Counts the presses that children leave to the window; accepting them ends their way up here.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

TEST(VideoScreens, TheHudButtonsTakeNoTapWhileBusyAndTheHudCannotBeDragged) {
    // The HUD is a child of this window, so a press the HUD ignores reaches the window.
    DraggedWindow window;
    window.resize(440, 52);
    auto* hud = new VideoRecordingHud(&window);
    int pauses = 0, stops = 0;
    QObject::connect(hud, &VideoRecordingHud::pauseClicked, [&] { ++pauses; });
    QObject::connect(hud, &VideoRecordingHud::stopClicked, [&] { ++stops; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // With the third argument true, the buttons take no clicks.
    hud->setValues(5'000, false, true);
    clickCentre(hud->pauseButton());
    clickCentre(hud->stopButton());
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(stops, 0);

    // Paused and not busy: both buttons answer once.
    hud->setValues(5'000, true, false);
    clickCentre(hud->pauseButton());
    clickCentre(hud->stopButton());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);

    // Presses on the time, the title, the dot and the busy buttons stay with the HUD.
    clickCentre(hud->timeLabel());
    clickCentre(hud->titleLabel());
    clickAt(hud, hud->dotRect().center().toPoint());
    hud->setValues(5'000, false, true);
    clickCentre(hud->pauseButton());
    // None of these presses reached the window, so the HUD would not drag the floating panel.
    EXPECT_EQ(window.presses, 0);
}

// A floating window docked at an edge of the primary display with only a strip of it on it.
struct DockedWindow {
    // A frameless tool window, like the floating panel.
    QWidget window{nullptr, Qt::Tool | Qt::FramelessWindowHint};
    // The primary display's area without its reserved parts.
    QRect usable = QGuiApplication::primaryScreen()->availableGeometry();

    void dock(char edge, int strip = 18) {
        // Tall for the side edges and wide for the top and bottom.
        const QSize panel = edge == 'l' || edge == 'r' ? QSize(96, 596) : QSize(596, 96);
        QPoint at;
        switch (edge) {
        // Placed so that strip units stay inside the usable area: at the top, 18 of the panel's 96
        // units show.
        case 't': at = {usable.left() + 40, usable.top() - panel.height() + strip}; break;
        // QRect's bottom and right are inclusive, hence the + 1: the panel starts strip units
        // above the usable area's far edge.
        case 'b': at = {usable.left() + 40, usable.bottom() + 1 - strip}; break;
        case 'l': at = {usable.left() - panel.width() + strip, usable.top() + 20}; break;
        default: at = {usable.right() + 1 - strip, usable.top() + 20}; break;
        }
        window.setGeometry(QRect(at, panel));
    }
    // The part of the window that lies on the usable area.
    QRect shown() const { return window.frameGeometry() & usable; }
};

TEST(VideoScreens, TheNoticeShowsOnTheDisplayBesideTheStripOfADockedWindow) {
    DockedWindow docked;
    docked.dock('t');
    docked.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&docked.window));
    // The same window is docked at each edge in turn.
    for (const char edge : {'t', 'l', 'r', 'b'}) {
        SCOPED_TRACE(edge);
        docked.dock(edge);
        // The QPointer turns null once the notice deletes itself.
        QPointer<FloatingNotice> notice = FloatingNotice::showNotice(&docked.window, "Video guardado en la carpeta activa");
        ASSERT_TRUE(notice);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(notice.data()));
        EXPECT_EQ(notice->text(), "Video guardado en la carpeta activa");
        EXPECT_EQ(notice->objectName(), "floatingNotice");
        const QRect box = notice->frameGeometry();
        const QRect strip = docked.shown();
        ASSERT_FALSE(strip.isEmpty());
        // The notice stays wholly on the usable area and off the docked window.
        EXPECT_TRUE(docked.usable.contains(box)) << box.x() << ',' << box.y();
        EXPECT_FALSE(box.intersects(docked.window.frameGeometry()));
        // Beside the strip, close to it.
        switch (edge) {
        case 't': EXPECT_NEAR(box.top(), strip.bottom(), 20); break;
        case 'b': EXPECT_NEAR(box.bottom(), strip.top(), 20); break;
        case 'l': EXPECT_NEAR(box.left(), strip.right(), 20); break;
        default: EXPECT_NEAR(box.right(), strip.left(), 20); break;
        }
        // A window of its own that goes with the floating one and takes neither focus nor clicks.
        EXPECT_TRUE(notice->isWindow());
        EXPECT_EQ(notice->parentWidget(), &docked.window);
        const Qt::WindowFlags flags = notice->windowFlags();
        for (const Qt::WindowType flag : {Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus,
                                          Qt::WindowTransparentForInput, Qt::FramelessWindowHint}) {
            EXPECT_TRUE(flags.testFlag(flag)) << flag;
        }
        EXPECT_TRUE(notice->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    // The window moving on (the HUD becomes the docked panel again) takes the notice along.
    QPointer<FloatingNotice> notice = FloatingNotice::showNotice(&docked.window, "La grabación no pudo guardarse correctamente");
    // Moving the window moves the notice with it.
    docked.dock('l');
    EXPECT_NEAR(notice->frameGeometry().left(), docked.shown().right(), 20);
    EXPECT_TRUE(docked.usable.contains(notice->frameGeometry()));
}

TEST(VideoScreens, ANewNoticeReplacesThePreviousOneAndEachGoesAwayByItself) {
    DockedWindow docked;
    docked.dock('t');
    docked.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&docked.window));
    QPointer<FloatingNotice> first = FloatingNotice::showNotice(&docked.window, "Video guardado en la carpeta activa");
    // A notice stays 4000 ms by default.
    EXPECT_EQ(first->displayTime(), 4000);
    QPointer<FloatingNotice> second = FloatingNotice::showNotice(
        &docked.window, "No se pudo detener la grabación: Exception: un texto largo que ocupa más de una línea "
                        "en el aviso, porque los fallos de ffmpeg se leen enteros");
    // When the second shows, the first is already hidden or deleted.
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !first; }));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    // The long text wraps within the maximum width onto more than one line.
    EXPECT_LE(second->width(), FloatingNotice::kMaxWidth);
    EXPECT_GE(second->height(), 2 * QFontMetrics(second->font()).lineSpacing());  // more than one line

    // A failure's text of hundreds of lines keeps the notice to a few of them.
    QString flood;
    // 300 lines of progress output.
    for (int i = 0; i < 300; ++i) flood += "frame=" + QString::number(i) + " fps=60 q=23.0\n";
    QPointer<FloatingNotice> third = FloatingNotice::showNotice(&docked.window, "No se pudo cambiar pausa: " + flood);
    // The notice stays at most 200 units tall while its text keeps all 300 lines.
    EXPECT_LE(third->height(), 200);
    EXPECT_TRUE(docked.usable.contains(third->frameGeometry()));
    EXPECT_EQ(third->text(), "No se pudo cambiar pausa: " + flood);
    EXPECT_TRUE(waitUntil([&] { return !second; }));
    second = third;
    // Only the newest notice is left as a child.
    EXPECT_EQ(docked.window.findChildren<FloatingNotice*>().size(), 1);

    // 30 ms lets the last notice go away within the wait.
    second->setDisplayTime(30);
    EXPECT_TRUE(waitUntil([&] { return !second; }));
    EXPECT_TRUE(docked.window.findChildren<FloatingNotice*>().isEmpty());
}

TEST(VideoScreens, TheStartFailureDialogShowsTheDetailAndClosesOnlyWithOk) {
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QString failure = "Exception: No se encontró ffmpeg empaquetado para iniciar la grabación.";
    // 40 more lines make the detail longer than its box.
    for (int i = 0; i < 40; ++i) failure += "\nlínea " + QString::number(i);
    auto* dialog = new VideoStartFailureDialog(failure, &parent);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowTitle(), "Fallo al iniciar captura");
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The detail is a fixed lead, a blank line, "Detalle:" and the failure as given.
    EXPECT_EQ(dialog->detail()->toPlainText(), "No se pudo iniciar la grabación de video.\n\nDetalle:\n" + failure);
    EXPECT_TRUE(dialog->detail()->isReadOnly());
    EXPECT_GT(dialog->detail()->verticalScrollBar()->maximum(), 0);  // a long detail scrolls
    EXPECT_EQ(dialog->okButton()->text(), "OK");
    EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 1);

    // The dialog is window-modal, so a click on its parent leaves it open.
    clickAt(&parent, {5, 5});  // outside the dialog
    EXPECT_TRUE(dialog->isVisible());
    clickCentre(dialog->okButton());
    EXPECT_FALSE(dialog->isVisible());
    // Closing with OK accepts the dialog.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The screens again, in a process of their own for each zoom: Qt takes the scale factor only
// when it starts.
TEST(VideoScreensAtZoom, HoldAtZoomTwoAndAHalf) {
    // A child run already has a factor, so only the run at zoom 1 starts the others.
    if (zoom() != 1.0) GTEST_SKIP() << "already the zoomed run";
    for (const char* factor : {"2", "0.5"}) {
        SCOPED_TRACE(factor);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", factor);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter selects the VideoScreens suite only, not this one. The offscreen platform
        // lets the child run without a display, and merged channels keep its output in one piece
        // for the failure message.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=VideoScreens.*"});
        // Up to two minutes for the whole suite at one zoom.
        ASSERT_TRUE(child.waitForFinished(120'000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // The passed banner confirms the tests ran and passed, not only that the process exited
        // with 0.
        EXPECT_TRUE(output.contains("[  PASSED  ]")) << output.toStdString();
    }
}

}  // namespace
}  // namespace zentrova
