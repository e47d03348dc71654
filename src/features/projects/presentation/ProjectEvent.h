/*
 * Defines the events a ProjectBloc accepts, one struct per kind joined into the ProjectEvent
 * variant, and ProjectBloc::add starts one handler for each alternative. The three without fields
 * trigger a load or a resync; the others carry a path, an index, a project or an id for one
 * repository call.
 */
#pragma once

#include "features/projects/domain/ProjectEntity.h"

#include <QString>

#include <variant>

namespace zentrova {

struct ProjectsLoaded {
    bool operator==(const ProjectsLoaded&) const = default;
};
struct ProjectsStorageSynced {
    bool operator==(const ProjectsStorageSynced&) const = default;
};
struct ProjectsFilesystemSynced {
    bool operator==(const ProjectsFilesystemSynced&) const = default;
};
// Added by the bloc itself for a watcher move event that has both paths.
struct ProjectFolderMovedDetected {
    QString fromPath;
    QString toPath;
    bool operator==(const ProjectFolderMovedDetected&) const = default;
};
struct ProjectFolderSelected {
    QString folderPath;
    bool operator==(const ProjectFolderSelected&) const = default;
};
struct ProjectFolderRemoved {
    QString folderPath;
    bool operator==(const ProjectFolderRemoved&) const = default;
};
struct ProjectFolderReplacedAt {
    // Passed unchanged to replaceProjectAt together with folderPath.
    int index = 0;
    QString folderPath;
    bool operator==(const ProjectFolderReplacedAt&) const = default;
};
struct ProjectUpdated {
    ProjectEntity project;
    bool operator==(const ProjectUpdated&) const = default;
};
struct ProjectSetDefault {
    QString projectId;
    bool operator==(const ProjectSetDefault&) const = default;
};

using ProjectEvent = std::variant<ProjectsLoaded, ProjectsStorageSynced, ProjectsFilesystemSynced,
                                  ProjectFolderMovedDetected, ProjectFolderSelected, ProjectFolderRemoved,
                                  ProjectFolderReplacedAt, ProjectUpdated, ProjectSetDefault>;

}  // namespace zentrova
