// Linked into every program of the sanitizer build: options the
// AddressSanitizer runtime starts with (ASAN_OPTIONS still overrides them).
//
// intercept_tls_get_addr=0: the runtime of GCC 13 and older (and LLVM 16 and
// older) guesses that a dynamic thread-local block begins with an old glibc
// header whenever the block's address modulo 4096 equals that header's size,
// and then records a bogus range it reads from the two words before it. Mesa
// allocates such blocks, so by the luck of the heap layout the leak check at
// exit now and then dies scanning that range ("Tracer caught signal 11",
// "LeakSanitizer has encountered a fatal error") after a test has passed.
// Without the interception the leak check still scans every thread's stack
// and static thread-local storage, and glibc's dynamic blocks are heap blocks
// the thread descriptors point to; our own thread_local variables all live in
// static storage.
const char* __asan_default_options(void) { return "intercept_tls_get_addr=0"; }
