/* Preloaded into the real game by BM_StartUpToFirstFrame (bench/startup_bench.cpp),
 * never into a game that is played: lets the first glfwSwapBuffers through,
 * writes the CLOCK_MONOTONIC time right after it (nanoseconds, 8 bytes) to the
 * file descriptor named by KUVO_FIRST_FRAME_FD, and ends the process there.
 *
 * It stands in for glfwSwapBuffers rather than glXSwapBuffers because GLFW
 * looks the GLX functions up with dlsym on its own handle of libGL, which a
 * preloaded definition never meets; the game calls GLFW through the dynamic
 * linker, so this definition comes first. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct GLFWwindow GLFWwindow;

void glfwSwapBuffers(GLFWwindow* window) {
    void (*swap)(GLFWwindow*) = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
    if (swap != NULL) swap(window);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nanoseconds = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
    const char* fd = getenv("KUVO_FIRST_FRAME_FD");
    if (fd != NULL && write(atoi(fd), &nanoseconds, sizeof nanoseconds) != (ssize_t)sizeof nanoseconds) _exit(2);
    _exit(swap != NULL ? 0 : 3);
}
