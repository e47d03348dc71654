#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zentrova {

// What is handed to the share facility.
struct ShareItem {
    QByteArray bytes;
    QString mimeType;  // from the bytes: "image/png" for PNG, "image/jpeg" for JPEG
    bool operator==(const ShareItem&) const = default;
};

// Hands image bytes to the system's share facility: written to a file of the user's own
// (in the private runtime folder) and opened with the desktop's default handler.
class ShareService {
public:
    virtual ~ShareService() = default;

    // Throws Failure when the bytes cannot be written or no handler starts.
    virtual QCoro::Task<> shareImageBytes(QByteArray bytes);

    static ShareItem itemFor(const QByteArray& bytes);
    // The file the item is written to before it is handed over.
    static QString shareFilePath(const ShareItem& item);
};

}  // namespace zentrova
