#pragma once

#include <QString>

#include <optional>

namespace zentrova {

enum class ProjectFolderChangeType { dirty, moved };

struct ProjectFolderChangeEvent {
    ProjectFolderChangeType type = ProjectFolderChangeType::dirty;
    std::optional<QString> fromPath;  // moved: the tracked folder's old path, normalised
    std::optional<QString> toPath;    // moved: its new path, normalised
    bool operator==(const ProjectFolderChangeEvent&) const = default;
};

}  // namespace zentrova
