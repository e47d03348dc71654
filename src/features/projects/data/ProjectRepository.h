#pragma once

#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/domain/IProjectRepository.h"

#include <functional>

namespace zentrova {

// The only writer of the store key "projects". Each operation reconciles, changes and
// writes the list inside one store transaction, so that two processes changing projects
// at the same moment never lose each other's change.
class ProjectRepository : public IProjectRepository {
public:
    ProjectRepository(StorageService& storage, FileSystemService& fileSystem)
        : _storage(storage), _fileSystem(fileSystem) {}

    QCoro::Task<ProjectList> getProjects() override;
    QCoro::Task<ProjectList> reconcileWithDisk() override;
    QCoro::Task<std::optional<ProjectEntity>> addOrActivateFolder(QString folderPath) override;
    QCoro::Task<std::optional<ProjectEntity>> replaceProjectAt(QString folderPath, int index) override;
    QCoro::Task<> removeFolder(QString folderPath) override;
    QCoro::Task<> updateProject(ProjectEntity project) override;
    QCoro::Task<> setDefaultProject(QString id) override;
    QCoro::Task<> markProjectUsed(QString id) override;

private:
    // Reconciles the stored list, lets `change` edit it, and writes the result when it
    // differs from what was stored.
    ProjectList _transact(const std::function<void(ProjectList&)>& change);
    bool _isExistingDirectory(const QString& normalizedPath) const;

    StorageService& _storage;
    FileSystemService& _fileSystem;
};

}  // namespace zentrova
