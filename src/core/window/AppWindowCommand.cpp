/*
 * Converts an AppWindowCommand to and from a JSON object with four keys; the line forms wrap that
 * object as one compact line of text.
 */
#include "core/window/AppWindowCommand.h"

#include "core/utils/Failure.h"

namespace zentrova {
namespace {

// A missing or null key takes the fallback; any other value that is not a boolean throws a Failure
// that names the key.
bool readBool(const nlohmann::ordered_json& map, const char* key, bool fallback) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw Failure(std::string("Comando con tipo invalido en ") + key);
    return it->get<bool>();
}

}  // namespace

AppWindowCommand AppWindowCommand::activation(const AppLaunchRequest& request) {
    return {false, true, request.openCreate, request.imagePath};
}

nlohmann::ordered_json AppWindowCommand::toMap() const {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["requestFocus"] = requestFocus;
    map["shutdown"] = shutdown;
    map["openCreateOnStart"] = openCreateOnStart;
    // An absent path is written as null, which fromMap reads back as absent.
    map["imagePath"] = imagePath ? nlohmann::ordered_json(imagePath->toStdString()) : nlohmann::ordered_json();
    return map;
}

QByteArray AppWindowCommand::toLineJson() const { return QByteArray::fromStdString(toMap().dump()); }

AppWindowCommand AppWindowCommand::fromMap(const nlohmann::ordered_json& map) {
    AppWindowCommand command;
    command.shutdown = readBool(map, "shutdown", false);
    // requestFocus defaults to true, so an empty object {} still asks the receiver to come to the
    // front.
    command.requestFocus = readBool(map, "requestFocus", true);
    command.openCreateOnStart = readBool(map, "openCreateOnStart", false);
    auto path = map.find("imagePath");
    if (path != map.end() && !path->is_null()) {
        if (!path->is_string()) throw Failure("Comando con tipo invalido en imagePath");
        command.imagePath = QString::fromStdString(path->get<std::string>());
    }
    return command;
}

AppWindowCommand AppWindowCommand::fromLineJson(const QByteArray& text) {
    // Parses without exceptions: text that is not JSON gives a discarded value instead of
    // throwing.
    auto decoded = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object()) return defaultCommand();
    return fromMap(decoded);
}

}  // namespace zentrova
