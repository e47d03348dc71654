/*
 * Keeps the running panel's project choice in a small JSON file beside the panel's lock file,
 * stamped with the writer's process id and start time. write replaces the file atomically and
 * clear deletes it. readLive accepts the stored id only while a process with that id still runs
 * and started at the recorded time. choose then resolves that choice, or its absence, against the
 * project list.
 */
#include "features/projects/data/PanelProjectChoice.h"

#include "core/utils/RegularFileReader.h"
#include "core/window/AppWindowSingleInstance.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <cstdint>
#include <exception>
#include <limits>

namespace zentrova {

namespace {

using Json = nlohmann::ordered_json;

// The file is a few bytes; anything larger is not ours.
constexpr qint64 kReadLimit = 4096;

}  // namespace

std::string PanelProjectChoice::filePath() {
    const std::string lock = AppWindowSingleInstance::lockFilePath(AppWindowRole::floating);
    // With no separator, npos + 1 wraps to 0 and the file name is used on its own.
    return lock.substr(0, lock.find_last_of("/\\") + 1) + "floating-project.json";
}

void PanelProjectChoice::write(const QString& projectId) {
    const long pid = platform::processId();
    Json json = Json::object();
    json["pid"] = static_cast<std::uint64_t>(pid);
    // 0 is recorded when the start time cannot be found.
    json["started"] = platform::processStartTime(pid).value_or(0);
    json["projectId"] = projectId.toStdString();
    const std::string path = filePath();
    // The folder is created first so the atomic write has a place to put the file.
    platform::createDirectories(path.substr(0, path.find_last_of("/\\")));
    platform::writeFileAtomically(path, json.dump(), true);
}

void PanelProjectChoice::clear() { QFile::remove(QString::fromStdString(filePath())); }

std::optional<QString> PanelProjectChoice::readLive() {
    Json json;
    try {
        // Parsing is told not to throw, so malformed text gives a discarded value that fails the
        // object check below; any exception from reading the file also gives none.
        json = Json::parse(readRegularFile(QString::fromStdString(filePath()), kReadLimit).toStdString(), nullptr,
                           false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    const auto pid = json.find("pid");
    const auto started = json.find("started");
    const auto id = json.find("projectId");
    if (pid == json.end() || !pid->is_number_unsigned() || started == json.end() || !started->is_number_unsigned() ||
        id == json.end() || !id->is_string()) {
        return std::nullopt;
    }
    // The panel that wrote it must still run: its id and start time name it, and only it (a
    // panel that ended leaves its file, and its id may be given to another process).
    const std::uint64_t writer = pid->get<std::uint64_t>();
    // An id above the range of long cannot be cast for the platform call without overflow, so it
    // counts as no live panel.
    if (writer > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return std::nullopt;
    const std::optional<std::uint64_t> running = platform::processStartTime(static_cast<long>(writer));
    if (!running || *running != started->get<std::uint64_t>()) return std::nullopt;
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
        // Unlike ActiveProjectStore::choose, a live choice that names no listed project skips the
        // last-used search.
        return defaultOrFirst();
    }
    const ProjectEntity* used = nullptr;
    for (const ProjectEntity& p : projects) {
        if (p.lastUsedAt > 0 && (!used || p.lastUsedAt > used->lastUsedAt)) used = &p;
    }
    return used ? *used : defaultOrFirst();
}

}  // namespace zentrova
