#pragma once

namespace zentrova {

// zentrova-shot FOLDER [--region=X,Y,W,H] [--name=NAME]
// zentrova-shot --project=active|PROJECT [--region=X,Y,W,H] [--name=NAME]
// One capture of the desktop (or a region of it) into FOLDER, through the same grab, PNG
// encoder and file writing as the floating panel, for scripts and test runs. Prints the
// written path. A region with nothing on the desktop (empty, or wholly off it) is an error;
// one partly off the desktop is captured as its part on the desktop, and a line on standard
// error gives that part.
//
// With --project the capture goes where the panel's would: into the active project's folder
// (the one the panel uses) or the folder of the project of that name, with its record in the
// capture history and the picture on the clipboard. The main program, installed beside this
// one, does that in its place (ShotProjectCommand.h).
//
// Exit codes, each failure with one line on standard error:
//   0  captured (and, with --project, recorded and on the clipboard)
//   1  wrong arguments, or the capture could not be made: no file written
//   2  --project: the store cannot be read or no project answers to the name: no file written
//   3  --project: the file is written (its path printed) but not recorded in the history
//   4  --project: the file is written and recorded, but not put on the clipboard
int runShotCommand(int argc, char** argv);

}  // namespace zentrova
