#pragma once

#include "features/projects/domain/ProjectEntity.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zentrova {

using ProjectList = std::vector<ProjectEntity>;

// The stored project list. Every operation first reconciles it with the disk and the
// store, so changes of other processes and of the folders are taken into account.
class IProjectRepository {
public:
    virtual ~IProjectRepository() = default;

    virtual QCoro::Task<ProjectList> getProjects() = 0;
    virtual QCoro::Task<ProjectList> reconcileWithDisk() = 0;
    virtual QCoro::Task<std::optional<ProjectEntity>> addOrActivateFolder(QString folderPath) = 0;
    virtual QCoro::Task<std::optional<ProjectEntity>> replaceProjectAt(QString folderPath, int index) = 0;
    virtual QCoro::Task<> removeFolder(QString folderPath) = 0;
    virtual QCoro::Task<> updateProject(ProjectEntity project) = 0;
    virtual QCoro::Task<> setDefaultProject(QString id) = 0;
    virtual QCoro::Task<> markProjectUsed(QString id) = 0;
};

}  // namespace zentrova
