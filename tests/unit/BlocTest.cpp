/*
 * Checks the state-machine base: event handlers run as coroutines, and one that waits does not
 * block the others. CounterBloc routes each event alternative to a dispatch overload, which spawns
 * a handler. A handler reads state() again when it resumes, so results from other handlers are
 * kept. Further tests cover skipping equal states, a handler that outlives its machine,
 * async::waitForAny's three outcomes, and an EventChannel that buffers until it has a listener.
 */
#include "core/utils/Await.h"
#include "core/utils/Bloc.h"
#include "core/utils/EventChannel.h"
#include "support/TestEnvironment.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <variant>

namespace zentrova {
namespace {

struct CounterState {
    int value = 0;
    QString note;
    // The defaulted equality lets the base compare a new state with the current one;
    // AnEqualStateIsNotPublished depends on it.
    bool operator==(const CounterState&) const = default;
};

struct CounterAddedSlowly {
    int amount;
    int waitMs;
};
struct CounterNoted {
    QString note;
};
using CounterEvent = std::variant<CounterAddedSlowly, CounterNoted>;

// A machine with one handler that waits and one that does not.
class CounterBloc : public Bloc<CounterState> {
public:
    CounterBloc() : Bloc<CounterState>(CounterState{}) {}

    void add(CounterEvent event) {
        // std::visit calls the dispatch overload that matches the alternative the variant holds.
        std::visit([this](auto& e) { dispatch(e); }, event);
    }

    std::vector<CounterState> published;
    // The counter is static so it can still be read after the machine is deleted; each test
    // compares against its value before the test.
    static inline int resumedWithoutMachine = 0;

private:
    void dispatch(const CounterAddedSlowly& e) { spawn(_onAddedSlowly(e), "CounterAddedSlowly"); }
    void dispatch(const CounterNoted& e) { spawn(_onNoted(e), "CounterNoted"); }

    QCoro::Task<> _onAddedSlowly(CounterAddedSlowly e) {
        // The QPointer turns null when the machine is deleted during the delay, which the check
        // below detects.
        QPointer<CounterBloc> self(this);
        co_await async::delay(e.waitMs);
        if (!self) {
            ++resumedWithoutMachine;
            co_return;
        }
        // Read the state again: other handlers ran during the wait.
        emitState({state().value + e.amount, state().note});
    }

    QCoro::Task<> _onNoted(CounterNoted e) {
        emitState({state().value, e.note});
        co_return;
    }
};

// Trace: the note publishes {0,"a"} at once. The 10 ms add then reads value 0 and publishes
// {1,"a"}. The 40 ms add reads 1 and publishes {11,"a"}.
TEST(Bloc, HandlersInterleaveAtTheirWaitsAndReadTheCurrentState) {
    CounterBloc bloc;
    std::vector<CounterState> seen;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { seen.push_back(bloc.state()); });

    bloc.add(CounterAddedSlowly{10, 40});
    bloc.add(CounterAddedSlowly{1, 10});
    bloc.add(CounterNoted{QStringLiteral("a")});  // runs at once, before both additions finish

    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().value == 11; }));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (CounterState{0, "a"}));
    EXPECT_EQ(seen[1], (CounterState{1, "a"}));   // the shorter wait ends first
    EXPECT_EQ(seen[2], (CounterState{11, "a"}));  // and its result is not lost
}

TEST(Bloc, AnEqualStateIsNotPublished) {
    CounterBloc bloc;
    int published = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { ++published; });
    bloc.add(CounterNoted{QStringLiteral("x")});
    bloc.add(CounterNoted{QStringLiteral("x")});
    bloc.add(CounterAddedSlowly{0, 0});
    test::pump(20);
    // Only the first note changes the state; the repeated note and the zero addition produce equal
    // states and are not published.
    EXPECT_EQ(published, 1);
}

TEST(Bloc, AHandlerWaitingWhileItsMachineIsDestroyedEndsQuietly) {
    auto* bloc = new CounterBloc();
    const int before = CounterBloc::resumedWithoutMachine;
    bloc->add(CounterAddedSlowly{5, 20});
    delete bloc;
    // The handler resumes, sees the machine gone, and stops without touching it.
    ASSERT_TRUE(test::waitUntil([&] { return CounterBloc::resumedWithoutMachine == before + 1; }, 2000));
}

TEST(Await, ResumesOnceForTheFirstSignalTimeoutOrDestruction) {
    QTimer timer;
    timer.setSingleShot(true);
    auto waitTimer = [](QTimer* t, int timeout) -> QCoro::Task<int> {
        co_return co_await async::waitForAny(t, timeout, &QTimer::timeout, &QObject::objectNameChanged);
    };
    timer.start(5);
    // The timer fires within 5 ms, giving index 0 for the first signal. On the second wait the
    // single-shot timer is no longer running, so the 10 ms limit ends it.
    EXPECT_EQ(test::await(waitTimer(&timer, 1000)), 0);
    EXPECT_EQ(test::await(waitTimer(&timer, 10)), async::kTimedOut);

    auto* doomed = new QTimer();
    QTimer::singleShot(5, [doomed] { delete doomed; });
    // Deleting the sender during the wait gives kSenderDestroyed, not a timeout.
    EXPECT_EQ(test::await(waitTimer(doomed, 1000)), async::kSenderDestroyed);
}

TEST(EventChannel, BuffersUntilItsListenerSubscribes) {
    EventChannel<QString> channel;
    channel.send(QStringLiteral("a"));
    channel.send(QStringLiteral("b"));
    QStringList received;
    channel.listen([&](const QString& v) { received << v; });
    channel.send(QStringLiteral("c"));
    EXPECT_EQ(received, (QStringList{"a", "b", "c"}));
    channel.close();
    channel.send(QStringLiteral("d"));
    // "a" and "b" reach the listener when it subscribes, before "c". After close, "d" is dropped.
    EXPECT_EQ(received.size(), 3);
}

}  // namespace
}  // namespace zentrova
