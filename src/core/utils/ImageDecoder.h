#pragma once

#include <QByteArray>
#include <QImage>

#include <qcoro/qcorotask.h>

namespace zentrova {

// Decodes an image file's bytes. Large 32-bit pictures (captures) are decoded straight into
// memory that is mapped in whole beforehand: faulting in a 33 MB buffer page by page costs
// about as much as decoding it. Gives a null image when the bytes are not an image or the
// picture would need more memory than Qt's image allocation limit allows.
class ImageDecoder {
public:
    static QImage decode(const QByteArray& bytes);
    // The same on a worker thread, so that the interface keeps going meanwhile.
    static QCoro::Task<QImage> decodeInBackground(QByteArray bytes);
};

}  // namespace zentrova
