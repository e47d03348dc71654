#pragma once

#include <QString>

namespace zentrova {

// One diagnostic line on the debug console (standard error), e.g.
// "Zentrova: no se pudo iniciar watcher SQLite: ...".
void writeDiagnostic(const QString& line);

}  // namespace zentrova
