// An image file's bytes through the program's decoder alone (the format found from the bytes,
// the allocation limit), with no file and no document, so that a long run reaches millions
// of inputs. FuzzImage goes on to make the editor's document of the picture and use it.
#include "FuzzSupport.h"

#include "core/utils/ImageDecoder.h"

#include <QImageReader>

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    QImageReader::setAllocationLimit(16);  // a header asking for a huge picture costs milliseconds
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage image = ImageDecoder::decode(fuzz::bytesOf(data, size));
    if (!image.isNull() && (image.width() <= 0 || image.height() <= 0)) fuzz::fail("a decoded picture without pixels");
    return 0;
}
