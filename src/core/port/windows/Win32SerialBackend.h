#pragma once

#include "SerialBackend.h"

#include <atomic>
#include <mutex>
#include <thread>

// The serial device through the Win32 communications functions on \\.\COMn. A worker thread reads
// with short time-outs (blocking reads: overlapped waits for comm events fail on some drivers and
// under Wine) into a buffer that the interface thread takes from; each arrival is announced on the
// interface thread by readyRead(). Writes and everything else run on the interface thread.
class Win32SerialBackend : public SerialBackend {
    Q_OBJECT
public:
    // How long one read waits for a first byte: it bounds how long closing waits for the worker, and
    // how long a write waits for the read in progress on the same handle.
    static constexpr unsigned kReadTimeoutMs = 10;

    Win32SerialBackend() = default;
    ~Win32SerialBackend() override;

    OpenResult open(const QString& device, const Line& line) override;
    void close() override;
    bool isOpen() const override { return m_handle != nullptr; }
    void setLine(const Line& line) override;
    qint64 bytesAvailable() const override;
    QByteArray read(qint64 maxBytes) override;
    bool write(const QByteArray& bytes) override;
    void clearInput() override;
    bool deviceExists(const QString& device) const override;

private:
    bool applyLine(const Line& line);
    void readLoop(void* handle, int session);
    void onArrival();
    void onReadFailed(const QString& reason, int session);

    void* m_handle = nullptr; // HANDLE of the open device
    int m_session = 0;        // counts the opens
    std::thread m_reader;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_arrivalPending{false};
    mutable std::mutex m_mutex;
    QByteArray m_received; // guarded by m_mutex
};
