/*
 * Runs two probe processes on the same user folders, each printing its project list. One selects a
 * new Alpha folder, and the test checks that the other's list gains Alpha too. It then records the
 * gap between the two processes' stamps.
 */
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::ChildProcess;

TEST(ProjectProcessTest, AProjectAddedInOneProcessReachesTheOthersList) {
    test::ScopedUserFolders folders;
    const QString alpha = folders.root() + "/qa/Alpha";
    QDir().mkpath(alpha);
    ChildProcess projectsWindow(QStringLiteral(ZENTROVA_PROBE), {"--projects"}, folders.environment());
    ChildProcess floatingPanel(QStringLiteral(ZENTROVA_PROBE), {"--projects"}, folders.environment());
    ASSERT_TRUE(projectsWindow.waitForLineStartingWith("projects"));
    ASSERT_TRUE(floatingPanel.waitForLineStartingWith("projects"));

    projectsWindow.write(("select " + alpha + "\n").toUtf8());
    // A "projects" line whose last word is Alpha, so a list that only contains Alpha further in
    // does not match.
    const auto listsAlpha = [](const QString& line) { return line.startsWith("projects") && line.endsWith(" Alpha"); };
    ASSERT_TRUE(projectsWindow.waitForLine(listsAlpha));
    ASSERT_TRUE(floatingPanel.waitForLine(listsAlpha, 3000));

    const auto stampOf = [&](const ChildProcess& p) {
        for (const auto& l : p.lines()) {
            // The second word of the matching line is read as that process's stamp, in
            // milliseconds.
            if (listsAlpha(l.text)) return l.text.section(' ', 1, 1).toLongLong();
        }
        return 0LL;
    };
    // Both lines were awaited above, so neither stamp falls back to 0 here.
    const qint64 delay = stampOf(floatingPanel) - stampOf(projectsWindow);
    EXPECT_GE(delay, 100);  // through the store's file watching, after its debounce
    RecordProperty("propagation_ms", static_cast<int>(delay));
}

}  // namespace
}  // namespace zentrova
