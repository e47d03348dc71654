#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <memory>

namespace zentrova::async {

// Lets coroutines take turns at some work: a turn starts once every turn asked for before it
// has ended, in the order they were asked for. The turn ends when its Turn is destroyed, so
// a failure or an early return ends it too.
//
//     async::TurnQueue::Turn turn = co_await queue.next();
//     if (!turn) co_return;  // the queue is gone
class TurnQueue {
    struct Waiter {
        std::coroutine_handle<> handle;
        bool granted = false;
    };
    struct Line {
        bool taken = false;
        std::deque<Waiter*> waiting;

        // The turn passes straight to the first in line; the queue is free only when none waits.
        void pass() {
            if (waiting.empty()) {
                taken = false;
                return;
            }
            Waiter* next = waiting.front();
            waiting.pop_front();
            next->granted = true;
            resumeLater(next->handle);
        }
    };

    // From the event loop: never inside the code that ended the previous turn.
    static void resumeLater(std::coroutine_handle<> handle) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

public:
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept : _line(std::move(other._line)) { other._line.reset(); }
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn() {
            if (auto line = _line.lock()) line->pass();
        }
        explicit operator bool() const { return !_line.expired(); }

    private:
        friend class TurnQueue;
        explicit Turn(std::weak_ptr<Line> line) : _line(std::move(line)) {}
        std::weak_ptr<Line> _line;
    };

    class Awaitable {
    public:
        explicit Awaitable(std::weak_ptr<Line> line) : _line(std::move(line)) {}
        bool await_ready() {
            auto line = _line.lock();
            if (!line || line->taken) return false;
            line->taken = true;
            _waiter.granted = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) {
            _waiter.handle = handle;
            auto line = _line.lock();
            if (!line) {
                resumeLater(handle);
                return;
            }
            line->waiting.push_back(&_waiter);
        }
        Turn await_resume() { return _waiter.granted ? Turn(_line) : Turn(); }

    private:
        std::weak_ptr<Line> _line;
        Waiter _waiter;
    };

    TurnQueue() = default;
    TurnQueue(const TurnQueue&) = delete;
    TurnQueue& operator=(const TurnQueue&) = delete;
    // Those still waiting resume without a turn: whoever owned the work is going away.
    ~TurnQueue() {
        for (Waiter* waiter : _line->waiting) resumeLater(waiter->handle);
        _line->waiting.clear();
    }

    QCoro::Task<Turn> next() { return _wait(_line); }
    bool busy() const { return _line->taken; }

private:
    // A named awaitable: g++ 12 destroys temporaries of a co_await expression twice. It keeps
    // no pointer to the queue, which may be gone when it resumes.
    static QCoro::Task<Turn> _wait(std::weak_ptr<Line> line) {
        Awaitable awaitable(std::move(line));
        Turn turn = co_await awaitable;
        co_return std::move(turn);
    }

    std::shared_ptr<Line> _line = std::make_shared<Line>();
};

}  // namespace zentrova::async
