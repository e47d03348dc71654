#include "features/history/presentation/HistoryBloc.h"

#include "core/utils/Failure.h"
#include "features/capture/domain/ICaptureRepository.h"

#include <QPointer>

#include <algorithm>

namespace zentrova {

HistoryBloc::HistoryBloc(ICaptureRepository& repository, QObject* parent)
    : Bloc<HistoryState>(HistoryInitial{}, parent), _repository(repository) {}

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

CaptureHistory HistoryBloc::applyFilter(CaptureHistory history, const QString& filter) {
    std::erase_if(history, [&](const CaptureEntity& c) {
        return c.projectName != filter && !c.path.contains(filter, Qt::CaseSensitive);
    });
    return history;
}

QCoro::Task<> HistoryBloc::_onStarted() {
    QPointer<HistoryBloc> self(this);
    emitState(HistoryLoading{});
    try {
        CaptureHistory history = co_await _repository.getHistory();
        if (!self) co_return;
        emitState(HistoryLoadSuccess{std::move(history), std::nullopt});
    } catch (const Failure& e) {
        if (self) emitState(HistoryError{QStringLiteral("Error al cargar historial: ") + e.message()});
    }
}

QCoro::Task<> HistoryBloc::_onFilterChanged(HistoryFilterChanged event) {
    if (!std::holds_alternative<HistoryLoadSuccess>(state())) co_return;
    QPointer<HistoryBloc> self(this);
    emitState(HistoryLoading{});
    try {
        CaptureHistory history = co_await _repository.getHistory();
        if (!self) co_return;
        if (event.projectFilter) history = applyFilter(std::move(history), *event.projectFilter);
        emitState(HistoryLoadSuccess{std::move(history), event.projectFilter});
    } catch (const Failure& e) {
        if (self) emitState(HistoryError{QStringLiteral("Error al filtrar historial: ") + e.message()});
    }
}

QCoro::Task<> HistoryBloc::_onItemDeleted(HistoryItemDeleted event) {
    const auto* shown = std::get_if<HistoryLoadSuccess>(&state());
    if (!shown) co_return;
    const auto first = std::find_if(shown->captures.begin(), shown->captures.end(),
                                    [&](const CaptureEntity& c) { return c.path == event.path; });
    if (first == shown->captures.end()) co_return;
    const QString id = first->id;
    QPointer<HistoryBloc> self(this);
    try {
        co_await _repository.deleteCapture(id);
        if (!self) co_return;
        // Other events ran during the wait: remove the cell from what is shown now. A load
        // under way reads the store, which no longer holds the record.
        const auto* current = std::get_if<HistoryLoadSuccess>(&state());
        if (!current) co_return;
        CaptureHistory remaining = current->captures;
        std::erase_if(remaining, [&](const CaptureEntity& c) { return c.path == event.path; });
        emitState(current->copyWith(std::move(remaining)));
    } catch (const Failure& e) {
        if (self) emitState(HistoryError{QStringLiteral("Error al eliminar captura: ") + e.message()});
    }
}

}  // namespace zentrova
