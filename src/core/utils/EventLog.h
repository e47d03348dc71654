#pragma once

#include <QString>

namespace zentrova {

// When ZENTROVA_EVENT_LOG names a file, each process appends one line per notable event
// ("command ...", "window-shown ...", "image-path ..."), prefixed by its process id.
// Support uses it to see how role processes talked to each other; the tests read it.
void logEvent(const QString& line);

// The line written for `line`, line breaks shown as \n and \r.
QString eventLogLine(qint64 processId, const QString& line);

}  // namespace zentrova
