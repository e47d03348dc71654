#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zentrova {

// Asks the user for a folder to add as a project; answers nothing when the user cancels.
// Behind an interface so that the projects screen can be driven without a modal window.
class ProjectFolderPicker {
public:
    virtual ~ProjectFolderPicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent) = 0;
};

// The system's folder picker, without a title of its own or a start folder, opened over
// `parent` without blocking the event loop. It keeps nothing in itself across the wait, so the
// screen that owns it may go away while the picker is open (the picker then answers nothing).
class SystemProjectFolderPicker : public ProjectFolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent) override;
};

}  // namespace zentrova
