#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace zentrova {

class FloatingButtonBloc;

// Keeps the panel's current project in the choice file that zentrova-shot --project=active
// reads, each time the panel's state names another project. A write that fails removes the
// file (readers then fall back), is said once on the diagnostic console and is tried again at
// the next change of project: the panel works on.
class PanelChoiceMirror : public QObject {
    Q_OBJECT
public:
    explicit PanelChoiceMirror(FloatingButtonBloc& floating, QObject* parent = nullptr);

private:
    void _publish();

    FloatingButtonBloc& _floating;
    std::optional<QString> _attempted;
    bool _failureSaid = false;
};

}  // namespace zentrova
