// Preloaded into the sanitizer build of the game by game_leak_check.sh: one
// block allocated while the library loads and never freed. The leak check at
// the game's exit has to report it, which shows that keeping the GL driver
// loaded and the suppressions of tests/lsan.supp hide no leak but the
// driver's own.
#include <stdlib.h>

void* volatile plantedLeakHolder;

__attribute__((noinline)) void plantLeak(void) {
    plantedLeakHolder = malloc(48);
    plantedLeakHolder = NULL;
}

__attribute__((constructor)) static void plantAtLoad(void) { plantLeak(); }
