#pragma once

#include "core/utils/EventChannel.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace zentrova {

class ProjectBloc;
class ViewerBloc;
class ViewerDialogs;
class ViewerPage;

// The viewer window's content: opens the launch image, then every image handed over by a
// later launch, and keeps unsaved edits when the window closes.
class ViewerWindowHost : public QWidget {
    Q_OBJECT
public:
    ViewerWindowHost(ViewerBloc& viewer, ProjectBloc& projects, std::optional<QString> imagePath,
                     EventChannel<QString>* imagePathChannel, std::unique_ptr<ViewerDialogs> dialogs,
                     QWidget* parent = nullptr);
    ~ViewerWindowHost() override;

    const std::optional<QString>& currentImagePath() const { return _currentImagePath; }
    ViewerPage* page() const { return _page; }

    static std::optional<QString> normalizePath(const std::optional<QString>& path);

    // How long a further close waits for the close step (a save stuck on a stalled folder must
    // not hold the window open for good). Tests shorten it.
    static constexpr int kCloseStepPatienceMs = 15000;
    static void setCloseStepPatienceForTesting(int ms);
    static int closeStepPatienceMs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _open(const QString& path);

    ViewerBloc& _viewer;
    std::optional<QString> _currentImagePath;
    EventChannel<QString>* _imagePathChannel;
    std::unique_ptr<ViewerDialogs> _dialogs;
    ViewerPage* _page;
    bool _closing = false;        // the close waits for the viewer's last work
    bool _closeStepDone = false;  // that work is done: the next close goes through
    QElapsedTimer _closeStepStarted;
};

}  // namespace zentrova
