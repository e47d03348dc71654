#pragma once

namespace zentrova {

// zentrova-shot FOLDER [--region=X,Y,W,H] [--name=NAME]
// One capture of the desktop (or a region of it) into FOLDER, through the same grab, PNG
// encoder and file writing as the floating panel, for scripts and test runs. Prints the
// written path; exit code 0, or 1 with one line on standard error.
int runShotCommand(int argc, char** argv);

}  // namespace zentrova
