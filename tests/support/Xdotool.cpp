#include "support/Xdotool.h"

#include <QProcess>
#include <QRegularExpression>

namespace zentrova::test {

QString xdotool(const QStringList& args) {
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    run.waitForFinished(5000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

QString visibleWindow(const QString& namePattern) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern})
        .section('\n', 0, 0);
}

QRect windowGeometry(const QString& window) {
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), window});
    const auto position = QRegularExpression(R"(Position: (-?\d+),(-?\d+))").match(out);
    const auto size = QRegularExpression(R"(Geometry: (\d+)x(\d+))").match(out);
    if (!position.hasMatch() || !size.hasMatch()) return {};
    return {position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
            size.captured(2).toInt()};
}

}  // namespace zentrova::test
