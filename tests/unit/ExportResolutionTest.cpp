#include "ViewerTestFixture.h"
#include "features/viewer/presentation/ViewerCompositionRenderer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cmath>

namespace zentrova {
namespace {

// Neighbouring pixels differ in every channel, so any resampling shows.
QImage pattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] = ((x + y) & 1) ? qRgb(x & 255, y & 255, (x * 7 + y * 13) & 255)
                                    : qRgb(255 - (x & 255), (x ^ y) & 255, 40);
        }
    }
    return image;
}

class ExportResolutionTest : public test::ViewerFixture {
protected:
    QString writeCapture(const QString& name, QSize size) {
        const QString path = folder() + QLatin1Char('/') + name;
        EXPECT_TRUE(pattern(size).save(path, "PNG", 100));  // stored: quick to write
        return path;
    }
    QImage saveAndRead(const QString& path) {
        bloc.add(ViewerExportRequested{});
        EXPECT_TRUE(test::waitUntil([&] { return s().autoSavePath == path || s().errorMessage; }, 30000));
        EXPECT_TRUE(settle());
        EXPECT_FALSE(s().errorMessage) << s().errorMessage->toStdString();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    // Pixels of the capture, found at `offset` in `out`, that are not the capture's own; a
    // band of 2 pixels along the capture's edges (where the frame's border is drawn) and
    // the pixels in `skip` (a mark) are left out.
    // With `inside`, only the pixels in `skip` are counted.
    static int differing(const QImage& out, QSize capture, QPoint offset, QRect skip, bool inside = false) {
        const QImage original = pattern(capture);
        int count = 0;
        for (int y = 2; y < capture.height() - 2; ++y) {
            for (int x = 2; x < capture.width() - 2; ++x) {
                const QPoint at(x + offset.x(), y + offset.y());
                if (skip.contains(at) != inside || !out.rect().contains(at)) continue;
                count += out.pixel(at) != original.pixel(x, y) ? 1 : 0;
            }
        }
        return count;
    }
};

// The capture as it first opens (fitted into the workspace), and with the canvas zoomed:
// the saved image is the capture at its own resolution, its pixels copied as they are.
TEST_F(ExportResolutionTest, ASavedCaptureKeepsItsOwnPixels) {
    struct Case {
        QSize capture;
        std::optional<double> zoom;  // none: as opened
    };
    const double native1080 = 1920.0 / 1260;  // shown pixel for pixel
    int n = 0;
    for (const Case& c : {Case{{1920, 1080}, std::nullopt}, Case{{1920, 1080}, native1080}, Case{{1920, 1080}, 2.0},
                          Case{{3840, 2160}, std::nullopt}, Case{{3840, 2160}, 0.5}}) {
        SCOPED_TRACE(testing::Message() << c.capture.width() << " zoom " << c.zoom.value_or(0));
        const QString shot = writeCapture(QStringLiteral("shot%1.png").arg(++n), c.capture);
        const QString base = open(shot);
        bloc.add(ViewerZoomChanged{1.0});
        const QPointF corner = image(base).position;
        const double k = c.capture.width() / image(base).contentSize.width();
        place(AnnotationType::rectangle, corner + QPointF(100, 80), corner + QPointF(200, 140));
        if (c.zoom) bloc.add(ViewerZoomChanged{*c.zoom});
        const QImage out = saveAndRead(shot);
        ASSERT_EQ(out.size(), c.capture);
        const QRect mark = QRectF(QPointF(90, 70) * k, QPointF(210, 150) * k).toAlignedRect();
        EXPECT_EQ(differing(out, c.capture, {0, 0}, mark), 0);
        EXPECT_GT(differing(out, c.capture, {0, 0}, mark, true), 100);  // the mark itself
    }
}

// A capture whose frame is as large as the capture itself, at an uneven place, with a mark
// reaching out past its left edge: the output grows to the mark by whole pixels and the
// capture still lands on whole pixels.
TEST_F(ExportResolutionTest, TheCaptureLandsOnWholePixelsWhereverItsFrameIs) {
    const QSize size(1920, 1080);
    const QString shot = writeCapture("full.png", size);
    openDocument(shot,
                 {frameAt("base", shot, QRectF(QPointF(50.3, 40.7), QSizeF(size))),
                  markAt("mark", AnnotationType::rectangle, {20.2, 100}, QPointF(80, 150))},
                 {2600, 1600});
    const QImage out = saveAndRead(shot);
    // From 20.2 - 6 (the stroke) to the frame's right edge: 37 whole pixels left of the capture.
    ASSERT_EQ(out.size(), QSize(1920 + 37, 1080));
    EXPECT_EQ(differing(out, size, {37, 0}, QRect(0, 50, 80, 70)), 0);
}

// The document's own capture sets the resolution: the base loaded for the document, else
// the first top-level image; without any image, twice the canvas resolution.
TEST_F(ExportResolutionTest, TheDocumentsOwnCaptureSetsTheResolution) {
    const auto picture = [](const QString& id, QSize pixels, QRectF frame, bool base = false,
                            std::optional<QString> parent = std::nullopt) {
        ImageFrameComponent image = frameAt(id, id + ".png", frame, std::move(parent));
        image.image = std::make_shared<QImage>(pixels, QImage::Format_RGB32);
        image.isLockedBase = base;
        return CanvasElement(image);
    };
    const auto resolution = [](std::vector<CanvasElement> elements) {
        return ViewerCompositionRenderer::resolutionFor(FrameState::create({1500, 900}, std::move(elements), 0));
    };
    using R = ViewerCompositionRenderer::Resolution;
    const CanvasElement pasted = picture("pasted", {300, 100}, {10, 20, 100, 50});
    const CanvasElement capture = picture("capture", {1920, 1080}, {120, 95.625, 1260, 708.75}, true);
    EXPECT_EQ(resolution({}), (R{2, {0, 0}}));
    EXPECT_EQ(resolution({markAt("m", AnnotationType::arrow, {1, 1}, QPointF(5, 5))}),
              (R{2, {0, 0}}));
    EXPECT_EQ(resolution({pasted, capture}), (R{1920.0 / 1260, {120, 95.625}}));
    EXPECT_EQ(resolution({pasted}), (R{3, {10, 20}}));
    EXPECT_EQ(resolution({picture("inner", {50, 50}, {30, 30, 10, 10}, false, QString("pasted")), pasted}),
              (R{3, {10, 20}}));
}

TEST_F(ExportResolutionTest, AnOutputBeyondTheLimitIsRefusedWithItsSize) {
    const QString shot = writeCapture("shot.png", {400, 300});
    open(shot);
    place(AnnotationType::rectangle, {1e12, 100}, QPointF(1e12 + 50, 150));  // far out on the workspace
    const FramePtr before = s().frame;
    bloc.add(ViewerCopyRequested{});
    ASSERT_TRUE(settle());
    ASSERT_TRUE(s().errorMessage);
    EXPECT_TRUE(s().errorMessage->startsWith(
        "Error al copiar imagen: La imagen final es demasiado grande para exportarla ("))
        << s().errorMessage->toStdString();
    EXPECT_TRUE(s().errorMessage->endsWith(" x 506 px)")) << s().errorMessage->toStdString();  // 94 to 600
    EXPECT_EQ(s().frame, before);

    // The saved image covers only the capture and what lies on it: it is still written.
    EXPECT_EQ(saveAndRead(shot).size(), QSize(400, 300));
}

TEST(ExportLimits, OutputSizesAreCheckedBeforeAnyPixelIsMade) {
    using Renderer = ViewerCompositionRenderer;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QRectF rect;
        double scale;
        std::optional<QSize> size;
    };
    const std::vector<Case> cases{
        {{0, 0, 16384, 4096}, 1, QSize(16384, 4096)}, {{0, 0, 8192, 8192}, 1, QSize(8192, 8192)},
        {{0, 0, 1080, 20000}, 1, QSize(1080, 20000)}, {{0, 0, 32767, 2048}, 1, QSize(32767, 2048)},
        {{0, 0, 32768, 10}, 1, std::nullopt},          {{0, 0, 10, 32768}, 1, std::nullopt},
        {{0, 0, 8193, 8192}, 1, std::nullopt},         {{0, 0, 1e308, 10}, 2, std::nullopt},
        {{0, 0, inf, 10}, 1, std::nullopt},            {{0, 0, std::nan(""), 10}, 1, std::nullopt},
        {{0, 0, 0.2, 0.2}, 2, QSize(1, 1)},            {{0, 0, 1260, 708.75}, 1920.0 / 1260, QSize(1920, 1080)}};
    for (const Case& c : cases) {
        EXPECT_EQ(Renderer::outputSize(c.rect, c.scale), c.size) << c.rect.width() << " x " << c.rect.height();
    }
}

}  // namespace
}  // namespace zentrova
