/*
 * Builds a scratch working directory that links the game's data folders, starts the game binary in
 * it, and reaps it with a time limit. The caller keeps a GameDirectory alive while the game runs,
 * passes its path to spawnGame, then gives the returned pid to waitForGame. spawnGame puts the
 * given preload first in LD_PRELOAD and sends the game's standard output to /dev/null.
 */
#include "game_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <thread>

extern char** environ;

namespace benchgame {

GameDirectory::GameDirectory() {
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern then names the directory it
    // made.
    char pattern[] = "/tmp/kuvo-game-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    std::error_code error;
    for (const char* folder : {"levels", "models", "textures", "shader"})
        std::filesystem::create_directory_symlink(std::string(KUVO_DATA_DIR) + "/" + folder,
                                                  std::string(pattern) + "/" + folder, error);
    // path stays empty on failure, so the destructor removes nothing.
    if (!error) path = pattern;
}

GameDirectory::~GameDirectory() {
    if (!path.empty()) std::filesystem::remove_all(path);
}

int64_t monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

pid_t spawnGame(const std::string& directory, const std::string& preload, const std::vector<std::string>& extra) {
    std::vector<std::string> variables;
    std::string preloads = preload;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        // Test for the "LD_PRELOAD=" prefix; substr(11) drops those 11 characters, so "ours.so"
        // and an inherited "b.so" give "ours.so:b.so".
        if (variable.rfind("LD_PRELOAD=", 0) == 0)
            preloads += ":" + variable.substr(11);
        else
            variables.push_back(variable);
    }
    variables.push_back("LD_PRELOAD=" + preloads);
    variables.insert(variables.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    // envp points into the strings in variables, which must outlive posix_spawn.
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char binary[] = KUVO_GAME_BINARY;
    char* argv[] = {binary, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, binary, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int waitForGame(pid_t pid, int seconds) {
    int status = 0;
    // Polls 20 times a second: 3 seconds means 60 polls 50 ms apart.
    for (int i = 0; i < seconds * 20; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    // The blocking wait reaps the killed child, so its status reports SIGKILL.
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace benchgame
