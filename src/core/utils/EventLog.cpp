#include "core/utils/EventLog.h"

#include "platform/Process.h"

#include <QFile>

namespace zentrova {

void logEvent(const QString& line) {
    static const QString path = qEnvironmentVariable("ZENTROVA_EVENT_LOG");
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly)) return;
    file.write(QStringLiteral("%1 %2\n").arg(platform::processId()).arg(line).toUtf8());
}

}  // namespace zentrova
