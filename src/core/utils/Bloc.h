#pragma once

#include "core/utils/Detached.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace zentrova {

// The signal half of every state machine (templates cannot declare signals).
class BlocBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A new state was published; read it with state().
    void stateChanged();
};

// An event-driven state machine. Each event starts its handler at once; a handler that
// waits (a QCoro::Task) lets later events run meanwhile and must read state() again when
// it resumes, and must check through a QPointer that the machine still exists.
// A state equal to the current one is not published.
template <typename State>
class Bloc : public BlocBase {
public:
    explicit Bloc(State initial, QObject* parent = nullptr) : BlocBase(parent), _state(std::move(initial)) {}

    const State& state() const { return _state; }

protected:
    void emitState(State next) {
        if (next == _state) return;
        _state = std::move(next);
        Q_EMIT stateChanged();
    }

    // Runs a started handler to its end. Ordinary failures are the handler's to turn into
    // its error state; whatever escapes is a programming error and is reported loudly
    // rather than lost inside a discarded task.
    static void spawn(QCoro::Task<> handler, const char* name) { runDetached(std::move(handler), name); }

private:
    State _state;
};

}  // namespace zentrova
