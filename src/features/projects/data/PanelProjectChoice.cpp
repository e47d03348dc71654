#include "features/projects/data/PanelProjectChoice.h"

#include "core/utils/RegularFileReader.h"
#include "core/window/AppWindowSingleInstance.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <exception>

namespace zentrova {

namespace {

using Json = nlohmann::ordered_json;

// Both files are a few bytes; anything larger is not ours.
constexpr qint64 kReadLimit = 4096;

std::optional<long> lockHolder() {
    try {
        const QByteArray text =
            readRegularFile(QString::fromStdString(AppWindowSingleInstance::lockFilePath(AppWindowRole::floating)),
                            kReadLimit)
                .trimmed();
        long pid = 0;
        const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), pid);
        if (error != std::errc() || end != text.constData() + text.size()) return std::nullopt;
        return pid;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string PanelProjectChoice::filePath() {
    const std::string lock = AppWindowSingleInstance::lockFilePath(AppWindowRole::floating);
    return lock.substr(0, lock.find_last_of("/\\") + 1) + "floating-project.json";
}

void PanelProjectChoice::write(const QString& projectId) {
    Json json = Json::object();
    json["pid"] = platform::processId();
    json["projectId"] = projectId.toStdString();
    const std::string path = filePath();
    platform::createDirectories(path.substr(0, path.find_last_of("/\\")));
    platform::writeFileAtomically(path, json.dump(), true);
}

std::optional<QString> PanelProjectChoice::readLive() {
    Json json;
    try {
        json = Json::parse(readRegularFile(QString::fromStdString(filePath()), kReadLimit).toStdString(), nullptr,
                           false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    const auto pid = json.find("pid");
    const auto id = json.find("projectId");
    if (pid == json.end() || !pid->is_number_integer() || id == json.end() || !id->is_string()) return std::nullopt;
    const std::int64_t writer = pid->get<std::int64_t>();
    // The writer must be the panel that runs now: the lock names its holder, and a process
    // that died frees the lock while its file stays.
    const std::optional<long> holder = lockHolder();
    if (!holder || *holder != writer || !platform::processAlive(*holder)) return std::nullopt;
    const QString text = QString::fromStdString(id->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

const ProjectEntity& PanelProjectChoice::choose(const ProjectList& projects, const std::optional<QString>& panelChoice) {
    const auto defaultOrFirst = [&]() -> const ProjectEntity& {
        for (const ProjectEntity& p : projects) {
            if (p.isDefault) return p;
        }
        return projects.front();
    };
    if (panelChoice) {
        for (const ProjectEntity& p : projects) {
            if (p.id == *panelChoice) return p;
        }
        return defaultOrFirst();
    }
    const ProjectEntity* used = nullptr;
    for (const ProjectEntity& p : projects) {
        if (p.lastUsedAt > 0 && (!used || p.lastUsedAt > used->lastUsedAt)) used = &p;
    }
    return used ? *used : defaultOrFirst();
}

}  // namespace zentrova
