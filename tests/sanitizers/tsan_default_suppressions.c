// Linked into every program of the ThreadSanitizer build: the suppressions
// the runtime starts with (TSAN_OPTIONS=suppressions=... adds to them).
//
// Mesa is not built with ThreadSanitizer and synchronises its rendering
// threads (llvmpipe) with its own futex-based primitives, which the runtime
// cannot see; it sees only the C-library calls Mesa makes, and pairs them into
// races that are not there (a mutex destroyed "racing" a lock taken long
// before). called_from_lib drops what the runtime records for calls made from
// inside the driver; every access our own code makes is still checked, the
// main thread's rendering included. The driver must stay loaded until exit
// for this to hold (keep_gl_driver.c).
const char* __tsan_default_suppressions(void) { return "called_from_lib:swrast_dri.so\n"; }
