#include "CtlPrompts.h"

#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

QString CtlPrompts::InputBox(const QString&, const QString&, const QString& defaultText, bool) {
    return m_phoneNumber.isEmpty() ? defaultText : m_phoneNumber;
}

Prompts::Answer CtlPrompts::MsgBox(const QString& text, Buttons buttons, const QString&) {
    std::fprintf(stderr, "kz9ctl: %s\n",
                 qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    }
    return Answer::Cancel;
}

void CtlPrompts::Notice(const QString& text) {
    MsgBox(text, Buttons::Ok, {});
}

std::optional<QString> AskPasswordOnTerminal(const QString& prompt) {
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    termios before{};
    if (::tcgetattr(STDIN_FILENO, &before) != 0)
        return std::nullopt;
    termios quiet = before;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    std::fprintf(stderr, "%s", qPrintable(prompt));
    std::fflush(stderr);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, stdin) != nullptr;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    std::fprintf(stderr, "\n");
    QString password = got ? QString::fromLocal8Bit(line).trimmed() : QString();
    std::fill(std::begin(line), std::end(line), '\0');
    return password;
}
