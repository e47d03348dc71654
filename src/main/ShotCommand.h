#pragma once

namespace zentrova {

// zentrova-shot FOLDER [--region=X,Y,W,H] [--name=NAME]
// One capture of the desktop (or a region of it) into FOLDER, through the same grab, PNG
// encoder and file writing as the floating panel, for scripts and test runs. Prints the
// written path; exit code 0, or 1 with one line on standard error and no file written.
// A region with nothing on the desktop (empty, or wholly off it) is such an error; one
// partly off the desktop is captured as its part on the desktop, and a line on standard
// error gives that part.
int runShotCommand(int argc, char** argv);

}  // namespace zentrova
