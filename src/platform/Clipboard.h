#pragma once

#include <functional>
#include <string>

namespace zentrova::platform {

// Puts an image on the system clipboard.
//  - `makeDib` builds the image as a CF_DIB block (BITMAPINFOHEADER, then 32-bit pixels
//    bottom-up): what Windows programs paste, and the source of "image/bmp" on Linux,
//    where it is only called when a program asks for that form.
//  - `png`: the same image already encoded as PNG, served as "image/png" where the
//    platform offers that form, so a paste costs no new encoding.
// Throws PlatformError whose text is the Spanish message of the failing step.
void setClipboardImage(std::function<std::string()> makeDib, std::string png);

}  // namespace zentrova::platform
