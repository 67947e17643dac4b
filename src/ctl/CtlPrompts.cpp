/*
 * Answers the link's prompts with nobody at the keyboard. The phone number comes from the command
 * line, messages go to standard error with CR LF turned into blanks, and each question gets its
 * refusing choice. AskPasswordOnTerminal reads one line with echo off.
 */
#include "CtlPrompts.h"

#include "HiddenInput.h"

#include <cstdio>
#include <optional>

QString CtlPrompts::InputBox(const QString&, const QString&, const QString& defaultText, bool) {
    // Without a number from the command line, the prompt's own default stands.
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
    char line[256] = {};
    bool got = false;
    {
        const HiddenInput hidden;
        if (!hidden.active())
            return std::nullopt;
        std::fprintf(stderr, "%s", qPrintable(prompt));
        std::fflush(stderr);
        got = std::fgets(line, sizeof line, stdin) != nullptr;
    }
    std::fprintf(stderr, "\n");
    QString password = got ? QString::fromLocal8Bit(line).trimmed() : QString();
    // The buffer is wiped so the typed password does not stay in it; fgets keeps at most 255
    // characters of the line.
    std::fill(std::begin(line), std::end(line), '\0');
    return password;
}
