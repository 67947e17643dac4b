#include "ConfigTransfer.h"

#include "Module1.h"
#include "NumberText.h"

namespace {
const QString kNoResponse = QStringLiteral("No response");

// The value part of a line as the table shows it.
QString ShownValue(const QString& line) {
    return ValueAfterSecondBlank(ShownConfigLine(line));
}

// Whether the link sends the request at all: one that would carry a control character (a second
// command) or is too long never leaves.
bool Sendable(const QString& request) {
    return Module1::CheckRequest(request) && !Module1::HasEmbeddedControl(request);
}
} // namespace

bool ReadConfigIndexes(Module1& module, const QList<int>& indexes,
                       const std::function<bool(int index, bool answered, const QString& reply)>& each) {
    for (const int index : indexes) {
        QString reply;
        const bool answered = module.Transact(QStringLiteral("R %1\r").arg(index), reply);
        if (!each(index, answered, reply))
            return false;
    }
    return true;
}

CompareRow CompareRow::Of(const ConfigLine& line, const QString& name, bool answered, const QString& reply) {
    CompareRow row;
    row.line = line;
    row.index = line.index;
    row.name = name;
    row.fileValue = ShownValue(line.text);
    row.answered = answered;
    row.meterValue = answered ? ShownValue(reply) : kNoResponse;
    row.differs = !answered || !SameConfigValue(line.value, ValueAfterSecondBlank(reply));
    return row;
}

std::optional<LineWritten> WriteConfigLine(Module1& module, const ConfigLine& line,
                                           const std::function<bool()>& stillWanted) {
    const QString set = QLatin1Char('S') + line.text.mid(1) + QLatin1Char('\r');
    LineWritten written;
    for (int attempt = 0; attempt < kRecallAttempts && !written.accepted; ++attempt) {
        module.TransactSettled(set, written.reply);
        if (!stillWanted())
            return std::nullopt;
        module.WaitMs(kRecallSettleMs);
        if (!stillWanted())
            return std::nullopt;
        written.answered = module.Transact(line.readRequest + QLatin1Char('\r'), written.reply);
        if (!stillWanted())
            return std::nullopt;
        // Numbers compared by value: the meter writes its own number of decimals. The reply's value
        // starts after its own second blank, however the meter echoes the index.
        written.accepted = Sendable(set) && written.answered &&
                           LeadingNumber(line.value) == LeadingNumber(ValueAfterSecondBlank(written.reply));
    }
    return written;
}
