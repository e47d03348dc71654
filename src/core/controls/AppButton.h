#pragma once

#include <QPushButton>

#include <functional>

namespace zentrova {

enum class AppButtonVariant { primary, outlined, text };

// The application's button: filled in the primary colour for the main action of a screen,
// outlined for the others, flat text for the least weighty ones.
class AppButton : public QPushButton {
    Q_OBJECT
public:
    AppButton(const QString& label, std::function<void()> action, AppButtonVariant variant = AppButtonVariant::primary,
              QWidget* parent = nullptr);

    AppButtonVariant variant() const { return _variant; }

private:
    AppButtonVariant _variant;
    std::function<void()> _action;
};

}  // namespace zentrova
