#include "fifo_watchdog.h"

#include <fcntl.h>
#include <unistd.h>

FifoWatchdog::FifoWatchdog(std::vector<std::string> fifos, std::chrono::milliseconds limit)
    : fifos_(std::move(fifos)), limit_(limit), thread_([this] { watch(); }) {}

FifoWatchdog::~FifoWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FifoWatchdog::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, limit_, [this] { return stopping_; })) return;
    // Past the limit: feed every FIFO that has a reader, again and again, as
    // a loader may open several of them in turn.
    while (!stopping_) {
        for (const std::string& fifo : fifos_) {
            // Without a reader this fails at once (ENXIO) instead of waiting.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                fed_ = true;
                close(writer);
            }
        }
        wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; });
    }
}
