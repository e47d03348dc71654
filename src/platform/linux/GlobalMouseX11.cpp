// Xlib lives in this file only: its macros break Qt headers.
#include "platform/GlobalMouse.h"
#include "platform/linux/X11Connection.h"

#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <array>
#include <vector>

namespace zentrova::platform {
namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Watches XInput2 raw button events on the root window: the server sends them to every client
// that asks, whatever window or grab the click goes to, so nothing is taken from the application
// under the pointer. Polling the button state alone would miss a press and release that both fall
// between two reads.
class X11GlobalMouse final : public GlobalMouse {
public:
    X11GlobalMouse() : _display(_connection.display()) {
        if (!_connection.usable()) return;
        _root = DefaultRootWindow(_display);
        auto* previous = XSetErrorHandler(ignoreErrors);
        int event = 0, error = 0;
        if (XQueryExtension(_display, "XInputExtension", &_xiOpcode, &event, &error)) {
            // 2.2: with 2.0 the server stops sending raw events to us while another client grabs
            // the pointer (a menu or a drag), and the releases during the grab would be lost.
            int major = 2, minor = 2;
            if (XIQueryVersion(_display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2))) {
                std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
                // Presses only: whether a button is held is asked of the server (see read()).
                XISetMask(bits.data(), XI_RawButtonPress);
                XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
                XISelectEvents(_display, _root, &mask, 1);
            }
        }
        readPointerMapping();
        XSync(_display, False);
        XSetErrorHandler(previous);
    }

    MouseButtonReading read(MouseButton which) override {
        if (!_connection.usable()) return {};
        const int logical = which == MouseButton::left ? 1 : 3;
        // `down` comes from the server's own pointer state, not from the raw events: it has the
        // button mapping applied, it is right for a button already held before we started
        // watching, and a lost event can never leave a button stuck. The query is a round trip,
        // so every raw event the server sent before answering it is queued by now; presses that
        // came after the answer (they carry the query's own serial) are kept for the next read,
        // so that the presses and `down` describe the same moment.
        const unsigned long querySerial = NextRequest(_display);
        Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(_display, _root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
        drain();
        if (!_connection.usable()) return {};
        MouseButtonReading reading;
        reading.down = (mask & (logical == 1 ? Button1Mask : Button3Mask)) != 0;
        std::vector<Press> later;
        for (const Press& press : _presses) {
            if (press.button != logical) {
                later.push_back(press);
            } else if (press.serial < querySerial) {
                ++reading.pressesSinceLastRead;
            } else {
                later.push_back(press);
            }
        }
        _presses.swap(later);
        return reading;
    }

private:
    struct Press {
        int button;  // logical
        unsigned long serial;
    };

    // Raw events carry the physical button; a left-handed mapping turns physical 1 into logical 3.
    void readPointerMapping() {
        std::array<unsigned char, 256> map{};
        const int count = XGetPointerMapping(_display, map.data(), static_cast<int>(map.size()));
        _mapping.assign(map.begin(), map.begin() + std::max(0, count));
    }

    int logicalButton(int physical) const {
        if (physical >= 1 && physical <= static_cast<int>(_mapping.size())) return _mapping[physical - 1];
        return physical;
    }

    // Takes whatever has arrived, without waiting for more.
    void drain() {
        while (_connection.usable() && XPending(_display) > 0) {
            XEvent event;
            XNextEvent(_display, &event);
            if (!_connection.usable()) return;
            if (event.type == MappingNotify) {
                if (event.xmapping.request == MappingPointer) readPointerMapping();
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != _xiOpcode) continue;
            if (!XGetEventData(_display, cookie)) continue;
            if (cookie->evtype == XI_RawButtonPress) {
                const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
                const int button = logicalButton(raw->detail);
                if (button == 1 || button == 3) _presses.push_back({button, cookie->serial});
            }
            XFreeEventData(_display, cookie);
        }
    }

    X11Connection _connection;
    Display* _display;
    Window _root = 0;
    int _xiOpcode = -1;
    std::vector<unsigned char> _mapping;
    std::vector<Press> _presses;
};

}  // namespace

std::unique_ptr<GlobalMouse> createGlobalMouse() { return std::make_unique<X11GlobalMouse>(); }

}  // namespace zentrova::platform
