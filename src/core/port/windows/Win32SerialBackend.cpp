#include "Win32SerialBackend.h"

#include "ComNames.h"

#include <windows.h>

#include <algorithm>

namespace {
QString SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("system error %1").arg(code);
    if (text)
        LocalFree(text);
    return message;
}

BYTE Parity(char parity) {
    switch (parity) {
    case 'e':
        return EVENPARITY;
    case 'o':
        return ODDPARITY;
    case 'm':
        return MARKPARITY;
    case 's':
        return SPACEPARITY;
    default:
        return NOPARITY;
    }
}

// Every COM port opens as \\.\COMn; any other text is taken as the path it is.
QString DeviceFile(const QString& device) {
    const int number = ComNames::Number(device);
    return number ? ComNames::DevicePath(number) : device;
}
} // namespace

std::unique_ptr<SerialBackend> MakeSerialBackend() {
    return std::make_unique<Win32SerialBackend>();
}

Win32SerialBackend::~Win32SerialBackend() {
    close();
}

SerialBackend::OpenResult Win32SerialBackend::open(const QString& device, const Line& line) {
    close();
    const std::wstring path = DeviceFile(device).toStdWString();
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        setErrorString(SystemMessage(error));
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenResult::NoDevice
                                                                              : OpenResult::Failed;
    }
    // Without its time-outs a read would never return and closing would wait for ever; a file that
    // has no comm state is no serial port.
    DCB state{};
    state.DCBlength = sizeof state;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = kReadTimeoutMs;
    // A write held back by flow control gives up instead of holding the windows.
    timeouts.WriteTotalTimeoutMultiplier = 10;
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!GetCommState(handle, &state) || !SetCommTimeouts(handle, &timeouts)) {
        setErrorString(SystemMessage(GetLastError()));
        CloseHandle(handle);
        return OpenResult::Failed;
    }
    m_handle = handle;
    setErrorString({});
    SetupComm(handle, 4096, 4096);
    applyLine(line);
    // Bytes left from before the open.
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    m_stop = false;
    m_arrivalPending = false;
    m_reader = std::thread(&Win32SerialBackend::readLoop, this, handle, ++m_session);
    return OpenResult::Opened;
}

void Win32SerialBackend::close() {
    if (!m_handle)
        return;
    // The worker sees the flag within one read time-out.
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    CloseHandle(m_handle);
    m_handle = nullptr;
    const std::lock_guard lock(m_mutex);
    m_received.clear();
}

void Win32SerialBackend::setLine(const Line& line) {
    if (m_handle)
        applyLine(line);
}

bool Win32SerialBackend::applyLine(const Line& line) {
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(m_handle, &state)) {
        setErrorString(SystemMessage(GetLastError()));
        return false;
    }
    state.BaudRate = DWORD(line.baudRate);
    state.ByteSize = BYTE(line.dataBits);
    state.Parity = Parity(line.parity);
    state.StopBits = line.twoStopBits ? TWOSTOPBITS : ONESTOPBIT;
    state.fBinary = TRUE;
    state.fParity = line.parity != 'n';
    state.fOutxCtsFlow = line.hardwareFlow;
    state.fOutxDsrFlow = FALSE;
    state.fDsrSensitivity = FALSE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fNull = FALSE;
    state.fAbortOnError = FALSE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    // Under hardware flow control the driver owns RTS.
    state.fRtsControl =
        line.hardwareFlow ? RTS_CONTROL_HANDSHAKE : (line.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
    // A setting the device refuses (modem lines on a pseudo-terminal) is noted; the link works
    // without it.
    if (!SetCommState(m_handle, &state)) {
        setErrorString(SystemMessage(GetLastError()));
        return false;
    }
    return true;
}

qint64 Win32SerialBackend::bytesAvailable() const {
    const std::lock_guard lock(m_mutex);
    return m_received.size();
}

QByteArray Win32SerialBackend::read(qint64 maxBytes) {
    const std::lock_guard lock(m_mutex);
    const qsizetype count =
        maxBytes > 0 ? std::min<qsizetype>(maxBytes, m_received.size()) : m_received.size();
    const QByteArray taken = m_received.left(count);
    m_received.remove(0, count);
    return taken;
}

bool Win32SerialBackend::write(const QByteArray& bytes) {
    if (!m_handle)
        return false;
    DWORD written = 0;
    if (!WriteFile(m_handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr)) {
        const DWORD error = GetLastError();
        setErrorString(SystemMessage(error));
        // A write that timed out under flow control failed; any other failure means the device went.
        emit failed(errorString(), error != ERROR_TIMEOUT && error != ERROR_SEM_TIMEOUT);
        return false;
    }
    return written == DWORD(bytes.size());
}

void Win32SerialBackend::clearInput() {
    if (!m_handle)
        return;
    const std::lock_guard lock(m_mutex);
    m_received.clear();
    // What the driver holds too: a late reply to a first attempt must not pass for the second's.
    PurgeComm(m_handle, PURGE_RXCLEAR);
}

bool Win32SerialBackend::deviceExists(const QString& device) const {
    const int number = ComNames::Number(device);
    if (!number)
        return true; // another kind of path: the open says whether it is there
    wchar_t target[1024];
    const std::wstring name = L"COM" + std::to_wstring(number);
    return QueryDosDeviceW(name.c_str(), target, DWORD(std::size(target))) != 0;
}

void Win32SerialBackend::readLoop(void* handle, int session) {
    char buffer[1024];
    while (!m_stop) {
        // One byte, or nothing after the read time-out.
        DWORD got = 0;
        bool ok = ReadFile(handle, buffer, 1, &got, nullptr);
        if (ok && got > 0) {
            // Whatever came with it is taken in the same turn.
            DWORD errors = 0;
            COMSTAT status{};
            if (ClearCommError(handle, &errors, &status) && status.cbInQue > 0) {
                DWORD more = 0;
                ok = ReadFile(handle, buffer + 1, std::min<DWORD>(status.cbInQue, sizeof buffer - 1), &more,
                              nullptr);
                got += more;
            }
            {
                const std::lock_guard lock(m_mutex);
                m_received.append(buffer, qsizetype(got));
            }
            if (!m_arrivalPending.exchange(true))
                QMetaObject::invokeMethod(this, &Win32SerialBackend::onArrival, Qt::QueuedConnection);
        }
        if (!ok) {
            if (!m_stop) {
                const QString reason = SystemMessage(GetLastError());
                QMetaObject::invokeMethod(
                    this, [this, reason, session] { onReadFailed(reason, session); }, Qt::QueuedConnection);
            }
            return;
        }
    }
}

void Win32SerialBackend::onArrival() {
    m_arrivalPending = false;
    emit readyRead();
}

void Win32SerialBackend::onReadFailed(const QString& reason, int session) {
    // Only the worker of the port open now speaks for it.
    if (!m_handle || session != m_session)
        return;
    setErrorString(reason);
    // The device went away (a pulled USB adapter): the control closes the port.
    emit failed(reason, true);
}
