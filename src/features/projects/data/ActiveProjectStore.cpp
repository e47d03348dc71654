/*
 * Mirrors the panel's project choice into the store and picks a working project from a list. read
 * turns the stored text into an id, and follow hooks a writer to the bloc's state changes and also
 * runs it once right away. choose resolves the panel's choice against the list, then falls back to
 * the most recently used project, then to the default flag, then to the first entry.
 */
#include "features/projects/data/ActiveProjectStore.h"

#include "core/utils/Bloc.h"
#include "core/utils/Diagnostics.h"

#include <exception>
#include <memory>

namespace zentrova {

std::optional<QString> ActiveProjectStore::read(const StorageService& storage) {
    const std::optional<std::string> id = storage.getString(kKey);
    // An empty stored text reads as no choice, the same as a missing row.
    if (!id || id->empty()) return std::nullopt;
    return QString::fromStdString(*id);
}

void ActiveProjectStore::follow(BlocBase& bloc, std::function<std::optional<QString>()> currentId,
                                StorageService& storage, QObject* context) {
    struct Mirror {
        std::optional<QString> written;
        bool failureSaid = false;
    };
    // Shared by every run of publish, so the last written id and whether a failure was already
    // reported carry over from one state change to the next.
    auto mirror = std::make_shared<Mirror>();
    auto publish = [mirror, currentId = std::move(currentId), &storage] {
        const std::optional<QString> id = currentId();
        // No project (an empty list) leaves the last choice: there is nothing to file into
        // then, and the choice is right again when the project comes back.
        if (!id || id == mirror->written) return;
        try {
            const std::string text = id->toStdString();
            storage.update(kKey, [&text](const std::optional<StorageService::Json>&) { return StorageService::Json(text); });
            mirror->written = id;
            mirror->failureSaid = false;
        } catch (const std::exception& e) {
            if (!mirror->failureSaid) {
                writeDiagnostic(QStringLiteral("Zentrova: no se pudo guardar el proyecto activo: ") +
                                QString::fromUtf8(e.what()));
            }
            mirror->failureSaid = true;
        }
    };
    QObject::connect(&bloc, &BlocBase::stateChanged, context, publish);
    // The first run happens now, so the store matches the current state without waiting for the
    // bloc to change.
    publish();
}

const ProjectEntity& ActiveProjectStore::choose(const ProjectList& projects, const std::optional<QString>& panelChoice) {
    if (panelChoice) {
        for (const ProjectEntity& p : projects) {
            if (p.id == *panelChoice) return p;
        }
    }
    const ProjectEntity* used = nullptr;
    for (const ProjectEntity& p : projects) {
        if (p.lastUsedAt > 0 && (!used || p.lastUsedAt > used->lastUsedAt)) used = &p;
    }
    if (used) return *used;
    for (const ProjectEntity& p : projects) {
        if (p.isDefault) return p;
    }
    return projects.front();
}

}  // namespace zentrova
