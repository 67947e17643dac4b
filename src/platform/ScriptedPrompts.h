#pragma once

#include "Prompts.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Prompts for tests and scripted runs: each prompt must be the next expected one, with the exact
// text, and gets the answer given for it. A prompt that was not expected is recorded as a failure and
// answered as a user would who declines (empty text, Cancel or No). An answer may be a callback,
// which runs while the prompt is "open", so a test can act at that moment.
class ScriptedPrompts : public Prompts {
public:
    using InputReply = std::function<QString()>;
    using MessageReply = std::function<Answer()>;

    enum class Kind { Input, Message };

    // One prompt as the code under test showed it.
    struct Seen {
        Kind kind = Kind::Input;
        QString text;
        QString title;
        QString defaultText;
        bool masked = false;
        Buttons buttons = Buttons::Ok;
        bool notice = false; // shown without holding the caller
    };

    // A title of std::nullopt accepts any title.
    void expectInput(const QString& prompt, const QString& answer,
                     std::optional<QString> title = std::nullopt);
    void expectInput(const QString& prompt, InputReply answer, std::optional<QString> title = std::nullopt);
    void expectMessage(const QString& text, Answer answer = Answer::Ok);
    void expectMessage(const QString& text, MessageReply answer);
    // A message that may come at any moment and as often as it likes, as those a fault on the line
    // raises during a long run: answered whenever a message starting with textStart is shown while
    // the next expectation is not that very message.
    void allowMessage(const QString& textStart, Answer answer);

    QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {},
                     bool masked = false) override;
    Answer MsgBox(const QString& text, Buttons buttons = Buttons::Ok, const QString& title = {}) override;
    // Expected as a message (expectMessage) and answered with OK.
    void Notice(const QString& text) override;
    void Beep() override { ++m_beeps; }

    // Every expectation answered and nothing unexpected seen.
    bool done() const { return m_expected.isEmpty() && m_failures.isEmpty(); }
    int pending() const { return int(m_expected.size()); }
    QStringList failures() const { return m_failures; }
    // The texts of all prompts shown, in order.
    QStringList seen() const;
    const QList<Seen>& history() const { return m_history; }
    int beeps() const { return m_beeps; }
    // Failures and expectations still waiting, for a test's failure message.
    QString report() const;

private:
    struct Expectation {
        Kind kind = Kind::Input;
        QString text;
        std::optional<QString> title;
        InputReply input;
        MessageReply message;
    };

    // Takes the next expectation when it fits the prompt; records a failure otherwise.
    std::optional<Expectation> take(const Seen& prompt);

    QList<Expectation> m_expected;
    QList<std::pair<QString, Answer>> m_allowed;
    QList<Seen> m_history;
    QStringList m_failures;
    int m_beeps = 0;
};
