/*
 * Appends one read's characters to the kept text and hands all of it back once a CR appears;
 * otherwise it keeps only the newest maxPending.
 */
#include "ReceivedLine.h"

std::optional<QString> CollectReceived(QString& pendingLine, const QString& input, qsizetype maxPending) {
    pendingLine += input;
    if (pendingLine.contains(QLatin1Char('\r'))) {
        QString line;
        line.swap(pendingLine);
        return line;
    }
    if (pendingLine.size() > maxPending)
        pendingLine.remove(0, pendingLine.size() - maxPending);
    return std::nullopt;
}
