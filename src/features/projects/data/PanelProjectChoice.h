#pragma once

#include "features/projects/domain/IProjectRepository.h"

#include <QString>

#include <optional>
#include <string>

namespace zentrova {

// Which project the running floating panel captures into, for a process without the panel
// (zentrova-shot --project=active) to file where the panel would. The panel keeps its choice
// in its memory; it mirrors it into a small file beside its role's lock, in the user's private
// runtime folder, with its process id and start time, and the file counts only while that
// process runs: a choice never outlives its panel, and no other process is disturbed when it
// changes.
class PanelProjectChoice {
public:
    static std::string filePath();

    // Writes this process's choice (replacing the file atomically). Throws PlatformError.
    static void write(const QString& projectId);
    // Removes the file, so that readers fall back; failures are ignored.
    static void clear();

    // The choice of the panel running now: none when no panel runs, when the file was written
    // by a process that no longer holds the panel's lock, or when it cannot be read.
    static std::optional<QString> readLive();

    // The project the tester works in. With a running panel's choice: that project, or, when
    // it is no longer in the list, the default one, else the first (the panel's own rule).
    // Without: the project a capture went to last (each capture marks its project used), else
    // the default one, else the first. `projects` must not be empty.
    static const ProjectEntity& choose(const ProjectList& projects, const std::optional<QString>& panelChoice);
};

}  // namespace zentrova
