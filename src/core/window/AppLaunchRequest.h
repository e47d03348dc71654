#pragma once

#include "core/window/AppWindowRole.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zentrova {

// What a role process reads from its command line, and writes onto the command line of
// a process it starts.
struct AppLaunchRequest {
    AppWindowRole role = AppWindowRole::floating;
    std::optional<QString> imagePath;  // absent rather than empty
    bool openCreate = false;

    bool operator==(const AppLaunchRequest&) const = default;

    static AppLaunchRequest fromArgs(const QStringList& args);
    QStringList toArgs() const;
};

}  // namespace zentrova
