#pragma once

#include "core/utils/Bloc.h"
#include "features/capture/presentation/CaptureEvent.h"
#include "features/capture/presentation/CaptureState.h"

#include <exception>

namespace zentrova {

class CaptureService;
class CaptureWindow;
class ClipboardService;
class ICaptureRepository;

// One capture at a time: hides the floating window, grabs and writes the image, records
// it in the history, copies it to the clipboard and shows the window again.
class CaptureBloc : public Bloc<CaptureState> {
    Q_OBJECT
public:
    static constexpr int kHideWaitMs = 140;
    static constexpr int kCallerHiddenWaitMs = 80;
    static constexpr int kMaxExtraHideWaitMs = 1000;

    CaptureBloc(ICaptureRepository& repository, CaptureService& service, ClipboardService& clipboard,
                QObject* parent = nullptr);

    void add(const CaptureEvent& event);

    // The floating window registers itself here; without one the window counts as hidden.
    void setWindow(CaptureWindow* window) { _window = window; }

private:
    QCoro::Task<> _onCaptureRequested(CaptureRequested event);
    bool _windowVisible();
    bool _windowShownOnScreen();
    qint64 _windowMsSinceHidden();
    void _hideWindow();
    void _showWindow();
    // The text put after the error prefix for a failure that is not an ordinary one.
    static QString _failureText(std::exception_ptr failure);

    ICaptureRepository& _repository;
    CaptureService& _service;
    ClipboardService& _clipboard;
    CaptureWindow* _window = nullptr;
    bool _isCapturing = false;
};

}  // namespace zentrova
