#pragma once

#include "core/window/AppLaunchRequest.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zentrova {

// The command one role process sends another over the loopback channel.
struct AppWindowCommand {
    bool shutdown = false;
    bool requestFocus = true;
    bool openCreateOnStart = false;
    std::optional<QString> imagePath;

    bool operator==(const AppWindowCommand&) const = default;

    static AppWindowCommand defaultCommand() { return {}; }
    static AppWindowCommand shutdownCommand() { return {true, false, false, std::nullopt}; }
    // What a second launch of a role sends to the process that holds the role.
    static AppWindowCommand activation(const AppLaunchRequest& request);

    nlohmann::ordered_json toMap() const;
    // Compact JSON without a line end, keys in the order of toMap.
    QByteArray toLineJson() const;

    // Throws Failure when a known key holds a value of the wrong type.
    static AppWindowCommand fromMap(const nlohmann::ordered_json& map);
    // Unreadable text or JSON that is not an object gives the default command, so such a
    // line still asks the receiver to come to the front. Wrong types throw Failure.
    static AppWindowCommand fromLineJson(const QByteArray& text);
};

}  // namespace zentrova
