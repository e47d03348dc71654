#pragma once

#include "core/utils/Bloc.h"
#include "features/history/presentation/HistoryEvent.h"
#include "features/history/presentation/HistoryState.h"

namespace zentrova {

class ICaptureRepository;

// The capture history of the history window: the records, newest first, with a filter by
// project, and the removal of a record (never of its image file). The history process is
// the only one that removes records. The list follows the store only when asked
// (HistoryStarted): captures made meanwhile appear after a refresh.
class HistoryBloc : public Bloc<HistoryState> {
    Q_OBJECT
public:
    explicit HistoryBloc(ICaptureRepository& repository, QObject* parent = nullptr);

    void add(const HistoryEvent& event);

    // The shown records, when there are some.
    const CaptureHistory* captures() const;

    // The records that a filter keeps: the project's own, and those whose path holds the
    // filter text (a folder name), case-sensitive.
    static CaptureHistory applyFilter(CaptureHistory history, const QString& filter);

private:
    QCoro::Task<> _onStarted();
    QCoro::Task<> _onFilterChanged(HistoryFilterChanged event);
    QCoro::Task<> _onItemDeleted(HistoryItemDeleted event);
    QCoro::Task<> _load(std::optional<QString> filter, QString errorPrefix);

    // Loads overlap when the user refreshes or filters again before a read ends: only the latest
    // one may publish, or a slower earlier read would undo the user's last choice.
    quint64 _loadGeneration = 0;
    // Records removed while a load was reading: that read may have seen them before they went.
    QStringList _deletedDuringLoad;
    ICaptureRepository& _repository;
};

}  // namespace zentrova
