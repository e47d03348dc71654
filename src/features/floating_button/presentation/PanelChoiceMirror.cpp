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
    if (!active || active->id == _attempted) return;
    // One try per change of project: the panel's state changes at every hover and drag.
    _attempted = active->id;
    try {
        PanelProjectChoice::write(active->id);
        _failureSaid = false;
    } catch (const std::exception& e) {
        // A file naming the previous project would send captures there: none is better.
        PanelProjectChoice::clear();
        if (!_failureSaid) {
            writeDiagnostic(QStringLiteral("Zentrova: no se pudo guardar el proyecto activo del panel: ") +
                            QString::fromUtf8(e.what()));
        }
        _failureSaid = true;
    }
}

}  // namespace zentrova
