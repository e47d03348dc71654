// The recent strip's thumbnails over real files: a capture that stopped being a plain file
// since the folder was listed.
#include "features/viewer/presentation/strip/RecentStripThumbnailTile.h"
#include "support/HeldPipe.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

TEST(RecentStripThumbnailTileTest, ACaptureReplacedByAPipeHoldsUpNoOtherThumbnail) {
    const test::ScopedUserFolders folders;
    const QString folder = folders.makeFolder(QStringLiteral("capturas"));
    const QString piped = folder + QStringLiteral("/tubo.png");
    const QString blue = folder + QStringLiteral("/azul.png");
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    {
        QFile file(blue);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::encodeImage(picture));
    }
    test::HeldPipe pipe(QFile::encodeName(piped));
    ASSERT_TRUE(pipe.made());

    // Both decode after the same delay, the pipe's first: every tile decodes on one thread.
    RecentStripThumbnailTile held(piped, false, [] {}, [] {});
    RecentStripThumbnailTile next(blue, false, [] {}, [] {});
    EXPECT_TRUE(test::waitUntil([&] { return !next.thumbnail().isNull(); }));
    EXPECT_EQ(next.thumbnail().pixel(100, 50), QColor(Qt::blue).rgb());
    EXPECT_TRUE(held.thumbnail().isNull());

    // A tile of a later document still shows its picture.
    RecentStripThumbnailTile later(blue, true, [] {}, [] {});
    EXPECT_TRUE(test::waitUntil([&] { return !later.thumbnail().isNull(); }));

    // Ends a decode left waiting on the pipe, so that it holds up no later test.
    if (HasFailure()) pipe.waitForReader();
}

}  // namespace
}  // namespace zentrova
