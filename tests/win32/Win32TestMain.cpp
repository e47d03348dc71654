// Ends the process with a failing code on any crash: under Wine an unhandled exception
// can otherwise exit with 0 and pass for a green test.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

LONG WINAPI failOnCrash(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(failOnCrash);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
