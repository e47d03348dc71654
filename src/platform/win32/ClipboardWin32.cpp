#include "platform/Clipboard.h"
#include "platform/PlatformError.h"

#include <windows.h>

#include <cstring>

namespace zentrova::platform {
namespace {

// Another program may hold the clipboard for a moment: five tries, 5 ms apart.
bool openClipboardWithRetry() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(5);
    }
    return false;
}

}  // namespace

void setClipboardImage(std::function<std::string()> makeDib, std::string) {
    const std::string dib = makeDib();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (!memory) throw PlatformError("No se pudo reservar memoria para el portapapeles");
    void* locked = GlobalLock(memory);
    if (!locked) {
        GlobalFree(memory);
        throw PlatformError("No se pudo bloquear memoria del portapapeles");
    }
    std::memcpy(locked, dib.data(), dib.size());
    GlobalUnlock(memory);
    if (!openClipboardWithRetry()) {
        GlobalFree(memory);
        throw PlatformError("No se pudo abrir el portapapeles de Windows");
    }
    if (!EmptyClipboard()) {
        GlobalFree(memory);
        CloseClipboard();
        throw PlatformError("No se pudo limpiar el portapapeles");
    }
    if (!SetClipboardData(CF_DIB, memory)) {
        GlobalFree(memory);
        CloseClipboard();
        throw PlatformError("No se pudo copiar la imagen al portapapeles");
    }
    // The memory now belongs to the clipboard.
    CloseClipboard();
}

// The bitmap is handed to the clipboard itself (no rendering later), so the system keeps it
// after this process has ended: no holder is needed.
void keepClipboardImage(std::function<std::string()> makeDib, std::string png, const std::string&,
                        const std::vector<std::string>&) {
    setClipboardImage(std::move(makeDib), std::move(png));
}

}  // namespace zentrova::platform
