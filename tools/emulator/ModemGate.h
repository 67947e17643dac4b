#pragma once

#include <QByteArray>
#include <QList>

// A Hayes modem between the tool and the meter, as far as the tool uses one: "ATDT<number>"
// dials and, after a while, answers "CONNECT 9600" in two pieces; "ATH" hangs up. Until the call
// is connected no request reaches the meter.
class ModemGate {
public:
    struct Output {
        QByteArray bytes;
        int gapMs; // after the previous output
    };
    struct Outcome {
        bool toMeter = false;  // the line goes on to the meter
        QList<Output> outputs; // what the modem itself answers
        QByteArray event;      // for the log on stderr, empty when nothing happened
    };

    Outcome handle(const QByteArray& line);
    bool connected() const { return m_connected; }

private:
    bool m_connected = false;
};
