#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QPoint>
#include <QString>

namespace zentrova {

class ViewerDocumentPersistenceService;

// The editable document of a clip capture with the click that made it marked: the capture's
// default document and a numbered step marker over the clicked pixel. An ordinary mark of
// its sidecar, so the editor shows it, moves it and deletes it like any other; the capture
// itself stays untouched until the user saves.
class ClickMarkerDocument {
public:
    // The frame with a step marker numbered `number` over `pixel` of its first image (in the
    // image's own pixels), attached to the image so that it moves with it.
    static FramePtr withMarker(const FramePtr& frame, QPoint pixel, int number);

    // Writes the capture's sidecar. False, writing nothing, when the capture has a sidecar
    // already (that document is the user's) or the pixel lies outside the capture. Runs on a
    // worker thread; throws Failure when the capture cannot be read or the sidecar written.
    static bool write(ViewerDocumentPersistenceService& persistence, const QString& imagePath, QPoint pixel, int number,
                      const ViewerImageFrameDefaults& defaults);
};

}  // namespace zentrova
