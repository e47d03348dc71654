/*
 * States a ProjectBloc emits: ProjectInitial until the first event, ProjectLoading while a
 * ProjectsLoaded event reconciles, then a list or an error.
 */
#pragma once

#include "features/projects/domain/IProjectRepository.h"

#include <QString>

#include <variant>

namespace zentrova {

struct ProjectInitial {
    bool operator==(const ProjectInitial&) const = default;
};
struct ProjectLoading {
    bool operator==(const ProjectLoading&) const = default;
};
// The only state holding a list; failed background syncs leave it in place.
struct ProjectLoadSuccess {
    ProjectList projects;
    bool operator==(const ProjectLoadSuccess&) const = default;
};
struct ProjectError {
    QString message;  // the handler's prefix and the failure's text
    QString error;    // the failure's text
    bool operator==(const ProjectError&) const = default;
};

using ProjectState = std::variant<ProjectInitial, ProjectLoading, ProjectLoadSuccess, ProjectError>;

}  // namespace zentrova
