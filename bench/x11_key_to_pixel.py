#!/usr/bin/env python3
"""Presses Ctrl+Alt+S through the display's test extension, then watches one pixel of the screen
until it changes, and prints the milliseconds in between (or "timeout").

    x11_key_to_pixel.py X Y TIMEOUT_MS

Reads the pixel with XGetImage on the root window, about every half millisecond, so the figure is
when the first frame of whatever covers that pixel reached the screen.
"""
import ctypes
import ctypes.util
import sys
import time


def main():
    x, y, timeout_ms = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(ctypes.c_void_p)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    display = xlib.XOpenDisplay(None)
    if not display:
        print("no display", file=sys.stderr)
        return 2
    root = xlib.XDefaultRootWindow(display)
    all_planes = 0xFFFFFFFF
    z_pixmap = 2

    def read_pixel():
        image = xlib.XGetImage(display, root, x, y, 1, 1, all_planes, z_pixmap)
        # XImage: int width, height, xoffset, format; char *data; ...
        data = ctypes.cast(image, ctypes.POINTER(ctypes.c_int))
        data_pointer = ctypes.cast(ctypes.addressof(data.contents) + 16, ctypes.POINTER(ctypes.c_void_p)).contents
        value = ctypes.string_at(data_pointer.value, 4)[:3]
        xlib.XFree(data_pointer)
        xlib.XFree(image)
        return value

    keys = [xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(name))
            for name in (b"Control_L", b"Alt_L", b"s")]
    before = read_pixel()
    # The clock starts when the S key goes down, the moment the hotkey is complete.
    # Key by key with a short pause, as a typist (and xdotool) would: Wine reads the modifier
    # state of each key event.
    start = 0.0
    for key in keys:
        xtst.XTestFakeKeyEvent(display, key, 1, 0)
        xlib.XFlush(display)
        start = time.perf_counter()
        time.sleep(0.012)
    for key in reversed(keys):
        xtst.XTestFakeKeyEvent(display, key, 0, 0)
        xlib.XFlush(display)
        time.sleep(0.012)
    deadline = start + timeout_ms / 1000
    while time.perf_counter() < deadline:
        if read_pixel() != before:
            print(f"{(time.perf_counter() - start) * 1000:.1f}")
            return 0
        time.sleep(0.0005)
    print("timeout")
    return 1


if __name__ == "__main__":
    sys.exit(main())
