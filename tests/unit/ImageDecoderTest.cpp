// Decoding captures: large ones still open, pictures too large to handle are refused
// before any memory is asked for them.
#include "core/utils/ImageDecoder.h"
#include "ViewerTestFixture.h"

#include <QImageReader>
#include <QtEndian>

namespace zentrova {
namespace {

quint32 pngCrc(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file that announces `width` x `height` RGBA pixels and holds almost none of them.
QByteArray forgedPngHeader(quint32 width, quint32 height) {
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        out += body;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(pngCrc(body), crc.data());
        return out + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;  // bits per channel
    ihdr[9] = 6;  // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, '\0')) +
           chunk("IEND", {});
}

// Holds Qt's image allocation limit for the length of a test.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes) : _previous(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(_previous); }

private:
    int _previous;
};

TEST(ImageDecoder, APictureBeyondTheAllocationLimitIsRefusedBeforeDecoding) {
    QImage picture(2000, 1200, QImage::Format_ARGB32);  // 9.2 MB decoded
    picture.fill(QColor(10, 20, 30, 200));
    const QByteArray png = test::encodeImage(picture, "PNG");
    {
        const AllocationLimit limit(8);
        EXPECT_TRUE(ImageDecoder::decode(png).isNull());
    }
    {
        const AllocationLimit limit(10);
        EXPECT_EQ(ImageDecoder::decode(png).size(), QSize(2000, 1200));
    }
    // A header of a few bytes announcing 40000 x 40000 pixels (6.4 GB) asks for nothing.
    EXPECT_TRUE(ImageDecoder::decode(forgedPngHeader(40000, 40000)).isNull());
}

class ImageDecoderOpeningTest : public test::ViewerFixture {};

// What the user sees: the too-large file does not open, with the usual message; a real
// 8K capture (126.6 MiB decoded) still opens under the default limit.
TEST_F(ImageDecoderOpeningTest, AForgedHeaderFailsToOpenAndAnEightKCaptureOpens) {
    const QString forged = folder() + "/forged.png";
    QFile f(forged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(forgedPngHeader(40000, 40000));
    f.close();
    open(forged);
    EXPECT_TRUE(s().errorMessage.value_or(QString()).startsWith("Error al cargar el visor: "));
    EXPECT_TRUE(elements().empty());

    const QString capture = writeImage("eightk.png", {7680, 4320}, Qt::darkCyan);
    open(capture);
    EXPECT_FALSE(s().errorMessage);
    ASSERT_EQ(elements().size(), 1u);
    EXPECT_EQ(std::get<ImageFrameComponent>(elements()[0]).image->size(), QSize(7680, 4320));
}

}  // namespace
}  // namespace zentrova
