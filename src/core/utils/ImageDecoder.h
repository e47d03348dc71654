#pragma once

#include <QByteArray>
#include <QImage>

namespace zentrova {

// Decodes an image file's bytes. Large 32-bit pictures (captures) are decoded straight into
// memory that is mapped in whole beforehand: faulting in a 33 MB buffer page by page costs
// about as much as decoding it. Gives a null image when the bytes are not an image.
class ImageDecoder {
public:
    static QImage decode(const QByteArray& bytes);
};

}  // namespace zentrova
