#include "features/capture/presentation/CaptureBloc.h"

#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/utils/Await.h"
#include "core/utils/Diagnostics.h"
#include "core/utils/Failure.h"
#include "features/capture/domain/CaptureWindow.h"
#include "features/capture/domain/ICaptureRepository.h"

#include <QPointer>

#include <algorithm>
#include <QUuid>

namespace zentrova {

CaptureBloc::CaptureBloc(ICaptureRepository& repository, CaptureService& service, ClipboardService& clipboard,
                         QObject* parent)
    : Bloc<CaptureState>(CaptureIdle{}, parent), _repository(repository), _service(service), _clipboard(clipboard) {}

void CaptureBloc::add(const CaptureEvent& event) {
    if (const auto* request = std::get_if<CaptureRequested>(&event)) {
        spawn(_onCaptureRequested(*request), "CaptureRequested");
    } else {
        emitState(CaptureIdle{});
    }
}

bool CaptureBloc::_windowVisible() {
    try {
        return _window && _window->isVisible();
    } catch (...) {
        return false;
    }
}

void CaptureBloc::_hideWindow() {
    try {
        if (_window) _window->hide();
    } catch (...) {
    }
}

bool CaptureBloc::_windowShownOnScreen() {
    try {
        return _window && _window->shownOnScreen();
    } catch (...) {
        return false;
    }
}

qint64 CaptureBloc::_windowMsSinceHidden() {
    try {
        return _window ? _window->msSinceHidden() : -1;
    } catch (...) {
        return -1;
    }
}

void CaptureBloc::_showWindow() {
    try {
        if (_window) _window->show();
    } catch (...) {
    }
}

QCoro::Task<> CaptureBloc::_onCaptureRequested(CaptureRequested event) {
    if (_isCapturing) co_return;  // one capture at a time: the request is dropped
    QPointer<CaptureBloc> self(this);
    _isCapturing = true;
    emitState(CaptureInProgress{});

    const bool wasVisible = _windowVisible();
    if (wasVisible) {
        _hideWindow();
        co_await async::delay(kHideWaitMs);
    } else if (event.windowHiddenByCaller) {
        // The window system's hiding may still be under way: what is left of the settle
        // time since the caller hid it. A window hidden long before (a clip session hides
        // it once for all its captures) costs each capture nothing.
        const qint64 hiddenFor = _windowMsSinceHidden();
        const int wait = hiddenFor < 0 ? kCallerHiddenWaitMs
                                       : static_cast<int>(std::max<qint64>(0, kCallerHiddenWaitMs - hiddenFor));
        if (wait > 0) co_await async::delay(wait);
    }
    if (!self) co_return;
    // The grab waits until the window system has really taken the window away (up to a
    // second more), so the panel never shows in its own capture.
    for (int waited = 0; _window && _windowShownOnScreen() && waited < kMaxExtraHideWaitMs; waited += 10) {
        co_await async::delay(10);
        if (!self) co_return;
    }

    try {
        const std::optional<QString> path =
            co_await _service.captureAndSave(event.region, event.fileName, event.project);
        if (!self) co_return;
        if (!path) {
            emitState(CaptureIdle{});
        } else {
            CaptureEntity capture{QUuid::createUuid().toString(QUuid::WithoutBraces), *path,
                                  QDateTime::currentDateTime(), event.project.name};
            co_await _repository.saveCapture(capture);
            if (!self) co_return;
            co_await _clipboard.copyImageFileToClipboard(*path);
            if (!self) co_return;
            CaptureSuccessViewer success;
            success.capture = capture;
            emitState(success);
        }
    } catch (const Failure& e) {
        if (!self) co_return;
        emitState(CaptureError{QStringLiteral("Error al realizar la captura: ") + e.message()});
    } catch (...) {
        // Anything else (an encoder, memory) ends this capture with its error too: left in
        // progress, the panel would stay hidden until the process restarts.
        if (!self) co_return;
        const QString reason = _failureText(std::current_exception());
        writeDiagnostic(QStringLiteral("Error en CaptureBloc: ") + reason);
        emitState(CaptureError{QStringLiteral("Error al realizar la captura: ") + reason});
    }
    if (event.restoreWindow && (wasVisible || event.windowHiddenByCaller)) _showWindow();
    _isCapturing = false;
}

QString CaptureBloc::_failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("No hay memoria suficiente para la captura");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Fallo desconocido");
    }
}

}  // namespace zentrova
