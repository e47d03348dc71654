#pragma once

#include "features/viewer/presentation/ViewerState.h"

#include <QPointF>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zentrova {

class ViewerBloc;
class ViewerDialogs;

// A double click on a text, a comment bubble or a step marker with the cursor tool edits
// its text in the prompt.
class ViewerCanvasTextActions {
public:
    static QCoro::Task<> handleDoubleTapDown(QWidget* context, ViewerBloc& bloc, ViewerDialogs& dialogs,
                                             QPointF point, ViewerState state, double zoom);
};

}  // namespace zentrova
