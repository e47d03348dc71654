#include "core/utils/Diagnostics.h"

#include <cstdio>

namespace zentrova {

void writeDiagnostic(const QString& line) {
    // Written straight to stderr: the lines must reach the console in every build type,
    // and Qt's message handler may be silenced by QT_LOGGING_RULES.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace zentrova
