#pragma once

#include "features/history/presentation/HistoryState.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QToolButton;

namespace zentrova {

class HistoryBloc;
class HistoryGrid;
class HistoryThumbnailLoader;

// The history window's screen: the title bar with its refresh button, and below it the
// body that HistoryBloc's state calls for (loading, error with "Reintentar", the empty
// message, or the filter chips above the grid of captures). The history is first loaded
// once the window has drawn its first frame.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    // `openInEditor` starts the editor on a capture; it is only ever handed a local file path.
    HistoryPage(HistoryBloc& bloc, std::function<void(const QString&)> openInEditor, QWidget* parent = nullptr);
    ~HistoryPage() override;

    QToolButton* refreshButton() const { return _refresh; }
    // The grid while captures are shown.
    HistoryGrid* grid() const;
    HistoryThumbnailLoader& thumbnails() const { return *_thumbnails; }

Q_SIGNALS:
    // Once per grid, when every cell in view has drawn its picture (or its icon).
    void thumbnailsShown(int cellsInView);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void _render();
    QWidget* _buildBody(const HistoryState& state);
    QWidget* _buildCaptures(const HistoryLoadSuccess& shown);
    void _openCapture(const QString& path);
    // Notes in the event log once every cell in view has drawn its picture (or its icon);
    // the cells further down draw theirs when scrolled to.
    void _logWhenThumbnailsShown();
    // Every cell's thumbnail decoded, in view or not.
    void _logWhenAllDecoded();
    // Thumbnails as wide in device pixels as a cell may be on this screen.
    int _decodeWidth() const;

    HistoryBloc& _bloc;
    std::function<void(const QString&)> _openInEditor;
    HistoryThumbnailLoader* _thumbnails;
    QToolButton* _refresh;
    QPointer<QWidget> _body;
    QPointer<HistoryGrid> _grid;
    QPointer<QScrollArea> _scroll;
    std::optional<QString> _gridFilter;  // the filter of the list the grid shows
    bool _started = false;
    bool _thumbnailsLogged = false;
    bool _decodedLogged = false;
};

}  // namespace zentrova
