/* Drops files on the X display as a desktop file manager would, through the XDND protocol, so
 * that a Wine window receives them as WM_DROPFILES. A Linux program for the page tests.
 *
 *   xdnd_drop <x> <y> <path>...    drops the files at that screen point
 *
 * Exit code 0 when the target accepted the drop and finished it, 1 otherwise. */

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/time.h>

/* Plays the source side of one XDND drop. It first encodes the paths as a URI list, then claims
   the XDND selection, finds the target window and sends enter, position and drop messages, waiting
   for the target's status before the drop and for its finished message after it. The target
   fetches the list through a selection request, which is answered inside the waiting loop. The
   display, source window, atoms and list are shared globals, so they must be set before the
   helpers run. */
static Display* display;
static Window source;
static Atom xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndDrop, xdndFinished,
    xdndSelection, xdndActionCopy, uriList;
static char* uris;

static void Send(Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    /* XDND messages carry the sender's window in the first slot, which leaves the callers the
       other four. */
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    /* With an empty event mask, the X server delivers the event to the client that created the
       target window. */
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* The XDND-aware window under the point: the top-level window that carries XdndAware. */
static Window TargetAt(int x, int y) {
    /* Starts at the root and steps down to the child under the point each time round, because a
       window manager's frame may enclose the window that carries the property. It ends with None
       when no deeper child is there. */
    Window window = DefaultRootWindow(display);
    Window child = None;
    int childX, childY;
    while (XTranslateCoordinates(display, DefaultRootWindow(display), window, x, y, &childX,
                                 &childY, &child) &&
           child != None) {
        Atom type;
        int format;
        unsigned long count, left;
        unsigned char* data = NULL;
        /* The call also succeeds when the property is missing and then reports type None, so both
           results are tested. */
        if (XGetWindowProperty(display, child, xdndAware, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &left, &data) == Success &&
            type != None) {
            XFree(data);
            return child;
        }
        if (data != NULL)
            XFree(data);
        window = child;
    }
    return None;
}

static void AnswerSelection(const XSelectionRequestEvent* request) {
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    /* A reply with property None tells the requestor that the conversion was refused; this stays
       so for any target but the URI list. */
    reply.xselection.property = None;
    if (request->target == uriList) {
        /* Old clients may send no property; by convention the target atom then names it. */
        const Atom property = request->property != None ? request->property : request->target;
        XChangeProperty(display, request->requestor, property, uriList, 8, PropModeReplace,
                        (const unsigned char*)uris, (int)strlen(uris));
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* Handles events until a client message of the given type arrives or the time runs out. */
static int AwaitMessage(Atom type, XClientMessageEvent* out, int milliseconds) {
    struct timeval end, now;
    gettimeofday(&end, NULL);
    end.tv_sec += milliseconds / 1000;
    end.tv_usec += (milliseconds % 1000) * 1000;
    for (;;) {
        /* Empties Xlib's own queue before select, which sees only the socket and would miss events
           already read from it. Client messages of other types are dropped. */
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
                AnswerSelection(&event.xselectionrequest);
            else if (event.type == ClientMessage && event.xclient.message_type == type) {
                *out = event.xclient;
                return 1;
            }
        }
        gettimeofday(&now, NULL);
        if (timercmp(&now, &end, >))
            return 0;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        /* Waits at most 20 ms at a time, so the deadline is checked again even when nothing
           arrives. */
        struct timeval step = {0, 20000};
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &step);
    }
}

int main(int argc, char** argv) {
    if (argc < 4)
        return 1;
    const int x = atoi(argv[1]);
    const int y = atoi(argv[2]);
    size_t length = 1;
    for (int i = 3; i < argc; ++i)
        length += 3 * strlen(argv[i]) + 16;
    uris = calloc(length, 1);
    char* end = uris;
    for (int i = 3; i < argc; ++i) {
        end += sprintf(end, "file://");
        /* Percent-encoded UTF-8, as file managers write it. */
        for (const unsigned char* c = (const unsigned char*)argv[i]; *c != 0; ++c) {
            if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                strchr("/-._~", *c) != NULL)
                *end++ = (char)*c;
            else
                end += sprintf(end, "%%%02X", *c);
        }
        end += sprintf(end, "\r\n");
    }
    display = XOpenDisplay(NULL);
    if (display == NULL)
        return 1;
    /* The window is never mapped; it only identifies the source and owns the selection. */
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    xdndAware = XInternAtom(display, "XdndAware", False);
    xdndEnter = XInternAtom(display, "XdndEnter", False);
    xdndPosition = XInternAtom(display, "XdndPosition", False);
    xdndStatus = XInternAtom(display, "XdndStatus", False);
    xdndDrop = XInternAtom(display, "XdndDrop", False);
    xdndFinished = XInternAtom(display, "XdndFinished", False);
    xdndSelection = XInternAtom(display, "XdndSelection", False);
    xdndActionCopy = XInternAtom(display, "XdndActionCopy", False);
    uriList = XInternAtom(display, "text/uri-list", False);
    /* Ownership comes before the first message, since the target may ask for the data as soon as
       it knows of the drag. */
    XSetSelectionOwner(display, xdndSelection, source, CurrentTime);

    const Window target = TargetAt(x, y);
    if (target == None) {
        fprintf(stderr, "xdnd_drop: no XDND-aware window at %d,%d\n", x, y);
        return 1;
    }
    XClientMessageEvent reply;
    /* The top byte holds protocol version 5; the clear lowest bit says that the types fit in the
       message's three slots. */
    Send(target, xdndEnter, 5L << 24, (long)uriList, None, None);
    /* The point is packed with x in the high 16 bits: 300,200 becomes 0x012C00C8. */
    Send(target, xdndPosition, 0, (long)x << 16 | y, CurrentTime, (long)xdndActionCopy);
    /* Bit 0 of the status message's second slot is the target's consent to a drop at this point. */
    if (!AwaitMessage(xdndStatus, &reply, 10000) || (reply.data.l[1] & 1) == 0) {
        fprintf(stderr, "xdnd_drop: the window did not accept the files\n");
        return 1;
    }
    Send(target, xdndDrop, 0, CurrentTime, 0, 0);
    if (!AwaitMessage(xdndFinished, &reply, 10000)) {
        fprintf(stderr, "xdnd_drop: the drop was not finished\n");
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
