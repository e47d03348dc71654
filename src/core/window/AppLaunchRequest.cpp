/*
 * Turns a role process's command line into an AppLaunchRequest and back, through the --role=,
 * --image-path= and --open-create switches; it ignores any argument it does not know.
 */
#include "core/window/AppLaunchRequest.h"

namespace zentrova {
namespace {

const QString kRolePrefix = QStringLiteral("--role=");
const QString kImagePathPrefix = QStringLiteral("--image-path=");
const QString kOpenCreateSwitch = QStringLiteral("--open-create");
const QString kOpenCreatePrefix = QStringLiteral("--open-create=");

}  // namespace

AppLaunchRequest AppLaunchRequest::fromArgs(const QStringList& args) {
    std::optional<QString> roleText;
    QString imagePath;
    bool openCreate = false;
    for (const QString& arg : args) {
        // A later occurrence of the same switch replaces an earlier one. The role text is trimmed,
        // while the image path is kept exactly as written.
        if (arg.startsWith(kRolePrefix)) {
            roleText = arg.mid(kRolePrefix.size()).trimmed();
        } else if (arg.startsWith(kImagePathPrefix)) {
            imagePath = arg.mid(kImagePathPrefix.size());
        } else if (arg == kOpenCreateSwitch) {
            openCreate = true;
        } else if (arg.startsWith(kOpenCreatePrefix)) {
            const QString value = arg.mid(kOpenCreatePrefix.size()).toLower();
            // Only 1 or true, in any letter case, turns it on; --open-create=yes turns it off,
            // even after a bare --open-create.
            openCreate = value == QLatin1String("1") || value == QLatin1String("true");
        }
    }
    AppLaunchRequest request;
    // A missing --role gives floating, and so does an unknown role name, through
    // parseAppWindowRole.
    request.role = roleText ? parseAppWindowRole(*roleText) : AppWindowRole::floating;
    if (!imagePath.isEmpty()) request.imagePath = imagePath;
    request.openCreate = openCreate;
    return request;
}

QStringList AppLaunchRequest::toArgs() const {
    QStringList args{kRolePrefix + wireName(role)};
    if (imagePath && !imagePath->isEmpty()) args << kImagePathPrefix + *imagePath;
    if (openCreate) args << QStringLiteral("--open-create=true");
    return args;
}

}  // namespace zentrova
