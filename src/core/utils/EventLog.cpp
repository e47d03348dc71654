#include "core/utils/EventLog.h"

#include "platform/Process.h"

#include <QFile>

namespace zentrova {

QString eventLogLine(qint64 processId, const QString& line) {
    // One event, one line: a name or path from outside that holds a line break must not
    // forge a second event in the log.
    QString flat = line;
    flat.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QStringLiteral("%1 %2\n").arg(processId).arg(flat);
}

void logEvent(const QString& line) {
    static const QString path = qEnvironmentVariable("ZENTROVA_EVENT_LOG");
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly)) return;
    file.write(eventLogLine(platform::processId(), line).toUtf8());
}

}  // namespace zentrova
