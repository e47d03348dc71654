/*
 * Holds the history window's state. Each event passed to add becomes a coroutine handed to spawn,
 * and each handler awaits the repository before publishing HistoryLoading, HistoryLoadSuccess or
 * HistoryError. Other events can run during those waits, so each handler checks the state again
 * after awaiting. A generation counter lets only the newest load publish. Paths removed while a
 * load is reading are set aside and struck from that load's result.
 */
#include "features/history/presentation/HistoryBloc.h"

#include "core/utils/Failure.h"
#include "features/capture/domain/ICaptureRepository.h"

#include <QPointer>

#include <algorithm>

namespace zentrova {

HistoryBloc::HistoryBloc(ICaptureRepository& repository, QObject* parent)
    : Bloc<HistoryState>(HistoryInitial{}, parent), _repository(repository) {}

// Points into the current state rather than a copy, and is null while loading, before the first
// load, or after an error.
const CaptureHistory* HistoryBloc::captures() const {
    const auto* success = std::get_if<HistoryLoadSuccess>(&state());
    return success ? &success->captures : nullptr;
}

void HistoryBloc::add(const HistoryEvent& event) {
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, HistoryStarted>) {
                spawn(_onStarted(), "HistoryStarted");
            } else if constexpr (std::is_same_v<E, HistoryFilterChanged>) {
                spawn(_onFilterChanged(e), "HistoryFilterChanged");
            } else if constexpr (std::is_same_v<E, HistoryItemDeleted>) {
                spawn(_onItemDeleted(e), "HistoryItemDeleted");
            }
        },
        event);
}

// Keeps a record when its project equals the filter exactly or its path contains the text. With
// the filter "Docs", a record of project "Web" stored under a folder named Docs stays.
CaptureHistory HistoryBloc::applyFilter(CaptureHistory history, const QString& filter) {
    std::erase_if(history, [&](const CaptureEntity& c) {
        return c.projectName != filter && !c.path.contains(filter, Qt::CaseSensitive);
    });
    return history;
}

QCoro::Task<> HistoryBloc::_onStarted() {
    co_await _load(std::nullopt, QStringLiteral("Error al cargar historial: "));
}

QCoro::Task<> HistoryBloc::_onFilterChanged(HistoryFilterChanged event) {
    // A filter applies only over a shown list; while loading or after an error the event is
    // dropped.
    if (!std::holds_alternative<HistoryLoadSuccess>(state())) co_return;
    co_await _load(event.projectFilter, QStringLiteral("Error al filtrar historial: "));
}

QCoro::Task<> HistoryBloc::_load(std::optional<QString> filter, QString errorPrefix) {
    QPointer<HistoryBloc> self(this);
    // Each load takes a new number. If a second load starts before the first read returns, the
    // first sees a different number and publishes nothing, leaving _deletedDuringLoad for the
    // newer load.
    const quint64 generation = ++_loadGeneration;
    emitState(HistoryLoading{});
    try {
        CaptureHistory history = co_await _repository.getHistory();
        if (!self || generation != _loadGeneration) co_return;
        // Removals that finished during the read are struck before filtering, then forgotten,
        // since the next load reads the store afresh.
        std::erase_if(history, [&](const CaptureEntity& c) { return _deletedDuringLoad.contains(c.path); });
        _deletedDuringLoad.clear();
        if (filter) history = applyFilter(std::move(history), *filter);
        emitState(HistoryLoadSuccess{std::move(history), filter});
    } catch (const Failure& e) {
        if (!self || generation != _loadGeneration) co_return;
        _deletedDuringLoad.clear();
        emitState(HistoryError{errorPrefix + e.message()});
    }
}

QCoro::Task<> HistoryBloc::_onItemDeleted(HistoryItemDeleted event) {
    const auto* shown = std::get_if<HistoryLoadSuccess>(&state());
    if (!shown) co_return;
    const auto first = std::find_if(shown->captures.begin(), shown->captures.end(),
                                    [&](const CaptureEntity& c) { return c.path == event.path; });
    if (first == shown->captures.end()) co_return;
    // The id is copied before the await because `shown` points into the state, which other events
    // may replace while the delete runs.
    const QString id = first->id;
    QPointer<HistoryBloc> self(this);
    try {
        co_await _repository.deleteCapture(id);
        if (!self) co_return;
        // Other events ran during the wait: remove the cell from what is shown now, or from
        // what the load under way brings, which may have read the record before it went.
        const auto* current = std::get_if<HistoryLoadSuccess>(&state());
        if (!current) {
            // Only a pending load can bring the record back; after an error or before any load
            // there is nothing to patch.
            if (std::holds_alternative<HistoryLoading>(state())) _deletedDuringLoad << event.path;
            co_return;
        }
        CaptureHistory remaining = current->captures;
        std::erase_if(remaining, [&](const CaptureEntity& c) { return c.path == event.path; });
        emitState(current->copyWith(std::move(remaining)));
    } catch (const Failure& e) {
        if (self) emitState(HistoryError{QStringLiteral("Error al eliminar captura: ") + e.message()});
    }
}

}  // namespace zentrova
