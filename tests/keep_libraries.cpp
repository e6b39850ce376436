// Linked into the display tests, and preloaded by the end-to-end test into the tocklet binary
// of a sanitizer build (never linked into it): keeps every shared library that is opened at run
// time (the OpenGL driver that SDL loads) mapped until the process ends. Otherwise the driver is
// unloaded when the window closes, and LeakSanitizer, which checks at exit, can no longer name
// the library that an allocation came from, so tests/lsan.supp cannot match it.
extern "C" int dlclose(void*) {
    return 0;
}
