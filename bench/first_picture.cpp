// Loaded ahead of a program (LD_PRELOAD) to time its start: at the first
// picture the program sends to the X server, once the server has it, the
// program ends. The video library is linked to the X libraries, so its calls
// to them come here first.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

template <typename Function>
Function Real(const char* library, const char* name) {
  // The library may have been loaded privately, with the video library.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  return reinterpret_cast<Function>(handle != nullptr ? ::dlsym(handle, name) : nullptr);
}

[[noreturn]] void EndAfter(Display* display) {
  Real<int (*)(Display*, Bool)>("libX11.so.6", "XSync")(display, False);
  ::_exit(0);
}

}  // namespace

extern "C" {

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
                  unsigned int width, unsigned int height, Bool sendEvent) {
  using Put = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool);
  Real<Put>("libXext.so.6", "XShmPutImage")(display, drawable, gc, image, sourceX, sourceY, x, y, width, height,
                                            sendEvent);
  EndAfter(display);
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
              unsigned int width, unsigned int height) {
  using Put = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);
  Real<Put>("libX11.so.6", "XPutImage")(display, drawable, gc, image, sourceX, sourceY, x, y, width, height);
  EndAfter(display);
}
}
