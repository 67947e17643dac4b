#pragma once

#include "Kz9Ctl.h"

#include <QStringList>

#include <optional>

namespace Kz9Ctl {

// An error: one line on standard error and the exit status.
struct Failure {
    int code;
    QString message;
};

// The command line as given; every value checked that can be without the meter.
struct Options {
    QString command;
    QStringList operands;
    QString port = QStringLiteral("COM1");
    QString modem;
    QString passwordFile;
    QString historyPath; // empty: the desktop tool's default file
    QString output;      // -o: the file a report is written to
    bool noHistory = false;
    bool login = false; // a login before a command that needs none
    bool json = false;
    bool trace = false;
    bool all = false;
    bool onlyDifferent = false;
    int periodMs = 1000;
    qint64 count = -1; // no limit
};

std::optional<Failure> Parse(const QStringList& args, Options& options);

// Writes failure's message on standard error; returns its code.
int Say(const Failure& failure);
Failure Interruption();

// Standard output line by line, each handed on at once; false once the reader has gone (a pipe
// closed by head, say).
bool Print(const QString& line);

} // namespace Kz9Ctl
