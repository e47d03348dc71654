#include "core/services/ShareService.h"

#include "core/utils/Failure.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Share.h"

#include <QDateTime>
#include <QFile>

namespace zentrova {
namespace {

// A shared file is only there for the handler to open; a day later it has long been read.
// Only plain files named as shares are touched, and a failure to remove one is no failure
// of the share.
void removeOldShares(const std::string& folder) {
    constexpr std::int64_t dayNs = 24LL * 3600 * 1000000000;
    const std::int64_t nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    for (const platform::FileEntry& entry : platform::listPlainFiles(folder)) {
        if (entry.name.rfind("zentrova_", 0) != 0 || nowNs - entry.modifiedNs <= dayNs) continue;
        QFile::remove(QFile::decodeName(QByteArray::fromStdString(platform::joinPath(folder, entry.name))));
    }
}

}  // namespace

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
        const std::string folder = native.substr(0, native.find_last_of('/'));
        platform::createDirectories(folder);
        removeOldShares(folder);
        platform::writeFileAtomically(native, item.bytes.toStdString(), true);
        platform::shareFile(native);
    } catch (const platform::PlatformError& e) {
        throw Failure(e.what());
    }
    co_return;
}

}  // namespace zentrova
