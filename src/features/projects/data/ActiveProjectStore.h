#pragma once

#include "core/storage/StorageService.h"
#include "features/projects/domain/IProjectRepository.h"

#include <QObject>

#include <functional>
#include <optional>

namespace zentrova {

class BlocBase;

// Which project the floating panel captures into, kept in the store so that a process without
// the panel (zentrova-shot --project=active) files where the panel would. The panel keeps its
// choice in its own memory; this only mirrors it, and nothing reads it back into the panel.
class ActiveProjectStore {
public:
    static constexpr const char* kKey = "floating_active_project";

    // The panel's choice as last mirrored: a project id, or nothing when none was ever
    // written or the stored value is not a text.
    static std::optional<QString> read(const StorageService& storage);

    // Mirrors `currentId` into the store each time `bloc` publishes a state whose id differs
    // from the one written last, for as long as `context` lives. A failed write is said once
    // on the diagnostic console and tried again at the next change: the panel works on.
    static void follow(BlocBase& bloc, std::function<std::optional<QString>()> currentId, StorageService& storage,
                       QObject* context);

    // The project the tester works in: the panel's choice when it names a project of the list;
    // otherwise the one a capture went to last (each capture marks its project used), else
    // the default one, else the first. `projects` must not be empty.
    static const ProjectEntity& choose(const ProjectList& projects, const std::optional<QString>& panelChoice);
};

}  // namespace zentrova
