#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace zentrova {

// Declared order matters: the command port is derived from the position.
enum class AppWindowRole { floating, viewer, settings, projects, history };

inline constexpr std::array<AppWindowRole, 5> kAllAppWindowRoles = {
    AppWindowRole::floating, AppWindowRole::viewer, AppWindowRole::settings, AppWindowRole::projects,
    AppWindowRole::history};

// The role's name on the command line and in its lock file name.
QString wireName(AppWindowRole role);

// The first role whose wire name equals `text` exactly, else `floating`.
AppWindowRole parseAppWindowRole(const QString& text);

// Tells whether `text` names a role exactly.
bool isAppWindowRoleName(const QString& text);

// Loopback port of the role's command channel: 45901 for `floating` up to 45905.
std::uint16_t commandPort(AppWindowRole role);

}  // namespace zentrova
