#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

// A fuzz target's verdict: a broken expectation is a crash, so libFuzzer keeps the input that made it.
[[noreturn]] inline void FuzzFailed(const char* expectation, const char* file, int line,
                                    const QString& detail) {
    std::fprintf(stderr, "%s:%d: expected %s\n%s\n", file, line, expectation, qPrintable(detail));
    std::abort();
}

// detail (a QString) is only built when the expectation fails.
#define FUZZ_EXPECT(expectation, detail)                                                                     \
    do {                                                                                                     \
        if (!(expectation))                                                                                  \
            FuzzFailed(#expectation, __FILE__, __LINE__, (detail));                                          \
    } while (false)

// A text with its control and non-ASCII characters made visible, for failure reports.
inline QString Shown(const QString& text) {
    QString shown;
    for (const QChar c : text)
        shown += c.unicode() >= 0x20 && c.unicode() < 0x7f
                     ? QString(c)
                     : QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}
