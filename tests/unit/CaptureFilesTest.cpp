// Faults of the capture's files: names held by links, images that cannot become JPEG,
// PNG files whose body is broken.
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/utils/Failure.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

QByteArray pngOf(QSize size, QColor color = Qt::darkCyan) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    for (int x = 0; x < size.width(); x += 3) image.setPixel(x, x % size.height(), qRgb(x & 0xFF, 7, 99));
    return test::encodeImage(image);
}

QString failureOf(QCoro::Task<QString>&& task) {
    try {
        test::await(std::move(task));
    } catch (const Failure& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

class CaptureFilesTest : public ::testing::Test {
protected:
    QString dir() const { return _folders.root() + "/shots"; }
    test::ScopedUserFolders _folders;
    FileSystemService _files;
};

// A link whose target is gone still holds its name; the capture takes the next free
// number and leaves the link alone (it used to rewrite the file under that name for ever).
TEST_F(CaptureFilesTest, ADanglingLinkHoldsItsNameForACapture) {
    QDir().mkpath(dir());
    ASSERT_TRUE(QFile::link(_folders.root() + "/gone.png", dir() + "/login.png"));
    ASSERT_TRUE(QFile::link(_folders.root() + "/gone too.png", dir() + "/login _(1).png"));
    const QByteArray png = pngOf({12, 9});
    const QString path = test::await(_files.saveRawPngBytes(png, dir() + "/login"));
    EXPECT_EQ(path, dir() + "/login _(2).png");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), png);
    EXPECT_TRUE(QFileInfo(dir() + "/login.png").isSymLink());
    EXPECT_FALSE(QFile::exists(_folders.root() + "/gone.png"));
    EXPECT_FALSE(QFile::exists(_folders.root() + "/gone too.png"));
}

// JPEG cannot hold an image wider than 65500 pixels, which PNG can: the failure is the
// encoding's, not a decoding one, on the worker and in the retry in place alike.
class NoFileFromTheWorker : public FileSystemService {
protected:
    QString encodeJpegOnWorker(const QByteArray&, const QString&, int) override { return {}; }
};

TEST_F(CaptureFilesTest, AnImageJpegCannotHoldIsAnEncodingFailure) {
    const QByteArray wide = pngOf({70000, 2});
    ASSERT_EQ(QImage::fromData(wide).width(), 70000);
    EXPECT_EQ(failureOf(_files.saveAsJpg(wide, dir() + "/wide", 85)), "No se pudo codificar la imagen como JPG");
    NoFileFromTheWorker retrying;
    EXPECT_EQ(failureOf(retrying.saveAsJpg(wide, dir() + "/wide", 85)), "No se pudo codificar la imagen como JPG");
    EXPECT_FALSE(QFile::exists(dir() + "/wide.jpg"));
    EXPECT_EQ(failureOf(_files.saveAsJpg("not an image", dir() + "/broken", 85)),
              "No se pudo decodificar imagen para JPG");
}

// The header alone says nothing of the body: a PNG that no program could paste is a
// failure, not a success.
TEST(ClipboardCopy, APngWithABrokenBodyFails) {
    const QByteArray good = pngOf({64, 48});
    const qsizetype idat = good.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    QByteArray flipped = good;
    flipped[idat + 20] = static_cast<char>(flipped[idat + 20] ^ 0x5A);
    QByteArray zeroedBody = good;
    for (qsizetype i = idat + 4; i < good.size() - 12; ++i) zeroedBody[i] = 0;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Case> broken = {
        {"a flipped byte in the image data", flipped},
        {"cut in the middle of the image data", good.left(idat + 30)},
        {"cut before the end chunk", good.left(good.size() - 12)},
        {"the body zeroed", zeroedBody},
    };
    ClipboardService clipboard;
    for (const Case& c : broken) {
        SCOPED_TRACE(c.what);
        try {
            test::await(clipboard.copyImageToClipboard(c.bytes));
            ADD_FAILURE() << "copied as a success";
        } catch (const Failure& e) {
            EXPECT_EQ(e.message(), "No se pudo decodificar la imagen para el portapapeles");
        }
    }
    EXPECT_NO_THROW(test::await(clipboard.copyImageToClipboard(good)));
}

}  // namespace
}  // namespace zentrova
