#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The one-shot capture itself, shared by the command's two modes: the folder mode of
// zentrova-shot and the project mode that the main program runs for it. Plain C++ on purpose:
// it makes no toolkit objects and opens no display connection of the toolkit's, so that the
// folder mode starts as fast as a capture tool can.
namespace zentrova::shot {

// The command's exit codes (see ShotCommand.h).
enum Exit { kOk = 0, kFailed = 1, kNoProject = 2, kNotRecorded = 3, kNotOnClipboard = 4 };

// Says `message` as one line on standard error, whatever it holds (a project's name, a
// system's reason), and gives `code`.
int fail(std::string message, int code = kFailed);
int failUsage();

struct Region {
    double x = 0, y = 0, w = 0, h = 0;
};

struct Arguments {
    std::string folder;
    std::optional<std::string> project;
    std::optional<Region> region;
    std::string name;
};

// The command line after the program's name. A wrong one is said on standard error and
// gives its exit code instead.
std::variant<Arguments, int> parseArguments(const std::vector<std::string>& args);

struct Captured {
    std::string path;
    std::string png;
};

// Grabs the desktop (or the arguments' region of it), writes it into `folder` under a free
// name and prints the path. A failure is said on standard error and gives its exit code
// instead; nothing is written then.
std::variant<Captured, int> captureInto(const std::string& folder, const Arguments& args);

}  // namespace zentrova::shot
