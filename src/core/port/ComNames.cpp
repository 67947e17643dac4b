/*
 * Reads and writes Windows COM port names as plain text rules. Number parses a name, DevicePath
 * builds the device form, and Ordered uses Number to collect, dedupe and sort names.
 */
#include "ComNames.h"

#include <QRegularExpression>

#include <algorithm>

namespace ComNames {

int Number(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM([1-9][0-9]{0,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name.trimmed());
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return number <= kLastNumber ? number : 0;
}

QString DevicePath(int number) {
    if (number < 1 || number > kLastNumber)
        return {};
    return QStringLiteral("\\\\.\\COM%1").arg(number);
}

QStringList Ordered(const QStringList& names) {
    QList<int> numbers;
    for (const QString& name : names)
        if (const int number = Number(name); number != 0 && !numbers.contains(number))
            numbers << number;
    // Sorting numbers rather than text puts COM2 before COM10.
    std::sort(numbers.begin(), numbers.end());
    QStringList ordered;
    for (const int number : numbers)
        ordered << QStringLiteral("COM%1").arg(number);
    return ordered;
}

} // namespace ComNames
