// A sidecar may give a picture's content any size within the document's bounds, far larger
// than a screen: the canvas still shows the part of the picture in view.
#include "core/services/FileSystemService.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// The sidecar of a capture whose top-left quarter is red, shown in a 100-unit frame at the
// canvas's corner with its content 900000 units wide: the red quarter fills the frame.
FramePtr loadOversizedCapture(const QString& folder) {
    const QString capture = folder + QStringLiteral("/a.png");
    QImage picture(16, 12, QImage::Format_ARGB32);
    picture.fill(QColor(40, 120, 200));
    QPainter(&picture).fillRect(0, 0, 8, 6, QColor(230, 60, 40));
    picture.save(capture, "PNG");

    const QString sidecar = ViewerDocumentPersistenceService::sidecarPathForImage(capture);
    QDir().mkpath(QFileInfo(sidecar).absolutePath());
    QFile file(sidecar);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(R"({"version":6,"canvasZoom":1,"canvasSize":{"width":400,"height":300},
        "elements":[{"kind":"image","id":"base","path":"%1","x":0,"y":0,"width":100,"height":100,
        "contentWidth":900000,"contentHeight":900000,"contentOffsetX":0,"contentOffsetY":0,
        "frameBackgroundColor":4294967295,"frameBorderWidth":0,"isLockedBase":true},
        {"kind":"annotation","id":"r1","type":"rectangle","x":200,"y":200,"endX":250,"endY":250,
        "attachedImageId":null,"coordinateSpace":"workspace"}]})")
                   .arg(capture)
                   .toUtf8());
    file.close();
    FileSystemService files;
    ViewerDocumentPersistenceService persistence(files);
    return test::await(persistence.loadFrameResultForImage({}, capture)).frame;
}

TEST(OversizedPicture, TheCanvasShowsThePartInViewAtEveryZoom) {
    QTemporaryDir folder;
    const FramePtr frame = loadOversizedCapture(folder.path());
    ASSERT_EQ(frame->elements().size(), 2u);
    for (const double zoom : {2.0, 1.0, 0.5}) {
        const QImage canvas = ViewerFrameRaster::render(frame, zoom, std::nullopt, QSize(400, 300), 1, 1);
        ASSERT_FALSE(canvas.isNull());
        const QPoint inFrame(int(25 * zoom), int(25 * zoom));
        EXPECT_EQ(QColor(canvas.pixel(inFrame)), QColor(230, 60, 40)) << "zoom " << zoom;
    }
}

}  // namespace
}  // namespace zentrova
