#pragma once

#include "features/step_report/domain/ClipStep.h"

#include <qcoro/qcorotask.h>

namespace zentrova {

class ViewerDocumentPersistenceService;

// Keeps each clip capture's step: in its session's file, and, when the user asked for it,
// as a numbered marker over the click in the capture's editable document. The files are
// written on a worker thread.
class ClipStepRecorder {
public:
    explicit ClipStepRecorder(ViewerDocumentPersistenceService& persistence) : _persistence(persistence) {}
    virtual ~ClipStepRecorder() = default;

    // Throws Failure with the reason when a file cannot be written.
    virtual QCoro::Task<> record(ClipStep step, QString projectName, bool markClick);

private:
    ViewerDocumentPersistenceService& _persistence;
};

}  // namespace zentrova
