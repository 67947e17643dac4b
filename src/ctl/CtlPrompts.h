#pragma once

#include "Prompts.h"

// The link's prompts on a terminal: the modem's number comes from the command line, a message goes
// to standard error, and a question is answered as its safe choice (Cancel, No) since nobody is
// there to click.
class CtlPrompts : public Prompts {
public:
    explicit CtlPrompts(QString phoneNumber = {}) : m_phoneNumber(std::move(phoneNumber)) {}
    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                     bool masked) override;
    Answer MsgBox(const QString& text, Buttons buttons, const QString& title) override;
    void Notice(const QString& text) override;
    void Beep() override {}

private:
    QString m_phoneNumber;
};

// A password typed on the terminal without echo; nothing when standard input is no terminal.
std::optional<QString> AskPasswordOnTerminal(const QString& prompt);
