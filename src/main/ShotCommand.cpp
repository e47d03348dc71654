#include "main/ShotCommand.h"

#include "main/ShotCapture.h"
#include "platform/Displays.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <string>
#include <variant>
#include <vector>

namespace zentrova {

int runShotCommand(int argc, char** argv) {
    const std::vector<std::string> args = platform::arguments(argc, argv);
    const auto parsed = shot::parseArguments(args);
    if (const int* code = std::get_if<int>(&parsed)) return *code;
    const shot::Arguments& arguments = std::get<shot::Arguments>(parsed);
    if (arguments.project) {
        // The project mode needs the shared store and the toolkit's clipboard: the main
        // program runs it in our place, so that a capture into a folder loads neither.
        try {
            const std::string program = platform::siblingExecutable("zentrova");
            if (!platform::isRegularFile(program)) {
                return shot::fail("--project necesita el programa zentrova junto a zentrova-shot (no está en " +
                                  program + ")");
            }
            std::vector<std::string> forwarded = {"--shot"};
            forwarded.insert(forwarded.end(), args.begin(), args.end());
            return platform::runInstead(program, forwarded);
        } catch (const std::exception& e) {
            return shot::fail(e.what());
        }
    }
    std::string why;
    if (!platform::graphicalSessionAvailable(&why)) return shot::fail("no hay pantalla disponible (" + why + ")");
    const auto captured = shot::captureInto(arguments.folder, arguments);
    if (const int* code = std::get_if<int>(&captured)) return *code;
    return shot::kOk;
}

}  // namespace zentrova
