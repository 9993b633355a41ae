#pragma once
// Keeps a test of a loader that opens a FIFO from hanging the suite. A plain
// open of a FIFO for reading waits for a writer; the watchdog, if the code
// under test has not finished within its limit, becomes that writer: it opens
// each FIFO for writing (which succeeds only while someone is waiting to read
// it) and closes it again, so the blocked reader wakes up and sees the end of
// the file. The test then goes on and fails on fed(), on the line it expected
// and on whatever the loader made of an empty file, instead of never ending.
//
//   FifoWatchdog watchdog({"shader/phong_basic.vert"});
//   ... call the loader ...
//   EXPECT_FALSE(watchdog.fed()) << "the loader waited on the FIFO";
//
// Code that opens a FIFO without waiting holds it open for a moment at most,
// so the watchdog never finds a reader and fed() stays false, however slowly
// the rest of the test runs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<std::string> fifos,
                          std::chrono::milliseconds limit = std::chrono::seconds(2));
    ~FifoWatchdog();   // stops watching
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Whether it had to feed a FIFO: someone was waiting in an open of one.
    bool fed() const { return fed_; }

private:
    void watch();

    std::vector<std::string> fifos_;
    std::chrono::milliseconds limit_;
    std::atomic<bool> fed_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
