#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zentrova {

// The editor's questions to the user: a text, an image file, a folder. Each answers
// nothing when the user cancels. Behind an interface so that the screens can be driven
// without modal windows.
class ViewerDialogs {
public:
    virtual ~ViewerDialogs() = default;
    virtual QCoro::Task<std::optional<QString>> promptText(QWidget* parent, QString initialValue, QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> pickImageFile(QWidget* parent) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent) = 0;
};

// The real dialogs, opened window-modal without blocking the event loop.
class SystemViewerDialogs : public ViewerDialogs {
public:
    QCoro::Task<std::optional<QString>> promptText(QWidget* parent, QString initialValue, QString title) override;
    QCoro::Task<std::optional<QString>> pickImageFile(QWidget* parent) override;
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent) override;
};

}  // namespace zentrova
