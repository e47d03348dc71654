// The shared controls as a screen shows them: rendered at zooms 1, 2 and 0.5 and tapped with
// real mouse events.
#include <QAccessible>
#include <QDialog>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/controls/AppButton.h"
#include "core/controls/AppColorPicker.h"
#include "core/controls/AppColorScheme.h"
#include "core/controls/AppText.h"
#include "core/controls/AppTextField.h"
#include "main/AppTheme.h"

using namespace zentrova;

namespace {

const QRgb kChoices[16] = {0xFFE53935, 0xFFD81B60, 0xFF8E24AA, 0xFF5E35B1, 0xFF3949AB, 0xFF1E88E5,
                           0xFF039BE5, 0xFF00ACC1, 0xFF00897B, 0xFF43A047, 0xFF7CB342, 0xFFC0CA33,
                           0xFFFDD835, 0xFFFFB300, 0xFFFB8C00, 0xFFF4511E};

// The widget as a screen scaled by `zoom` shows it: every unit is `zoom` pixels.
QImage renderAt(QWidget& widget, qreal zoom) {
    widget.ensurePolished();
    QImage image((QSizeF(widget.size()) * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    if (qEnvironmentVariableIsSet("CONTROLS_DUMP"))
        image.save(QStringLiteral("/tmp/controls_%1_%2.png").arg(widget.metaObject()->className()).arg(zoom));
    return image;
}

double distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

QColor pixelAt(const QImage& image, QPointF logical, qreal zoom) {
    const QPoint p(int(logical.x() * zoom), int(logical.y() * zoom));
    return image.pixelColor(std::clamp(p.x(), 0, image.width() - 1), std::clamp(p.y(), 0, image.height() - 1));
}

// Pixels within [inner, outer) units of a centre that are closer to `target` than half the way
// from `base`.
int countNear(const QImage& image, QPointF centre, qreal inner, qreal outer, qreal zoom, const QColor& base,
              const QColor& target) {
    int count = 0;
    const double limit = distance(base, target) / 2;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QPointF logical((x + 0.5) / zoom, (y + 0.5) / zoom);
            const qreal r = std::hypot(logical.x() - centre.x(), logical.y() - centre.y());
            if (r < inner || r >= outer) continue;
            if (distance(image.pixelColor(x, y), target) < limit) ++count;
        }
    return count;
}

// The vertical position of the first line of circles: the first pixel of the first colour down
// the middle of the first column.
int circlesTop(const QImage& image, qreal zoom) {
    for (int y = 0; y < image.height(); ++y)
        if (distance(image.pixelColor(int(16 * zoom), y), QColor::fromRgba(kChoices[0])) < 8)
            return int(std::lround(y / zoom));
    return -1;
}

void tap(QWidget& widget, QPoint at) {
    QTest::mousePress(&widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, at);
}

class SharedControlsZoomTest : public ::testing::TestWithParam<qreal> {};

}  // namespace

TEST(AppColorSchemeTest, TheFrameSchemeIsGeneratedFromTheSeed) {
    const QColor seed = QColor::fromRgba(0xFF1E88E5);
    const AppColorScheme& scheme = appColorScheme();
    // The primary colour keeps the seed's hue at the tone that carries white text, not the seed itself.
    EXPECT_NEAR(colorTone(scheme.primary), 40.0, 0.6);
    EXPECT_NEAR(colorHue(scheme.primary), colorHue(seed), 4.0);
    EXPECT_NE(scheme.primary.rgb(), seed.rgb());
    EXPECT_NEAR(colorTone(scheme.primaryContainer), 90.0, 0.6);
    EXPECT_NEAR(colorTone(scheme.onPrimaryContainer), 10.0, 0.6);
    EXPECT_EQ(scheme.onPrimary.rgb(), QColor(Qt::white).rgb());
    EXPECT_GE(contrastRatio(scheme.primary, scheme.onPrimary), 4.5);
    EXPECT_GE(contrastRatio(scheme.onSurface, scheme.surface), 7.0);
    EXPECT_GE(contrastRatio(scheme.onSurfaceVariant, scheme.surfaceVariant), 4.5);
    // Surfaces are nearly grey: the hue only tints them.
    EXPECT_LE(std::max({scheme.surface.red(), scheme.surface.green(), scheme.surface.blue()}) -
                  std::min({scheme.surface.red(), scheme.surface.green(), scheme.surface.blue()}),
              8);
}

TEST(AppColorSchemeTest, OtherSeedsKeepTheirHueAndTheTones) {
    for (const QRgb seed : {0xFFE53935u, 0xFF43A047u, 0xFFFDD835u, 0xFF808080u}) {
        SCOPED_TRACE(QString::number(seed, 16).toStdString());
        const AppColorScheme scheme = AppColorScheme::fromSeed(seed);
        EXPECT_NEAR(colorTone(scheme.primary), 40.0, 0.6);
        EXPECT_NEAR(colorTone(scheme.surface), 99.0, 0.6);
        EXPECT_GE(contrastRatio(scheme.primary, scheme.onPrimary), 4.5);
        if (seed != 0xFF808080u) {
            EXPECT_NEAR(colorHue(scheme.primary), colorHue(QColor::fromRgba(seed)), 6.0);
        }
    }
}

TEST_P(SharedControlsZoomTest, ColorPickerMarksTheSixthCircleForTheSeedColour) {
    const qreal zoom = GetParam();
    AppColorPicker picker(0xFF1E88E5, {}, QStringLiteral("Color"));
    picker.resize(312, picker.heightForWidth(312));
    const QImage image = renderAt(picker, zoom);
    const int top = circlesTop(image, zoom);
    ASSERT_GT(top, 0);
    const QColor ring = appColorScheme().onSurface;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const QPointF centre(16 + 40 * (i % 8), top + 16 + 40 * (i / 8));
        const QColor own = QColor::fromRgba(kChoices[i]);
        EXPECT_LT(distance(pixelAt(image, centre + QPointF(-5, -8), zoom), own), 12) << "the circle's own colour";
        const int ringPixels = countNear(image, centre, 12.5, 16.0, zoom, own, ring);
        const int checkPixels = countNear(image, centre, 0.0, 12.0, zoom, own, Qt::white);
        if (i == 5) {
            EXPECT_GT(ringPixels, int(20 * zoom * zoom));
            EXPECT_GT(checkPixels, int(12 * zoom * zoom));
        } else {
            EXPECT_EQ(ringPixels, 0);
            EXPECT_EQ(checkPixels, 0);
        }
    }
}

TEST_P(SharedControlsZoomTest, ColorPickerMarksNoCircleForAColourOutsideTheChoices) {
    const qreal zoom = GetParam();
    // Another colour, and the seed colour with another alpha: the whole ARGB value must match.
    for (const QRgb current : {0xFF123456u, 0xFE1E88E5u, 0x001E88E5u}) {
        SCOPED_TRACE(QString::number(current, 16).toStdString());
        AppColorPicker picker(current, {}, QStringLiteral("Color"));
        picker.resize(312, picker.heightForWidth(312));
        const QImage image = renderAt(picker, zoom);
        const int top = circlesTop(image, zoom);
        ASSERT_GT(top, 0);
        for (int i = 0; i < 16; ++i) {
            const QPointF centre(16 + 40 * (i % 8), top + 16 + 40 * (i / 8));
            const QColor own = QColor::fromRgba(kChoices[i]);
            EXPECT_EQ(countNear(image, centre, 12.5, 16.0, zoom, own, appColorScheme().onSurface), 0) << i;
            EXPECT_EQ(countNear(image, centre, 0.0, 12.0, zoom, own, Qt::white), 0) << i;
        }
    }
}

TEST_P(SharedControlsZoomTest, ColorPickerWrapsItsCirclesToTheWidthAndATapReportsTheColourShown) {
    const qreal zoom = GetParam();
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{312, 8}, Case{360, 9}, Case{311, 7}, Case{200, 5}, Case{120, 3}, Case{40, 1}}) {
        SCOPED_TRACE(c.width);
        std::vector<QRgb> reported;
        AppColorPicker picker(0xFF1E88E5, [&](QRgb color) { reported.push_back(color); }, QStringLiteral("Color"));
        picker.resize(c.width, picker.heightForWidth(c.width));
        const QImage image = renderAt(picker, zoom);
        const int top = circlesTop(image, zoom);
        ASSERT_GT(top, 0);
        const int rows = (16 + c.columns - 1) / c.columns;
        // Within the pixel that anti-aliasing blurs the circle's first line into.
        EXPECT_NEAR(picker.height(), top + rows * 32 + (rows - 1) * 8, 1.0 / zoom);
        for (int i = 0; i < 16; ++i) {
            const QPoint centre(16 + 40 * (i % c.columns), top + 16 + 40 * (i / c.columns));
            EXPECT_LT(distance(pixelAt(image, centre + QPointF(-5, -8), zoom), QColor::fromRgba(kChoices[i])), 12)
                << i;
            tap(picker, centre);
        }
        EXPECT_EQ(reported, std::vector<QRgb>(std::begin(kChoices), std::end(kChoices)));
    }
}

TEST(AppColorPickerTest, ATapOutsideACircleOrDraggedOffItChoosesNothing) {
    std::vector<QRgb> reported;
    AppColorPicker picker(0xFF1E88E5, [&](QRgb color) { reported.push_back(color); }, QStringLiteral("Color"));
    picker.resize(312, picker.heightForWidth(312));
    const int top = picker.height() - 72;
    tap(picker, QPoint(36, top + 16));  // the gap between the first two circles
    tap(picker, QPoint(1, top + 1));    // the corner of the first circle's square
    tap(picker, QPoint(16, 2));         // the label
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(16, top + 16));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(56, top + 16));
    EXPECT_TRUE(reported.empty());
    // The picker does not choose by itself: the current colour is the caller's to change.
    tap(picker, QPoint(56, top + 16));
    EXPECT_EQ(reported, std::vector<QRgb>{0xFFD81B60});
    EXPECT_EQ(picker.currentColor(), 0xFF1E88E5u);
}

TEST_P(SharedControlsZoomTest, LabelSmallWithAColourKeepsTheThemeSizeAndShowsTheColour) {
    const qreal zoom = GetParam();
    const QColor red(0xE5, 0x39, 0x35);
    AppText plain(QStringLiteral("QAX Proyecto"), TextVariant::labelSmall);
    AppText coloured(QStringLiteral("QAX Proyecto"), TextVariant::labelSmall, AppTextOptions{}.withColor(red));
    EXPECT_EQ(coloured.font().pixelSize(), appTextStyle(TextVariant::labelSmall).pixelSize());
    EXPECT_EQ(coloured.font().pixelSize(), plain.font().pixelSize());
    EXPECT_LT(coloured.font().pixelSize(), AppText(QStringLiteral("x"), TextVariant::bodySmall).font().pixelSize());
    EXPECT_EQ(coloured.sizeHint(), plain.sizeHint());
    coloured.resize(coloured.sizeHint());
    plain.resize(plain.sizeHint());
    const QImage colouredImage = renderAt(coloured, zoom);
    const QImage plainImage = renderAt(plain, zoom);
    const QPointF middle(coloured.width() / 2.0, coloured.height() / 2.0);
    EXPECT_GT(countNear(colouredImage, middle, 0, 1000, zoom, Qt::white, red), int(10 * zoom * zoom));
    EXPECT_EQ(countNear(plainImage, middle, 0, 1000, zoom, Qt::white, red), 0);
    EXPECT_GT(countNear(plainImage, middle, 0, 1000, zoom, Qt::white, appColorScheme().onSurface), 0);
}

TEST(AppTextTest, MaxLinesBoundTheHeightAndALineFeedStartsALine) {
    const QString text = QStringLiteral("Una descripcion larga que no cabe en dos lineas de un ancho tan corto");
    AppText free(text, TextVariant::bodyMedium);
    AppText bounded(text, TextVariant::bodyMedium, AppTextOptions{}.withMaxLines(2));
    AppText one(text, TextVariant::bodyMedium, AppTextOptions{}.withMaxLines(1));
    EXPECT_GT(free.heightForWidth(120), bounded.heightForWidth(120));
    EXPECT_GT(bounded.heightForWidth(120), one.heightForWidth(120));
    EXPECT_EQ(one.heightForWidth(120), one.heightForWidth(1000));
    EXPECT_EQ(bounded.heightForWidth(4000), one.heightForWidth(4000));
    // A line feed is a line of its own, also where the width would hold both.
    AppText twoLines(QStringLiteral("QAX\nqa"), TextVariant::bodyMedium);
    EXPECT_EQ(twoLines.heightForWidth(4000), bounded.heightForWidth(120));
}

TEST_P(SharedControlsZoomTest, ButtonVariantsTakeTheThemeColoursAndRunTheirAction) {
    const qreal zoom = GetParam();
    const AppColorScheme& scheme = appColorScheme();
    struct Case {
        AppButtonVariant variant;
        QColor fill;    // inside, away from the label
        QColor border;  // the middle of the top edge
    };
    for (const Case c : {Case{AppButtonVariant::primary, scheme.primary, scheme.primary},
                         Case{AppButtonVariant::outlined, Qt::white, scheme.outline},
                         Case{AppButtonVariant::text, Qt::white, Qt::white}}) {
        SCOPED_TRACE(int(c.variant));
        int runs = 0;
        AppButton button(QStringLiteral("Nuevo Proyecto"), [&] { ++runs; }, c.variant);
        button.resize(button.sizeHint());
        // Screen readers and UI automation find the button by what it says.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Nuevo Proyecto"));
        const QImage image = renderAt(button, zoom);
        EXPECT_LT(distance(pixelAt(image, QPointF(button.width() / 2.0, 4), zoom), c.fill), 12);
        // A one-unit border is half a pixel at zoom 0.5: blended, but nearer the border than the fill.
        EXPECT_LT(distance(pixelAt(image, QPointF(button.width() / 2.0, 0.2), zoom), c.border),
                  std::max(40.0, 0.6 * distance(c.fill, c.border)));
        if (c.variant == AppButtonVariant::primary) {
            // Raised: its lower edge is darker than its fill.
            const QColor edge = pixelAt(image, QPointF(button.width() / 2.0, button.height() - 1), zoom);
            EXPECT_LT(edge.lightness(), c.fill.lightness() - 20);
        }
        // The label is drawn in the colour that stands out on the fill.
        const QColor ink = c.variant == AppButtonVariant::primary ? scheme.onPrimary : scheme.primary;
        EXPECT_GT(countNear(image, QPointF(button.width() / 2.0, button.height() / 2.0), 0, 20, zoom, c.fill, ink),
                  int(10 * zoom * zoom));
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        EXPECT_EQ(runs, 1);
    }
}

TEST_P(SharedControlsZoomTest, TextFieldHasTheOutlinedBorderAndReportsEveryEdit) {
    const qreal zoom = GetParam();
    std::vector<QString> changes;
    AppTextField field(QStringLiteral("Alias"), QStringLiteral("Tres letras"),
                       [&](const QString& text) { changes.push_back(text); });
    field.resize(240, field.sizeHint().height());
    field.show();
    EXPECT_EQ(field.label(), QStringLiteral("Alias"));
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("Tres letras"));
    const QImage image = renderAt(field, zoom);
    const QRect edit = field.lineEdit()->geometry();
    // Black, one unit wide, at the left edge halfway down; the inside is not.
    // At zoom 0.5 the border is half a pixel: blended with the white, but nearer black.
    const double allowed = zoom < 1 ? 0.6 * distance(Qt::white, Qt::black) : 40.0;
    EXPECT_LT(distance(pixelAt(image, QPointF(edit.left() + 0.5, edit.center().y()), zoom), Qt::black), allowed);
    EXPECT_GT(distance(pixelAt(image, QPointF(edit.left() + 3.5, edit.center().y()), zoom), Qt::black), 150);
    // Typed and filled-in texts alike.
    field.setText(QStringLiteral("Q"));
    field.lineEdit()->clear();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("qa"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("Q"), QString(), QStringLiteral("q"), QStringLiteral("qa"),
                                             QStringLiteral("q")}));
    EXPECT_EQ(field.text(), QStringLiteral("q"));
}

INSTANTIATE_TEST_SUITE_P(Zooms, SharedControlsZoomTest, ::testing::Values(1.0, 2.0, 0.5));

TEST(AppColorSchemeTest, TheApplicationPaletteShowsTheScheme) {
    const AppColorScheme& scheme = appColorScheme();
    const QPalette palette = paletteFromScheme(scheme, QPalette());
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(palette.color(group, QPalette::Highlight), scheme.primary);
        EXPECT_EQ(palette.color(group, QPalette::HighlightedText), scheme.onPrimary);
        EXPECT_EQ(palette.color(group, QPalette::Window), scheme.surface);
        EXPECT_EQ(palette.color(group, QPalette::WindowText), scheme.onSurface);
        EXPECT_EQ(palette.color(group, QPalette::Link), scheme.primary);
    }
}

TEST(AppColorPickerTest, ADialogHoldingItFitsASmallScreen) {
    // As a form lays it out: a dialog no wider than 460 units whose height comes from its layout.
    QDialog dialog;
    dialog.setMaximumWidth(460);
    auto* layout = new QVBoxLayout(&dialog);
    auto* picker = new AppColorPicker(0xFF1E88E5, {}, QStringLiteral("Color del proyecto"));
    layout->addWidget(picker);
    dialog.adjustSize();
    EXPECT_LT(dialog.minimumSizeHint().height(), 300);
    EXPECT_LT(dialog.sizeHint().height(), 300);
    EXPECT_GE(picker->minimumSizeHint().width(), 4 * AppColorPicker::kCircleSize);
}

TEST(AppColorPickerTest, TheKeyboardMovesBetweenCirclesAndChooses) {
    std::vector<QRgb> reported;
    AppColorPicker picker(0xFF1E88E5, [&](QRgb color) { reported.push_back(color); }, QStringLiteral("Color"));
    picker.resize(312, picker.heightForWidth(312));  // eight to a line
    EXPECT_EQ(picker.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(picker.focusIndex(), 5) << "the keyboard starts on the current colour";
    QTest::keyClick(&picker, Qt::Key_Right);
    QTest::keyClick(&picker, Qt::Key_Down);
    QTest::keyClick(&picker, Qt::Key_Space);
    QTest::keyClick(&picker, Qt::Key_Down);  // no line below: stays
    QTest::keyClick(&picker, Qt::Key_End);
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(reported, (std::vector<QRgb>{kChoices[14], kChoices[15]}));
    // A screen reader hears where the keyboard is and what is chosen.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Color #F4511E; elegido #1E88E5"));
    picker.setCurrentColor(0xFF123456);
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Color #F4511E; ninguno elegido"));
}

TEST(AppControlsTest, AnActionMayDeleteItsOwnControlAndAFailureStaysInside) {
    int runs = 0;
    AppButton* button = nullptr;
    QString owned = QStringLiteral("captured by the action");
    // The action deletes its own button, as a list rebuilt on a new state does, uses what it
    // captured, then fails: none of it may reach Qt's event dispatch.
    button = new AppButton(QStringLiteral("Borrar"), [&runs, &button, owned] {
        ++runs;
        delete button;
        button = nullptr;
        if (owned.isEmpty()) return;
        throw std::runtime_error("fallo del manejador");
    }, AppButtonVariant::text);
    button->resize(120, 40);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button, nullptr);
}
