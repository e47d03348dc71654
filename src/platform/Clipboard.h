#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zentrova::platform {

// Puts an image on the system clipboard.
//  - `makeDib` builds the image as a CF_DIB block (BITMAPINFOHEADER, then 32-bit pixels
//    bottom-up): what Windows programs paste, and the source of "image/bmp" on Linux,
//    where it is only called when a program asks for that form.
//  - `png`: the same image already encoded as PNG, served as "image/png" where the
//    platform offers that form, so a paste costs no new encoding.
// Throws PlatformError whose text is the Spanish message of the failing step.
void setClipboardImage(std::function<std::string()> makeDib, std::string png);

// The same from a process about to end, so that the image stays on the clipboard after it:
// Windows keeps clipboard data itself; an X11 selection lives only as long as its owner, so
// `holder` (this program, started with the PNG file's path as its last argument) is started
// on its own to own it until another program takes the clipboard. Returns once the image is
// on the clipboard. Throws PlatformError with the Spanish reason.
void keepClipboardImage(std::function<std::string()> makeDib, std::string png, const std::string& pngPath,
                        const std::vector<std::string>& holder);

}  // namespace zentrova::platform
