#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

// A Hayes modem between the tool and the meter, as far as the tool uses one: "ATDT<number>"
// dials and, after a while, answers "CONNECT 9600" in two pieces; any line sent while it dials
// aborts the call ("NO CARRIER"); "ATH" hangs up. Until the call is connected no request reaches
// the meter.
class ModemGate {
public:
    struct Output {
        QByteArray bytes;
        int gapMs; // after the previous output
    };
    struct Outcome {
        bool toMeter = false;     // the line goes on to the meter
        QList<Output> outputs;    // what the modem itself answers
        QByteArray event;         // for the log on stderr, empty when nothing happened
        bool dropPending = false; // what the modem was about to answer is not sent
    };

    Outcome handle(const QByteArray& line);
    bool connected() const;

private:
    bool dialling() const;

    bool m_connected = false; // from the dial on; the call is up once dialling is over
    QElapsedTimer m_dial;
};
