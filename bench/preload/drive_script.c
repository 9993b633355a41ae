/* Preloaded into the real game by BM_GameDrive (bench/drive_bench.cpp), never
 * into a game that is played: drives the game by a fixed script and records
 * when every frame was swapped.
 *
 * - Time runs from the first frame's swap: the script's times and the drive's
 *   length count from there, so start-up is not part of the drive.
 * - glfwGetKey answers W, A, S and D from the script's holds, the keys the
 *   vehicle polls in every physics step; other keys go to GLFW.
 * - Space (the jump) and F7 (display lists) reach the game as GLFW would
 *   deliver them, through the key callback it installed, right after a swap
 *   (GLFW calls it from the event polling that follows the swap). F7 is
 *   pressed once after the first frame when KUVO_DRIVE_DISPLAY_LISTS=1: the
 *   settings file has no key for display lists.
 * - glfwSwapBuffers stores CLOCK_MONOTONIC after each swap. Once
 *   KUVO_DRIVE_SECONDS (20 unless set) have passed, it writes the times
 *   (nanoseconds, 8 bytes each, the first frame's first) to the file
 *   descriptor named by KUVO_DRIVE_FD and presses Esc, so the game ends
 *   through its own shutdown.
 *
 * GLFW looks its GLX calls up on its own handle, where a preloaded
 * glXSwapBuffers is never seen, so the swap is caught at glfwSwapBuffers;
 * the game calls GLFW through the dynamic linker, so these definitions come
 * first. Everything runs on the game's main thread. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct GLFWwindow GLFWwindow;
typedef void (*GLFWkeyfun)(GLFWwindow*, int, int, int, int);

enum {
    KEY_SPACE = 32, KEY_A = 65, KEY_D = 68, KEY_S = 83, KEY_W = 87,
    KEY_ESCAPE = 256, KEY_F7 = 296,
    RELEASE = 0, PRESS = 1
};

/* The drive, the same every run: away from the start towards the gravity
 * loop, a jump on the floor, a swerve left and back, up the loop and along
 * the ceiling, a brake and a short reverse, then on again. */
static const struct Hold {
    int key;
    double from, to; /* seconds after the first frame */
} holds[] = {
    {KEY_W, 0.5, 14.0},
    {KEY_A, 4.0, 4.3},
    {KEY_D, 4.3, 4.6},
    {KEY_S, 14.0, 15.0},
    {KEY_W, 16.0, 1e9},
};
static const struct Press {
    int key;
    double at;
} presses[] = {
    {KEY_SPACE, 2.0},
};
#define PRESS_COUNT (sizeof presses / sizeof presses[0])

#define MAX_FRAMES (1 << 20)
static int64_t frames[MAX_FRAMES];
static size_t frameCount;
static int done;
static int pressed[PRESS_COUNT];
static GLFWkeyfun keyCallback;

static int64_t now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static double elapsed(void) { return frameCount > 0 ? (double)(now() - frames[0]) * 1e-9 : 0.0; }

static void press(GLFWwindow* window, int key) {
    if (keyCallback == NULL) return;
    keyCallback(window, key, 0, PRESS, 0);
    keyCallback(window, key, 0, RELEASE, 0);
}

static void writeFrames(void) {
    const char* fd = getenv("KUVO_DRIVE_FD");
    if (fd == NULL) return;
    const char* bytes = (const char*)frames;
    size_t left = frameCount * sizeof frames[0];
    while (left > 0) {
        const ssize_t written = write(atoi(fd), bytes, left);
        if (written <= 0) _exit(2);
        bytes += written;
        left -= (size_t)written;
    }
    close(atoi(fd));
}

GLFWkeyfun glfwSetKeyCallback(GLFWwindow* window, GLFWkeyfun callback) {
    GLFWkeyfun (*set)(GLFWwindow*, GLFWkeyfun) = (GLFWkeyfun(*)(GLFWwindow*, GLFWkeyfun))dlsym(RTLD_NEXT, "glfwSetKeyCallback");
    keyCallback = callback;
    return set != NULL ? set(window, callback) : NULL;
}

int glfwGetKey(GLFWwindow* window, int key) {
    if (key == KEY_W || key == KEY_A || key == KEY_S || key == KEY_D) {
        const double t = elapsed();
        for (size_t i = 0; i < sizeof holds / sizeof holds[0]; ++i)
            if (holds[i].key == key && t >= holds[i].from && t < holds[i].to) return PRESS;
        return RELEASE;
    }
    int (*get)(GLFWwindow*, int) = (int (*)(GLFWwindow*, int))dlsym(RTLD_NEXT, "glfwGetKey");
    return get != NULL ? get(window, key) : RELEASE;
}

void glfwSwapBuffers(GLFWwindow* window) {
    static void (*swap)(GLFWwindow*);
    if (swap == NULL) swap = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
    if (swap == NULL) _exit(3);
    swap(window);
    if (done) return;
    if (frameCount < MAX_FRAMES) frames[frameCount++] = now();
    if (frameCount == 1) {
        const char* lists = getenv("KUVO_DRIVE_DISPLAY_LISTS");
        if (lists != NULL && atoi(lists) == 1) press(window, KEY_F7);
    }
    const double t = elapsed();
    for (size_t i = 0; i < PRESS_COUNT; ++i) {
        if (!pressed[i] && t >= presses[i].at) {
            pressed[i] = 1;
            press(window, presses[i].key);
        }
    }
    const char* seconds = getenv("KUVO_DRIVE_SECONDS");
    if (t >= (seconds != NULL ? atof(seconds) : 20.0)) {
        done = 1;
        writeFrames();
        press(window, KEY_ESCAPE);
    }
}
