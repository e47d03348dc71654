#include "ViewerTestFixture.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"

#include <QPainter>
#include <QSet>

#include <cmath>

namespace zentrova {
namespace {

// The most colours found inside one cell of a grid of `cell` pixels laid from `mask`'s
// top-left corner, over the cells lying wholly inside the mask less its 2-pixel outline;
// each cell is read without its outermost pixel, where rounding may put a neighbour's.
// Also how many different cell colours there are.
struct Cells {
    int mostColoursInACell = 0;
    int distinctCells = 0;
};
Cells readCells(const QImage& image, const QRectF& mask, double cell) {
    Cells result;
    QSet<QRgb> cellColours;
    const QRectF inner = mask.adjusted(2, 2, -2, -2);
    for (double top = mask.top(); top + cell <= mask.bottom(); top += cell) {
        for (double left = mask.left(); left + cell <= mask.right(); left += cell) {
            const QRectF area = QRectF(left, top, cell, cell).adjusted(1, 1, -1, -1) & inner;
            QSet<QRgb> colours;
            for (int y = static_cast<int>(std::ceil(area.top())); y < area.bottom(); ++y) {
                for (int x = static_cast<int>(std::ceil(area.left())); x < area.right(); ++x) {
                    colours.insert(image.pixel(x, y));
                }
            }
            result.mostColoursInACell = std::max(result.mostColoursInACell, static_cast<int>(colours.size()));
            if (!colours.isEmpty()) cellColours.insert(*colours.begin());
        }
    }
    result.distinctCells = static_cast<int>(cellColours.size());
    return result;
}

class PixelMaskTest : public test::ViewerFixture {};

// A tester masks a password on a capture: neither the saved image nor the canvas at any
// zoom keeps anything of it but one colour per cell.
TEST_F(PixelMaskTest, TextUnderTheMaskCannotBeReadBack) {
    QImage capture(400, 300, QImage::Format_RGB32);
    capture.fill(Qt::white);
    {
        QPainter painter(&capture);
        QFont font;
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(30, 155), QStringLiteral("Clave: hunter2 / Cliente: Ana Ruiz"));
    }
    const QString shot = folder() + "/shot.png";
    ASSERT_TRUE(capture.save(shot));
    const QString base = open(shot);
    ASSERT_EQ(image(base).position, QPointF(550, 300));  // shown at its own size
    const QString mask = place(AnnotationType::blur, {575, 425}, QPointF(875, 465));

    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(test::waitUntil([&] { return s().autoSavePath == shot; }, 30000));
    const QImage saved = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), QSize(400, 300));
    const Cells inSaved = readCells(saved, QRectF(25, 125, 300, 40), ViewerCompositionHelper::kMaskCell);
    EXPECT_EQ(inSaved.mostColoursInACell, 1);
    EXPECT_GT(inSaved.distinctCells, 1);  // a mosaic of what lies beneath, not a plain fill
    EXPECT_EQ(saved.pixel(10, 10), qRgb(255, 255, 255));

    for (const double zoom : {0.5, 2.0}) {
        SCOPED_TRACE(zoom);
        const QImage shown = ViewerFrameRaster::render(s().frame, zoom, std::nullopt, {1500, 900}, 1, 3);
        const AnnotationElement projected =
            ViewerCompositionHelper::projectAnnotation(elements(), annotation(mask), zoom);
        const QRectF area = ViewerCompositionHelper::normalizedRect(projected.position, *projected.endPosition);
        const Cells onScreen = readCells(shown, area, ViewerCompositionHelper::kMaskCell * std::max(1.0, zoom));
        EXPECT_EQ(onScreen.mostColoursInACell, 1);
        EXPECT_GT(onScreen.distinctCells, 1);
    }
}

}  // namespace
}  // namespace zentrova
