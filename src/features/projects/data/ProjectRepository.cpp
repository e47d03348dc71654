/*
 * Implements the project list operations as edits passed through _transact. Each edit reads the
 * stored list, reconciles it against which folders still exist, applies its change and writes only
 * when the JSON differs. The write is first tried as a compare-and-replace against the value it
 * read and, after five lost races, done under the store's lock. The helpers find projects by
 * folder or id and keep a single default. They also pass the list through the shared rules for
 * default flags and colours before it is stored.
 */
#include "features/projects/data/ProjectRepository.h"

#include "features/projects/domain/ProjectListRules.h"
#include "features/projects/domain/ProjectPaths.h"

#include <chrono>
#include <map>

namespace zentrova {
namespace {

namespace rules = ProjectListRules;
using Json = StorageService::Json;
constexpr const char* kProjectsKey = "projects";
constexpr int kOptimisticAttempts = 5;

std::int64_t nowMicros() {
    using namespace std::chrono;
    // Microseconds since the epoch; callers divide by 1000 where lastUsedAt is stored in
    // milliseconds.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<size_t> indexOfPath(const ProjectList& list, const QString& path) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (ProjectPaths::samePath(list[i].folderPath, path)) return i;
    }
    return std::nullopt;
}

std::optional<size_t> indexOfId(const ProjectList& list, const QString& id) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) return i;
    }
    return std::nullopt;
}

void makeOnlyDefault(ProjectList& list, size_t chosen) {
    for (size_t i = 0; i < list.size(); ++i) list[i].isDefault = i == chosen;
}

void finish(ProjectList& list) {
    rules::normalizeDefaultFlags(list);
    rules::ensureDistinctColors(list);
}

}  // namespace

bool ProjectRepository::_isExistingDirectory(const QString& normalizedPath) const {
    return !normalizedPath.isEmpty() && _fileSystem.directoryExists(normalizedPath);
}

bool ProjectRepository::folderExists(const QString& path) const { return _fileSystem.directoryExists(path); }

ProjectList ProjectRepository::_transact(const std::function<void(ProjectList&)>& change) {
    // Folder checks can take long (a network share, a sleeping disk), and other processes give
    // up on a write after 4 s: the checks run with no lock held, each folder once per call.
    std::map<QString, bool> checked;
    // Remembers each folder's check for the whole call, so retries after a lost race check only
    // folders they have not seen yet.
    const auto exists = [&](const QString& path) {
        const auto [it, isNew] = checked.try_emplace(path, false);
        if (isNew) it->second = folderExists(path);
        return it->second;
    };
    const auto build = [&](const std::optional<Json>& stored) {
        ProjectList list = rules::reconcile(stored.value_or(Json::array()), exists);
        // A null change still reconciles, so a plain read writes the list back when reconciliation
        // changed it.
        if (change) change(list);
        return list;
    };
    for (int attempt = 0; attempt < kOptimisticAttempts; ++attempt) {
        // Refresh the cache first, so that other keys changed by siblings are announced now.
        _storage.reloadFromDisk();
        const std::optional<Json> stored = _storage.getValue(kProjectsKey);
        ProjectList result = build(stored);
        const Json next = rules::toJson(result);
        // No row reads as an empty list, as it does for every reader.
        if (stored.value_or(Json::array()).dump() == next.dump()) return result;  // nothing to write: no lock
        // Writes only if the key still holds `stored`; false means another writer got in first.
        if (_storage.replaceIfUnchanged(kProjectsKey, stored, next)) return result;
        // Another process wrote the list meanwhile: start again from what it wrote.
    }
    // Still losing to other writers: do it under the lock, where only folders not yet checked
    // (those the other writers added) are checked.
    ProjectList result;
    // The fallback runs build inside update, so the edit starts from the latest value and cannot
    // be overtaken.
    _storage.update(kProjectsKey, [&](const std::optional<Json>& stored) {
        result = build(stored);
        return rules::toJson(result);
    });
    return result;
}

QCoro::Task<ProjectList> ProjectRepository::getProjects() { co_return _transact(nullptr); }

// Same as getProjects: both reconcile and write back any difference.
QCoro::Task<ProjectList> ProjectRepository::reconcileWithDisk() { co_return _transact(nullptr); }

QCoro::Task<std::optional<ProjectEntity>> ProjectRepository::addOrActivateFolder(QString folderPath) {
    const QString folder = ProjectPaths::normalizePath(folderPath);
    if (!_isExistingDirectory(folder)) co_return std::nullopt;
    // Taken once, so every rerun of the edit stamps the same time.
    const std::int64_t now = nowMicros();
    std::optional<QString> resultId;
    const ProjectList list = _transact([&](ProjectList& projects) {
        // Reset at the start of each run, because _transact may run the edit again on a fresh
        // list.
        resultId.reset();
        if (auto found = indexOfPath(projects, folder)) {
            ProjectEntity& p = projects[*found];
            p = p.copyWith({.name = ProjectPaths::nameFromPath(folder),
                            .folderPath = folder,
                            .isDefault = true,
                            .usageCount = p.usageCount + 1,
                            .lastUsedAt = now / 1000});
            makeOnlyDefault(projects, *found);
            resultId = p.id;
        } else if (static_cast<int>(projects.size()) < rules::kMaxProjects) {
            projects.push_back(rules::buildProjectFromFolder(rules::nextAvailableColor(projects), folder, true, now));
            makeOnlyDefault(projects, projects.size() - 1);
            resultId = projects.back().id;
        } else {
            // A full list with a new folder is left untouched, so nothing is written and the
            // result id stays empty.
            return;
        }
        finish(projects);
    });
    if (!resultId) co_return std::nullopt;
    // Looked up by id in the list as written, so the caller gets the project after finish has
    // settled flags and colours.
    if (auto i = indexOfId(list, *resultId)) co_return list[*i];
    co_return std::nullopt;
}

QCoro::Task<std::optional<ProjectEntity>> ProjectRepository::replaceProjectAt(QString folderPath, int index) {
    const QString folder = ProjectPaths::normalizePath(folderPath);
    if (!_isExistingDirectory(folder)) co_return std::nullopt;
    const std::int64_t now = nowMicros();
    bool refused = false;
    size_t target = 0;
    const ProjectList list = _transact([&](ProjectList& projects) {
        refused = false;
        // Clamped to [0, size]: with three projects, index 7 becomes 3 and takes the append branch
        // below.
        target = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(projects.size())));
        if (auto found = indexOfPath(projects, folder)) {
            ProjectEntity moved = projects[*found].copyWith(
                {.name = ProjectPaths::nameFromPath(folder), .folderPath = folder});
            projects.erase(projects.begin() + static_cast<long>(*found));
            // Clamped again after the erase. With three projects, index 3 and the folder found at
            // 0, two remain, so the project goes to index 2, the end.
            target = std::min(target, projects.size());
            projects.insert(projects.begin() + static_cast<long>(target), moved);
        } else if (target < projects.size()) {
            // The colour is chosen without counting the replaced project, so the newcomer may take
            // its colour; it also inherits its default flag.
            ProjectList others = projects;
            others.erase(others.begin() + static_cast<long>(target));
            projects[target] = rules::buildProjectFromFolder(rules::nextAvailableColor(others), folder,
                                                             projects[target].isDefault, now);
        } else if (static_cast<int>(projects.size()) < rules::kMaxProjects) {
            projects.push_back(rules::buildProjectFromFolder(rules::nextAvailableColor(projects), folder,
                                                             projects.empty(), now));
        } else {
            refused = true;
            return;
        }
        finish(projects);
    });
    if (refused || list.empty()) co_return std::nullopt;
    co_return list[std::min(target, list.size() - 1)];
}

QCoro::Task<> ProjectRepository::removeFolder(QString folderPath) {
    const QString folder = ProjectPaths::normalizePath(folderPath);
    if (folder.isEmpty()) co_return;
    _transact([&](ProjectList& projects) {
        const auto before = projects.size();
        std::erase_if(projects, [&](const ProjectEntity& p) { return ProjectPaths::samePath(p.folderPath, folder); });
        // finish runs only when a project was removed; an absent folder leaves the list equal to
        // what was stored, so nothing is written.
        if (projects.size() != before) finish(projects);
    });
}

QCoro::Task<> ProjectRepository::updateProject(ProjectEntity project) {
    _transact([&](ProjectList& projects) {
        auto found = indexOfId(projects, project.id);
        if (!found) return;
        ProjectEntity& stored = projects[*found];
        // The name comes from the stored folder path, not from the caller. The caller sets only
        // alias, colour and default, and an absent alias clears the stored one.
        stored = stored.copyWith({.name = ProjectPaths::nameFromPath(stored.folderPath),
                                  .alias = project.alias,
                                  .color = project.color,
                                  .isDefault = project.isDefault,
                                  .clearAlias = !project.alias.has_value()});
        if (project.isDefault) makeOnlyDefault(projects, *found);
        finish(projects);
    });
    co_return;
}

QCoro::Task<> ProjectRepository::setDefaultProject(QString id) {
    _transact([&](ProjectList& projects) {
        // An id that matches no project clears every flag, leaving the outcome to finish's rules.
        for (auto& p : projects) p.isDefault = p.id == id;
        finish(projects);
    });
    co_return;
}

QCoro::Task<> ProjectRepository::markProjectUsed(QString id) {
    // Milliseconds, the same unit addOrActivateFolder stores in lastUsedAt.
    const std::int64_t nowMs = nowMicros() / 1000;
    _transact([&](ProjectList& projects) {
        auto found = indexOfId(projects, id);
        if (!found) return;
        projects[*found].usageCount += 1;
        projects[*found].lastUsedAt = nowMs;
        // Only colours are checked again here; default flags are left as they are.
        rules::ensureDistinctColors(projects);
    });
    co_return;
}

}  // namespace zentrova
