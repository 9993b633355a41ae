// Linked into every program of the sanitizer builds. Mesa's GLX loads its
// driver (swrast_dri.so) with dlopen and unloads it with dlclose while the
// process exits; LeakSanitizer runs after that and finds a few blocks the
// driver keeps for the life of the process, whose stack frames point into
// the unloaded library. Nothing can name those frames any more, so no
// suppression matches and every clean quit would fail the leak check.
//
// This dlclose keeps Mesa's drivers loaded and closes every other library as
// usual. With the driver still mapped, the blocks it keeps are reachable from
// its own data again and the leak check reports none of them, even without
// suppressions; the game's own blocks are judged as before, since nothing of
// ours is ever unloaded. ThreadSanitizer needs the driver mapped at exit too:
// it refuses to end cleanly once a library named in a called_from_lib
// suppression has gone.
//
// The executable comes first in the symbol search order, so its dlclose is
// the one every library calls once the build exports it
// (-Wl,--export-dynamic-symbol=dlclose); the next dlclose in that order is
// the sanitizer runtime's, which calls the C library's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

static int isMesaDriver(const char* path) {
    const char* name = strrchr(path, '/');
    name = name != NULL ? name + 1 : path;
    const size_t length = strlen(name);
    static const char suffix[] = "_dri.so";
    return length >= sizeof suffix - 1 && strcmp(name + length - (sizeof suffix - 1), suffix) == 0;
}

int dlclose(void* handle) {
    static int (*nextDlclose)(void*);
    if (nextDlclose == NULL) nextDlclose = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != NULL && map->l_name != NULL &&
        isMesaDriver(map->l_name)) {
        return 0;
    }
    return nextDlclose(handle);
}
