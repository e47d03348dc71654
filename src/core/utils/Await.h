#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

namespace zentrova::async {

// What ended a wait: the index of the signal that fired first, or one of these.
inline constexpr int kTimedOut = -1;
inline constexpr int kSenderDestroyed = -2;

namespace detail {

struct WaitState {
    std::coroutine_handle<> handle;
    bool done = false;
    int result = kTimedOut;
    std::vector<QMetaObject::Connection> connections;
    QTimer* timer = nullptr;

    // Ends the wait exactly once. The coroutine resumes from the event loop, never from
    // inside the signal emission, so it may safely delete the sender.
    void finish(int outcome) {
        if (done) return;
        done = true;
        result = outcome;
        for (auto& c : connections) QObject::disconnect(c);
        connections.clear();
        if (timer) {
            timer->stop();
            timer->deleteLater();
            timer = nullptr;
        }
        auto h = handle;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

template <typename Sender, typename... Signals>
class SignalAwaitable {
public:
    SignalAwaitable(Sender* sender, int timeoutMs, Signals... signals)
        : _sender(sender), _timeoutMs(timeoutMs), _signals(signals...), _state(std::make_shared<WaitState>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        auto state = _state;
        state->handle = handle;
        if (!_sender) {
            state->finish(kSenderDestroyed);
            return;
        }
        connectAll(state, std::index_sequence_for<Signals...>{});
        state->connections.push_back(QObject::connect(_sender, &QObject::destroyed, QCoreApplication::instance(),
                                                      [state] { state->finish(kSenderDestroyed); },
                                                      Qt::DirectConnection));
        if (_timeoutMs >= 0) {
            state->timer = new QTimer();
            state->timer->setSingleShot(true);
            QObject::connect(state->timer, &QTimer::timeout, [state] { state->finish(kTimedOut); });
            state->timer->start(_timeoutMs);
        }
    }

    int await_resume() const noexcept { return _state->result; }

private:
    template <std::size_t... I>
    void connectAll(const std::shared_ptr<WaitState>& state, std::index_sequence<I...>) {
        (state->connections.push_back(QObject::connect(
             _sender, std::get<I>(_signals), QCoreApplication::instance(),
             [state] { state->finish(static_cast<int>(I)); }, Qt::DirectConnection)),
         ...);
    }

    Sender* _sender;
    int _timeoutMs;
    std::tuple<Signals...> _signals;
    std::shared_ptr<WaitState> _state;
};

class DelayAwaitable {
public:
    explicit DelayAwaitable(int ms) : _ms(ms) {}
    bool await_ready() const noexcept { return _ms < 0; }
    void await_suspend(std::coroutine_handle<> handle) {
        QTimer::singleShot(_ms, QCoreApplication::instance(), [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

private:
    int _ms;
};

}  // namespace detail

// co_await waitForAny(socket, 2000, &QTcpSocket::readyRead, &QTcpSocket::disconnected)
// gives the index of the first signal to fire, kTimedOut, or kSenderDestroyed.
// A negative timeout waits without limit. Bind the result to a local before testing it.
template <typename Sender, typename... Signals>
auto waitForAny(Sender* sender, int timeoutMs, Signals... signals) {
    return detail::SignalAwaitable<Sender, Signals...>(sender, timeoutMs, signals...);
}

// Resumes the coroutine from the event loop after `ms` milliseconds.
inline auto delay(int ms) { return detail::DelayAwaitable(ms); }

}  // namespace zentrova::async
