/*
 * Tracks a single call state: ATD connects at once and starts a dial timer, and while that timer
 * runs any line aborts the call. Once the call is up, lines pass to the meter until ATH. Without a
 * call, AT commands get OK and anything else is lost.
 */
#include "ModemGate.h"

#include <utility>

namespace {

constexpr int kDialMs = 400;
constexpr int kPieceGapMs = 50;

} // namespace

// Dialling lasts 450 ms from ATD, until the second piece of CONNECT has gone out.
bool ModemGate::dialling() const {
    return m_connected && m_dial.isValid() && m_dial.elapsed() < kDialMs + kPieceGapMs;
}

bool ModemGate::connected() const {
    return m_connected && !dialling();
}

ModemGate::Outcome ModemGate::handle(const QByteArray& line) {
    const QByteArray command = line.trimmed().toUpper();
    // This check comes first, so even ATH sent while dialling aborts the call and drops the
    // pending CONNECT.
    if (dialling()) {
        m_connected = false;
        return {false, {{"\r\nNO CARRIER\r\n", 0}}, "modem: dial aborted", true};
    }
    if (command.startsWith("ATH")) {
        const bool wasConnected = std::exchange(m_connected, false);
        return {false, {{"OK\r\n", 0}}, wasConnected ? "modem: hung up" : "modem: ATH while on hook"};
    }
    if (m_connected)
        return {true, {}, {}};
    // Matching uses the uppercased command, but the dialled number comes from the line as sent.
    if (command.startsWith("ATD")) {
        m_connected = true;
        m_dial.start();
        // The tool must join the pieces of the modem's answer itself.
        return {false,
                {{"\r\nCON", kDialMs}, {"NECT 9600\r\n", kPieceGapMs}},
                "modem: dialled " + line.trimmed().mid(command.startsWith("ATDT") ? 4 : 3) + ", connected"};
    }
    if (command.startsWith("AT"))
        return {false, {{"OK\r\n", 0}}, {}};
    return {}; // no carrier: the request is lost
}
