#include "features/floating_button/presentation/PanelChoiceMirror.h"

#include "core/utils/Diagnostics.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/projects/data/PanelProjectChoice.h"

#include <exception>

namespace zentrova {

PanelChoiceMirror::PanelChoiceMirror(FloatingButtonBloc& floating, QObject* parent)
    : QObject(parent), _floating(floating) {
    connect(&_floating, &BlocBase::stateChanged, this, &PanelChoiceMirror::_publish);
    _publish();
}

void PanelChoiceMirror::_publish() {
    const auto& active = _floating.state().activeProject;
    // No project (an empty list) leaves the last choice: there is nothing to file into then.
    if (!active || active->id == _written) return;
    _written = active->id;
    try {
        PanelProjectChoice::write(active->id);
        _failureSaid = false;
    } catch (const std::exception& e) {
        if (!_failureSaid) {
            writeDiagnostic(QStringLiteral("Zentrova: no se pudo guardar el proyecto activo del panel: ") +
                            QString::fromUtf8(e.what()));
        }
        _failureSaid = true;
    }
}

}  // namespace zentrova
