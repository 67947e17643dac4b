/*
 * Replays a conversation on the serial device with bare system calls, as a floor for what any
 * program must spend. Replay opens the device non-blocking in raw mode at 9600 baud. For each
 * exchange it sleeps until the exchange's offset or the end of the previous pause, whichever is
 * later. It then writes the request with a CR and reads until a CR comes or 200 ms pass, counting
 * wakes and replies. Wall time comes from the monotonic clock and CPU time from the thread's own
 * clock.
 */
#include "LineFloor.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr qint64 kNsPerMs = 1'000'000;
constexpr qint64 kReplyTimeoutNs = 200 * kNsPerMs;
constexpr qint64 kPauseNs = 10 * kNsPerMs;

qint64 ClockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void SleepUntil(qint64 atNs) {
    const timespec at{time_t(atNs / 1'000'000'000), long(atNs % 1'000'000'000)};
    // The target is absolute, so a sleep cut short by a signal simply repeats with the same
    // deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// Reads until a CR or the time-out; true when the CR came.
bool ReadReply(int fd, qint64 deadlineNs, int& wakes) {
    char buffer[256];
    for (;;) {
        const qint64 leftNs = deadlineNs - ClockNs(CLOCK_MONOTONIC);
        if (leftNs <= 0)
            return false;
        pollfd port{fd, POLLIN, 0};
        // The remaining time is rounded up to whole milliseconds, so 0.3 ms left polls for 1 ms
        // rather than 0; a poll that ends with nothing loops back to the deadline check.
        if (poll(&port, 1, int((leftNs + kNsPerMs - 1) / kNsPerMs)) <= 0)
            continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        ++wakes;
        // Only the bytes of this read are searched, and whatever follows the CR is discarded.
        if (std::memchr(buffer, '\r', size_t(got)))
            return true;
    }
}
} // namespace

std::optional<LineFloor::Result> LineFloor::Replay(const QString& devicePath,
                                                   const QList<Exchange>& exchanges, QString& error) {
    const int fd = open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = QStringLiteral("cannot open %1: %2")
                    .arg(devicePath, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    termios mode{};
    tcgetattr(fd, &mode);
    cfmakeraw(&mode);
    cfsetspeed(&mode, B9600);
    mode.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &mode);

    Result result;
    const qint64 startNs = ClockNs(CLOCK_MONOTONIC);
    const qint64 cpuStartNs = ClockNs(CLOCK_THREAD_CPUTIME_ID);
    qint64 freeNs = startNs; // the end of the last reply's pause
    for (const Exchange& exchange : exchanges) {
        // With an offset of 50 ms and the previous pause ending at 70 ms, the request goes out at
        // 70 ms.
        SleepUntil(std::max(startNs + exchange.offsetNs, freeNs));
        const QByteArray line = exchange.request + '\r';
        if (write(fd, line.constData(), size_t(line.size())) != line.size()) {
            error = QStringLiteral("cannot write to %1").arg(devicePath);
            close(fd);
            return std::nullopt;
        }
        ++result.exchanges;
        if (ReadReply(fd, ClockNs(CLOCK_MONOTONIC) + kReplyTimeoutNs, result.wakes))
            ++result.replies;
        // The pause starts from the reply's CR, or from the time-out when no reply came.
        freeNs = ClockNs(CLOCK_MONOTONIC) + kPauseNs;
    }
    result.cpuMs = (ClockNs(CLOCK_THREAD_CPUTIME_ID) - cpuStartNs) / 1e6;
    result.wallMs = (ClockNs(CLOCK_MONOTONIC) - startNs) / 1e6;
    close(fd);
    return result;
}
