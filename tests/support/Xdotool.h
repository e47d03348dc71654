#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace zentrova::test {

// Runs xdotool and gives what it printed. A command waits at most 5 s; a search on its own is
// run again while windows vanishing under it make it fail, for at most 2 s more.
QString xdotool(const QStringList& args);

// Asks the window manager to close the window with exactly this title, as its close button
// does; nothing happens when there is none.
void closeWindowNamed(const QString& title);

// The first visible window whose title matches `namePattern`; empty when there is none.
QString visibleWindow(const QString& namePattern);

// A window's position and size as the X server has it (physical pixels); empty when unknown.
QRect windowGeometry(const QString& window);

// Where a window's inside lies on the screen once the window manager has placed it below its
// title bar; none when that does not happen within `timeoutMs`.
std::optional<QPoint> placedWindowOrigin(const QString& window, int timeoutMs = 5000);

// The whole screen as `shotProgram` (the capture tool) grabs it into `folder`; the file is
// removed once read. A null image when the grab failed.
QImage grabScreen(const QString& shotProgram, const QString& folder);

// Clicks the floating panel docked at the top `x` pixels along it: the pointer first rests on
// its strip until the panel has slid out, then clicks on the button row. False when the panel
// never slid out.
bool clickOnDockedPanel(const QString& window, int x);

// Presses the left button at `from`, drags through the middle to `to` and lets go.
void dragPointer(QPoint from, QPoint to);

}  // namespace zentrova::test
