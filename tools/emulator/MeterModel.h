#pragma once

#include "LiveSignals.h"
#include "MeterRequest.h"
#include "ParameterCatalogue.h"
#include "ZeroCheck.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

// The meter's logic without any I/O: the parameter store, the measurement, the login, the control
// actions of index 57 and the echo rules of the replies.
//
// Replies echo the letter and the index without leading zeros, a blank and the value, cut to 30
// characters. A set request stores the value in the index's kind (numbers with six decimals or one,
// codes whole, texts as received) and is answered with what was stored; read-only indexes (the live
// variables, the access level, the firmware text, the zero-check results, any locked index) keep
// their value and answer with it. An index the meter does not have is answered with the value 0 and
// stores nothing, except the indexes of calibration curves 2 and 3 and of the curves' reference
// temperatures on a meter without them: its firmware does not know them and stays silent.
class MeterModel {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    explicit MeterModel(MeterVariant variant = MeterVariant::Base, Clock clock = {});

    // The reply to one request line (without its CR), CR included; empty when the meter stays
    // silent because it cannot parse the line.
    QByteArray handleLine(const QByteArray& line);

    // False when the meter stays silent on a request for this index.
    bool answers(int index) const;

    // The two halves of handleLine, for callers that tamper with the reply: answer performs the
    // request and gives the value text, formatReply builds the reply line around a value.
    QString answer(const MeterRequest& request);
    static QByteArray formatReply(const MeterRequest& request, const QString& value,
                                  bool leadingZeros = false);

    // The current text of an index, live values brought up to date; empty when the meter lacks it.
    QString value(int index);
    // Stores a text exactly as given. A live index keeps that text from then on (it is pinned).
    void setValue(int index, const QString& text);

    // Makes an index read-only, as the firmware protects some: a set request keeps its value and is
    // answered with it.
    void lock(int index) { m_locked.insert(index); }

    // The password that grants a level. Level 1 is the meter's user password at index 42.
    void setPassword(int level, const QString& text);

    // The bench voltmeter's reading on the output it is connected to. Writing an output's counts
    // or simulated value moves the probe to that output, as the calibration procedure re-wires it.
    double outputVolts();
    void setProbe(OutputChannel channel) { m_probe = channel; }
    void setOutputStage(OutputChannel channel, const OutputStage& stage) {
        m_live.setOutputStage(channel, stage);
    }

    MeterVariant variant() const { return m_variant; }

private:
    void advance();
    void store(int index, const QString& text);
    bool isReadOnly(int index) const;
    bool isConfiguration(int index) const;
    void login(const QString& password);
    void runControlAction(int code);
    QString checksum() const;

    MeterVariant m_variant;
    Clock m_clock;
    QMap<int, QString> m_values;
    QHash<int, ValueKind> m_kinds;
    QMap<int, QString> m_backup; // the EE backup region
    QSet<int> m_pinned;
    QSet<int> m_locked;
    QMap<int, QString> m_passwords; // levels above 1
    LiveSignals m_live;
    ZeroCheck m_zeroCheck;
    OutputChannel m_probe = OutputChannel::Flow;
};
