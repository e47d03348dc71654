// An image file as the editor opens it: decoded by the program's decoder, made the default
// document of a capture, and then painted, hit-tested and exported like a loaded sidecar.
// The decoder's allocation limit is lowered for the run, so that a header asking for a huge
// picture costs milliseconds; the limit's check itself is the program's.
#include "FuzzViewerDocument.h"

#include "core/utils/Failure.h"
#include "core/utils/ImageDecoder.h"

#include <QImageReader>

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ViewerDocumentTarget target;
    static const QString jpeg = target.folder + QStringLiteral("/c.jpg");
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QImage direct = ImageDecoder::decode(bytes);
    // The editor keeps JPEG captures as well: the file name does not decide the decoder.
    const QString path = size % 2 ? jpeg : target.folder + QStringLiteral("/c.png");
    fuzz::writeFile(path, bytes);
    try {
        const FramePtr frame = test::await(target.persistence.buildDefaultFrame(path, {}));
        if (direct.isNull()) fuzz::fail("the editor opened a picture its decoder refused");
        if (direct.width() * direct.height() <= 256 * 256) fuzz::useLoadedFrame(target, frame, 1.0);
    } catch (const Failure&) {
        if (!direct.isNull()) fuzz::fail("the editor refused a picture its decoder read");
    }
    return 0;
}
