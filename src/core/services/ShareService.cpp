#include "core/services/ShareService.h"

#include "core/utils/Failure.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Share.h"

#include <QDateTime>
#include <QFile>

namespace zentrova {

ShareItem ShareService::itemFor(const QByteArray& bytes) {
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    return {bytes, jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/png")};
}

QString ShareService::shareFilePath(const ShareItem& item) {
    const QString folder = QFile::decodeName(
        QByteArray::fromStdString(platform::joinPath(platform::privateRuntimeDir(), "share")));
    const QString extension = item.mimeType == QLatin1String("image/jpeg") ? QStringLiteral(".jpg") : QStringLiteral(".png");
    return folder + QStringLiteral("/zentrova_") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")) + extension;
}

QCoro::Task<> ShareService::shareImageBytes(QByteArray bytes) {
    const ShareItem item = itemFor(bytes);
    try {
        const QString path = shareFilePath(item);
        const std::string native = QFile::encodeName(path).toStdString();
        platform::createDirectories(native.substr(0, native.find_last_of('/')));
        platform::writeFileAtomically(native, item.bytes.toStdString(), true);
        platform::shareFile(native);
    } catch (const platform::PlatformError& e) {
        throw Failure(e.what());
    }
    co_return;
}

}  // namespace zentrova
