#pragma once

#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/domain/IProjectRepository.h"

#include <functional>

namespace zentrova {

// The only writer of the store key "projects". Each operation reconciles and changes the list
// with no lock held, then writes it in one store transaction only when it differs, and only
// over the list it started from: two processes changing projects at the same moment never
// lose each other's change, and a slow folder never keeps other processes from writing.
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

protected:
    // Whether a stored project's folder is still there; a seam for tests that need a slow or
    // unreachable folder.
    virtual bool folderExists(const QString& path) const;

private:
    // Reconciles the stored list, lets `change` edit it, and writes the result when it
    // differs from what was stored. `change` may run more than once: each run starts from the
    // list as stored then.
    ProjectList _transact(const std::function<void(ProjectList&)>& change);
    bool _isExistingDirectory(const QString& normalizedPath) const;

    StorageService& _storage;
    FileSystemService& _fileSystem;
};

}  // namespace zentrova
