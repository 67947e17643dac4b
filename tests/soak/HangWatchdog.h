#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Watches, from a thread of its own, that the meter keeps getting requests: the size of the
// emulator's request log must grow at least once every limit while watching is on. When it stops
// growing the tool hangs: the watchdog prints where every thread of this process stands (through
// gdb when it is there) and ends the process at once, with a FAIL line and exit code 3.
class HangWatchdog {
public:
    HangWatchdog(std::string logPath, std::chrono::milliseconds limit);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Watching starts with the scan and stops for the program's own end.
    void setWatching(bool on);
    // What the run is doing, for the report of a hang; the text must live as long as the run.
    void setActivity(const char* name) { m_activity = name; }
    // The longest time without a new request seen so far while watching, in milliseconds.
    long long longestSilenceMs() const { return m_longest; }

private:
    void run();
    [[noreturn]] void reportHang(long long silentMs);

    std::string m_path;
    std::chrono::milliseconds m_limit;
    std::atomic<bool> m_watching{false};
    std::atomic<const char*> m_activity{"start"};
    std::atomic<long long> m_longest{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
