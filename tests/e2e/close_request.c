// Sends a window the close request that a window manager sends when its close
// button is pressed: a WM_PROTOCOLS client message holding WM_DELETE_WINDOW.
// (xdotool windowclose destroys the window instead, which no window manager
// does to a client that asked for the message.) A window that does not list
// WM_DELETE_WINDOW among its protocols would be killed by a window manager
// instead; the helper then sends nothing and fails.
//
// Usage: close_request WINDOW   (the window's id; DISPLAY from the environment)

#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "close_request: cannot open the display\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Atom* listed = NULL;
    int count = 0;
    int asked = 0;
    if (XGetWMProtocols(display, window, &listed, &count)) {
        for (int i = 0; i < count; ++i) asked |= listed[i] == deleteWindow;
        XFree(listed);
    }
    if (!asked) {
        fprintf(stderr, "close_request: window %s does not ask for WM_DELETE_WINDOW\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }

    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}
