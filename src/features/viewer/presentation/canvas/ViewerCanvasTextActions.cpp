/*
 * Runs the double-click text edit as a coroutine. It selects the hit annotation at once, then, for
 * each editable type except rich text panels, awaits the text prompt and sends the new text as an
 * update to the selected element.
 */
#include "features/viewer/presentation/canvas/ViewerCanvasTextActions.h"

#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/canvas/ViewerCanvasInteractionService.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"

#include <QPointer>
#include <QWidget>

namespace zentrova {

QCoro::Task<> ViewerCanvasTextActions::handleDoubleTapDown(QWidget* context, ViewerBloc& bloc,
                                                           ViewerDialogs& dialogs, QPointF point, ViewerState state,
                                                           double zoom) {
    // The state is taken by value, so these checks use the state as it was at the click.
    if (state.activeTool != AnnotationType::selection) co_return;
    const auto hit = ViewerCanvasInteractionService::hitTest(state.frame, point, zoom);
    const auto* annotation = hit ? std::get_if<AnnotationElement>(&*hit) : nullptr;
    if (!annotation) co_return;
    const AnnotationType type = annotation->type;
    if (type != AnnotationType::text && type != AnnotationType::richTextPanel &&
        type != AnnotationType::commentBubble && type != AnnotationType::stepMarker) {
        co_return;
    }
    bloc.add(ViewerElementSelected{annotation->id});
    if (type == AnnotationType::richTextPanel) co_return;  // edited in place, not in the prompt
    QPointer<QWidget> guard(context);
    const std::optional<QString> result =
        co_await dialogs.promptText(context, annotation->text, QStringLiteral("Editar texto"));
    // The guard catches the context widget being destroyed while the prompt is open. A hidden
    // context, a cancel, or a blank answer also drops the edit, and the update then goes to
    // whatever element is selected when the bloc handles it.
    if (!guard || !guard->isVisible() || !result || result->trimmed().isEmpty()) co_return;
    bloc.add(ViewerSelectedElementTextUpdated{*result});
}

}  // namespace zentrova
