/*
 * Runs the watchdog's loop on its own thread: every 250 ms it reads the request log's size and,
 * while watching is on, measures how long the size has stayed the same. It keeps the longest such
 * span for the report. Once the span reaches the limit, it prints the current activity, dumps
 * every thread's stack through a forked gdb and ends the process with exit code 3. The destructor
 * sets the stop flag under the mutex and wakes the loop, so join returns without waiting out a
 * look.
 */
#include "HangWatchdog.h"

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kLook{250};

// Gives -1 when the file is missing or unreadable, so a log that appears later counts as a change
// of size.
long long SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(size);
}

// Every thread's stack, from gdb attached to this process; nothing when gdb cannot be run.
void PrintBacktraces() {
    const std::string pid = std::to_string(getpid());
    // Flushed before the fork so the child does not inherit buffered output and print it a second
    // time.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Its output goes where the driver's does, so the log of the run holds it.
        dup2(STDOUT_FILENO, STDERR_FILENO);
        execlp("gdb", "gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt", nullptr);
        std::fprintf(stdout, "(no gdb to show where the threads stand)\n");
        _exit(127);
    }
    // The parent waits for gdb to finish, so the stacks come before the FAIL line; a failed fork
    // (-1) skips the wait.
    if (child > 0)
        waitpid(child, nullptr, 0);
}

} // namespace

HangWatchdog::HangWatchdog(std::string logPath, std::chrono::milliseconds limit)
    : m_path(std::move(logPath)), m_limit(limit), m_thread([this] { run(); }) {}

HangWatchdog::~HangWatchdog() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex so the wait's predicate cannot miss it between its check and its
        // sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HangWatchdog::setWatching(bool on) {
    m_watching = on;
}

void HangWatchdog::run() {
    using Clock = std::chrono::steady_clock;
    long long lastSize = SizeOf(m_path);
    auto lastGrowth = Clock::now();
    std::unique_lock lock(m_mutex);
    // wait_for returns true only once m_stop is set, so each false return is one more look.
    while (!m_wake.wait_for(lock, kLook, [this] { return m_stop; })) {
        const long long size = SizeOf(m_path);
        const auto now = Clock::now();
        // Any change of size, growth or shrink, restarts the count. So does watching being off, so
        // turning it on measures from the next look rather than from an old growth.
        if (size != lastSize || !m_watching) {
            lastSize = size;
            lastGrowth = now;
            continue;
        }
        const long long silent =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastGrowth).count();
        if (silent > m_longest)
            m_longest = silent;
        // With SoakRun's 5000 ms limit, the hang is reported at the first look at least 5000 ms
        // after the look that last saw a change.
        if (silent >= m_limit.count())
            reportHang(silent);
    }
}

void HangWatchdog::reportHang(long long silentMs) {
    std::printf("HANG: no request reached the meter for %lld ms while %s\n", silentMs, m_activity.load());
    PrintBacktraces();
    std::printf("FAIL: the tool hung (no request for %lld ms while %s)\n", silentMs, m_activity.load());
    std::fflush(stdout);
    // The UI thread is stuck: nothing of it may run, no destructor either.
    _exit(3);
}
