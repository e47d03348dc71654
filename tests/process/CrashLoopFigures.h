#pragma once
// What the crash loops measured: cycles run, files checked after the kills, and how many of
// them were corrupted (unreadable, half written, not the old nor the new content), lost (a
// capture, a mark or a change that had been saved is gone) or left behind (a temporary file
// in a folder the user sees). Each loop prints one line that tests/crash/crash_loops.sh
// gathers into a table.
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace zentrova::test {

// Kill cycles per loop: ZENTROVA_CRASH_CYCLES, 20 (as CI runs them) when unset.
inline int crashCycles() {
    bool ok = false;
    const int cycles = qEnvironmentVariableIntValue("ZENTROVA_CRASH_CYCLES", &ok);
    return ok && cycles > 0 ? cycles : 20;
}

// The random kill moments: ZENTROVA_CRASH_SEED repeats a run, a fresh seed otherwise.
inline std::mt19937 crashRandom(const char* loop) {
    bool ok = false;
    const unsigned given = static_cast<unsigned>(qEnvironmentVariableIntValue("ZENTROVA_CRASH_SEED", &ok));
    const unsigned seed = ok ? given : std::random_device{}();
    std::printf("crash-loop %s seed=%u\n", loop, seed);
    return std::mt19937(seed);
}

struct CrashLoopFigures {
    const char* loop;
    int cycles = 0;
    int files = 0;
    int corrupted = 0;
    int lost = 0;
    int leftovers = 0;

    void print() const {
        std::printf("crash-loop %s cycles=%d files=%d corrupted=%d lost=%d leftovers=%d\n", loop, cycles, files,
                    corrupted, lost, leftovers);
        std::fflush(stdout);
        ::testing::Test::RecordProperty("cycles", cycles);
        ::testing::Test::RecordProperty("files", files);
    }
};

}  // namespace zentrova::test
