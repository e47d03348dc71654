/*
 * Lists the monitors through EnumDisplayMonitors, with the primary one first and the others in
 * enumeration order. On Windows a graphical session is always reported as available.
 */
#include "platform/Displays.h"
#include "platform/win32/Utf.h"

#include <windows.h>

namespace zentrova::platform {
namespace {

// RECT holds edges, and DisplayRect takes origin and size: left 1920 and right 3840 give width
// 1920.
DisplayRect toRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

BOOL CALLBACK collect(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* displays = reinterpret_cast<std::vector<DisplayInfo>*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    DisplayInfo display;
    display.name = win32::narrow(info.szDevice);
    display.bounds = toRect(info.rcMonitor);
    display.workArea = toRect(info.rcWork);
    display.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    HDC dc = CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr);
    if (dc) {
        // The scale is pixels per logical inch over 96, so 144 gives 1.5. Without a device
        // context, scale keeps whatever DisplayInfo starts with.
        display.scale = GetDeviceCaps(dc, LOGPIXELSX) / 96.0;
        DeleteDC(dc);
    }
    if (display.primary) {
        displays->insert(displays->begin(), display);
    } else {
        displays->push_back(display);
    }
    return TRUE;
}

}  // namespace

std::vector<DisplayInfo> enumerateDisplays() {
    std::vector<DisplayInfo> displays;
    EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&displays));
    return displays;
}

bool graphicalSessionAvailable(std::string*) { return true; }

}  // namespace zentrova::platform
