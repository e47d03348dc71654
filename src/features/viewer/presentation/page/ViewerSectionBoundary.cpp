/*
 * Builds one page section through the caller's builder inside a stacked layout and swaps in a
 * fallback panel when the builder throws. A failure is kept as text, written to diagnostics and
 * shown with a button wired to retry, which clears it and builds again. Each build first drops the
 * previous content, so only one widget sits in the layout at a time.
 */
#include "features/viewer/presentation/page/ViewerSectionBoundary.h"

#include "core/utils/Diagnostics.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace zentrova {

ViewerSectionBoundary::ViewerSectionBoundary(QString sectionId, Builder builder, std::optional<double> fallbackHeight,
                                             QWidget* parent)
    : QWidget(parent), _sectionId(std::move(sectionId)), _builder(std::move(builder)), _fallbackHeight(fallbackHeight) {
    setObjectName(QStringLiteral("section_") + _sectionId);
    _layout = new QStackedLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _build();
}

void ViewerSectionBoundary::retry() {
    _failure.reset();
    _build();
}

void ViewerSectionBoundary::_build() {
    if (_content) {
        _layout->removeWidget(_content);
        // Deferred rather than deleted at once: retry is reached from the fallback button's
        // clicked signal, and that button lives inside this content, so an immediate delete would
        // destroy the sender mid-signal.
        _content->deleteLater();
        _content = nullptr;
    }
    if (!_failure) {
        try {
            _content = _builder(this);
        } catch (const std::exception& error) {
            // Only the exception's message is kept; a non-standard throw gets the fixed text
            // below.
            _failure = QString::fromUtf8(error.what());
        } catch (...) {
            _failure = QStringLiteral("fallo desconocido");
        }
        if (_failure) writeDiagnostic(QStringLiteral("Error en seccion ") + _sectionId + QStringLiteral(": ") + *_failure);
    }
    if (_failure) _content = _buildFallback();
    // A failed section with a fallback height is pinned to it, truncated by the cast, e.g. 56.9
    // becomes 56 pixels.
    if (_failure && _fallbackHeight) {
        setFixedHeight(static_cast<int>(*_fallbackHeight));
    } else {
        // A section of fixed height (the toolbar, the strip) keeps it.
        setMinimumHeight(_content->minimumHeight());
        setMaximumHeight(_content->maximumHeight());
    }
    _layout->addWidget(_content);
    _layout->setCurrentWidget(_content);
}

QWidget* ViewerSectionBoundary::_buildFallback() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("sectionFallback"));
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("#sectionFallback { background: #1A1A1A; }"));
    auto* column = new QVBoxLayout(panel);
    column->addStretch();
    auto* label = new QLabel(QStringLiteral("Error en ") + _sectionId, panel);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,178); font-weight: 600;"));
    column->addWidget(label);
    column->addSpacing(8);
    auto* button = new QPushButton(QStringLiteral("Reintentar seccion"), panel);
    button->setFlat(true);
    connect(button, &QPushButton::clicked, this, &ViewerSectionBoundary::retry);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch();
    return panel;
}

}  // namespace zentrova
