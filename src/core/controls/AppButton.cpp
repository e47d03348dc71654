/*
 * Builds the application's push button. Its style sheet is taken from the current colour scheme
 * once, in the constructor, so a button keeps those colours unless its sheet is set again. A click
 * runs the stored action through invokeControlCallback. The title font and the pointing cursor are
 * set here too, not in the sheet.
 */
#include "core/controls/AppButton.h"

#include "core/controls/AppColorScheme.h"
#include "core/controls/ControlCallback.h"
#include "core/controls/AppTextTheme.h"

namespace zentrova {

namespace {

// Every variant shares one shape: a radius of half the 36 px minimum height gives rounded ends.
// The outlined and text variants add the common disabled rule, while the primary variant carries
// its own disabled background.
QString styleSheetFor(AppButtonVariant variant) {
    const AppColorScheme& scheme = appColorScheme();
    const QString shape = QStringLiteral("border-radius: 18px; min-height: 36px; padding: 0 20px;");
    const QString disabled = QStringLiteral("QPushButton:disabled { color: %1; }")
                                 .arg(scheme.onSurfaceVariant.name());
    switch (variant) {
    // The %8 argument, the primary colour darkened to 140, colours the lower edge. Hover lightens
    // the fill by 12% and press darkens it by 15%.
    case AppButtonVariant::primary:
        // Raised: a darker lower edge stands the filled button off its surface (a style sheet has no shadow).
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                              " border-bottom: 2px solid %8; %3 }"
                              "QPushButton:hover { background: %4; }"
                              "QPushButton:pressed { background: %5; }"
                              "QPushButton:disabled { background: %6; color: %7; }")
            .arg(scheme.primary.name(), scheme.onPrimary.name(), shape, scheme.primary.lighter(112).name(),
                 scheme.primary.darker(115).name(), scheme.surfaceVariant.name(), scheme.onSurfaceVariant.name(),
                 scheme.primary.darker(140).name());
    case AppButtonVariant::outlined:
        // Hover and press share the primary-container tint, so pressing shows no change beyond
        // hover.
        return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; %3 }"
                              "QPushButton:hover { background: %4; }"
                              "QPushButton:pressed { background: %4; }")
                   .arg(scheme.primary.name(), scheme.outline.name(), shape, scheme.primaryContainer.name()) +
               disabled;
    case AppButtonVariant::text:
        return QStringLiteral("QPushButton { background: transparent; color: %1; border: none; %2 }"
                              "QPushButton:hover { background: %3; }"
                              "QPushButton:pressed { background: %3; }")
                   .arg(scheme.primary.name(), shape, scheme.primaryContainer.name()) +
               disabled;
    }
    // Reached only by a value outside the three enumerators. The empty sheet leaves the default Qt
    // look.
    return {};
}

}  // namespace

AppButton::AppButton(const QString& label, std::function<void()> action, AppButtonVariant variant, QWidget* parent)
    : QPushButton(label, parent), _variant(variant), _action(std::move(action)) {
    QFont font = appTextStyle(TextVariant::titleSmall);
    setFont(font);
    setStyleSheet(styleSheetFor(variant));
    setCursor(Qt::PointingHandCursor);
    // The connection is made with the button itself as context, so it ends when the button is
    // destroyed.
    connect(this, &QPushButton::clicked, this, [this] {
        invokeControlCallback(_action, "AppButton");
    });
}

}  // namespace zentrova
