#pragma once

#include "features/capture/domain/CaptureEntity.h"

#include <QString>

#include <variant>

namespace zentrova {

struct CaptureIdle {
    bool operator==(const CaptureIdle&) const = default;
};
struct CaptureInProgress {
    bool operator==(const CaptureInProgress&) const = default;
};
// The success states share this base.
struct CaptureSuccess {
    CaptureEntity capture;
    bool operator==(const CaptureSuccess&) const = default;
};
struct CaptureSuccessViewer : CaptureSuccess {
    bool operator==(const CaptureSuccessViewer&) const = default;
};
struct CaptureError {
    QString message;  // "Error al realizar la captura: " and the failure's text
    bool operator==(const CaptureError&) const = default;
};

using CaptureState = std::variant<CaptureIdle, CaptureInProgress, CaptureSuccessViewer, CaptureError>;

}  // namespace zentrova
