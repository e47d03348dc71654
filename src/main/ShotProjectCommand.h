#pragma once

#include <string>
#include <vector>

namespace zentrova {

// zentrova-shot --project=active|PROJECT [--region=X,Y,W,H] [--name=NAME], run by the main
// program in the command's place (`zentrova --shot ARGS`): it reads the shared store as the
// panel does, files the capture into the project's folder, records it in the history and
// puts it on the clipboard. The toolkit it needs for that stays out of the folder mode.
// Exit codes as ShotCommand.h says.
int runShotProjectCommand(const std::vector<std::string>& args);

// The clipboard's holder on X11: owns the clipboard with the picture at `pngPath` until
// another program takes it (`zentrova --hold-clipboard PATH`, started by the command itself,
// never by hand).
int runClipboardHolder(int argc, char** argv, const std::string& pngPath);

}  // namespace zentrova
