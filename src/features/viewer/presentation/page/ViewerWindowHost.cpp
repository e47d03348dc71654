#include "features/viewer/presentation/page/ViewerWindowHost.h"

#include "core/utils/Detached.h"
#include "core/utils/Diagnostics.h"
#include "core/utils/EventLog.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/page/ViewerPage.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace zentrova {

ViewerWindowHost::ViewerWindowHost(ViewerBloc& viewer, ProjectBloc& projects, std::optional<QString> imagePath,
                                   EventChannel<QString>* imagePathChannel, std::unique_ptr<ViewerDialogs> dialogs,
                                   QWidget* parent)
    : QWidget(parent), _viewer(viewer), _imagePathChannel(imagePathChannel), _dialogs(std::move(dialogs)) {
    setObjectName(QStringLiteral("viewerWindowHost"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _page = new ViewerPage(_viewer, projects, *_dialogs, this);
    layout->addWidget(_page);

    _currentImagePath = normalizePath(imagePath);
    if (_currentImagePath) _open(*_currentImagePath);
    if (_imagePathChannel) {
        QPointer<ViewerWindowHost> self(this);
        _imagePathChannel->listen([self](const QString& received) {
            const auto path = normalizePath(received);
            if (!self || !path || !self->isVisible()) return;
            self->_currentImagePath = path;
            self->_open(*path);
        });
    }
    if (parent) parent->window()->installEventFilter(this);
}

ViewerWindowHost::~ViewerWindowHost() {
    if (_imagePathChannel) _imagePathChannel->cancel();
}

std::optional<QString> ViewerWindowHost::normalizePath(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

void ViewerWindowHost::_open(const QString& path) {
    _viewer.add(ViewerStarted{.imagePath = path});  // with the default frame style
}

namespace {
int& closeStepPatience() {
    static int ms = ViewerWindowHost::kCloseStepPatienceMs;
    return ms;
}
}  // namespace

int ViewerWindowHost::closeStepPatienceMs() { return closeStepPatience(); }
void ViewerWindowHost::setCloseStepPatienceForTesting(int ms) { closeStepPatience() = ms; }

bool ViewerWindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || watched != window()) return QWidget::eventFilter(watched, event);
    // A close asked for while the close below waits (a second click, a shutdown) waits too:
    // the window closes itself once the draft is written, and a shutdown waits for that.
    if (_closing && !_closeStepDone) {
        if (_closeStepStarted.elapsed() < closeStepPatienceMs()) {
            event->ignore();
            return true;
        }
        // The step is stuck (a save on a folder that stopped answering): a close asked for
        // now goes through rather than keep the window open for good, and says so.
        writeDiagnostic(QStringLiteral("Zentrova: el visor se cierra sin esperar mas a que termine de guardar"));
        _closeStepDone = true;
        return QWidget::eventFilter(watched, event);
    }
    // Closing with edits the final image lacks, or while a save or draft is being written:
    // the window waits for that work and the last draft first, so the next opening offers the
    // edits back and no file is left half written.
    if (!_closing && (_viewer.hasUnsavedChanges() || _viewer.state().isAutoSaving)) {
        event->ignore();
        _closing = true;
        _closeStepStarted.start();
        // Edits made from here on would miss the last draft: the page takes no more input.
        setEnabled(false);
        logEvent(QStringLiteral("close-waits-for-draft"));
        runDetached(
            [](ViewerBloc& viewer, QPointer<ViewerWindowHost> self) -> QCoro::Task<> {
                try {
                    co_await viewer.close();
                } catch (...) {
                    // The window closes all the same: it must never be held open for good.
                    writeDiagnostic(QStringLiteral("Zentrova: el visor no pudo terminar su cierre"));
                }
                if (!self) co_return;
                self->_closeStepDone = true;
                // Queued: the draft may already be written while the first close is still
                // being handled, and a window ignores a close requested during its own.
                QMetaObject::invokeMethod(self->window(), &QWidget::close, Qt::QueuedConnection);
            }(_viewer, QPointer<ViewerWindowHost>(this)),
            "ViewerWindowHost::close");
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentrova
