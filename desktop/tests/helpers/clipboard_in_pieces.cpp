// Offers a file's text on the X clipboard and hands it over in pieces (the INCR transfer of the
// clipboard conventions) whatever its length, as desktop programs hand over long texts, so that
// the window test can paste a text that arrives in pieces yet fits a field. Serves until another
// program takes the clipboard or the process is ended.
// usage: clipboard_in_pieces <file> [bytes per piece]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One requestor's transfer: the next piece goes out when it has deleted the last one.
struct Transfer {
    Window requestor;
    Atom property;
    std::size_t offset = 0;
};

// A requestor that goes away mid-transfer is no reason to stop serving the others.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

void notify(Display* dpy, const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = dpy;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(dpy, request.requestor, False, NoEventMask, &reply);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: clipboard_in_pieces <file> [bytes per piece]\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "clipboard_in_pieces: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t piece = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 65536;
    if (piece == 0) return 2;

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fputs("clipboard_in_pieces: no display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Window own = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom targets = XInternAtom(dpy, "TARGETS", False);
    const Atom incr = XInternAtom(dpy, "INCR", False);
    XSetSelectionOwner(dpy, clipboard, own, CurrentTime);
    if (XGetSelectionOwner(dpy, clipboard) != own) {
        std::fputs("clipboard_in_pieces: the clipboard was not taken\n", stderr);
        return 1;
    }

    std::vector<Transfer> transfers;
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == SelectionClear) return 0;
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& request = e.xselectionrequest;
            const Atom property = request.property != None ? request.property : request.target;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8};
                XChangeProperty(dpy, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                notify(dpy, request, property);
            } else if (request.target == utf8) {
                // The length announced; the pieces follow, each after the requestor took the last.
                XSelectInput(dpy, request.requestor, PropertyChangeMask);
                const long length = static_cast<long>(text.size());
                XChangeProperty(dpy, request.requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&length), 1);
                notify(dpy, request, property);
                transfers.push_back({request.requestor, property});
            } else {
                notify(dpy, request, None);
            }
        } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
            for (auto t = transfers.begin(); t != transfers.end(); ++t) {
                if (t->requestor != e.xproperty.window || t->property != e.xproperty.atom) continue;
                const std::size_t n = std::min(piece, text.size() - t->offset);
                XChangeProperty(dpy, t->requestor, t->property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data() + t->offset), static_cast<int>(n));
                t->offset += n;
                // The empty piece that ends the transfer has gone out.
                if (n == 0) {
                    XSelectInput(dpy, t->requestor, NoEventMask);
                    transfers.erase(t);
                }
                break;
            }
        }
        XFlush(dpy);
    }
}
