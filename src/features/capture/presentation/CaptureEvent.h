/*
 * The two events the capture machine takes, as one variant: a capture request carrying the
 * project, an optional region and file name and two window flags, and a reset carrying nothing;
 * both compare member by member.
 */
#pragma once

#include "features/projects/domain/ProjectEntity.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <variant>

namespace zentrova {

struct CaptureRequested {
    ProjectEntity project;
    std::optional<QRectF> region;  // screen coordinates; none grabs the whole virtual desktop
    std::optional<QString> fileName;
    bool restoreWindow = true;
    bool windowHiddenByCaller = false;
    bool operator==(const CaptureRequested&) const = default;
};

struct CaptureResetRequested {
    bool operator==(const CaptureResetRequested&) const = default;
};

using CaptureEvent = std::variant<CaptureRequested, CaptureResetRequested>;

}  // namespace zentrova
