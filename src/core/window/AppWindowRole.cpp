/*
 * Maps each role to its wire name and back, and gives each role a loopback port derived from its
 * position in the enum.
 */
#include "core/window/AppWindowRole.h"

namespace zentrova {

QString wireName(AppWindowRole role) {
    switch (role) {
    case AppWindowRole::floating: return QStringLiteral("floating");
    case AppWindowRole::viewer: return QStringLiteral("viewer");
    case AppWindowRole::settings: return QStringLiteral("settings");
    case AppWindowRole::projects: return QStringLiteral("projects");
    case AppWindowRole::history: return QStringLiteral("history");
    }
    // Reached only with a value outside the enum, which then reads as floating.
    return QStringLiteral("floating");
}

bool isAppWindowRoleName(const QString& text) {
    for (auto role : kAllAppWindowRoles) {
        if (wireName(role) == text) return true;
    }
    return false;
}

AppWindowRole parseAppWindowRole(const QString& text) {
    for (auto role : kAllAppWindowRoles) {
        if (wireName(role) == text) return role;
    }
    return AppWindowRole::floating;
}

// 45901 plus the enumerator's value: viewer, at position 1, gets 45902, and history gets 45905.
std::uint16_t commandPort(AppWindowRole role) { return static_cast<std::uint16_t>(45901 + static_cast<int>(role)); }

}  // namespace zentrova
