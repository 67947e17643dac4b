/*
 * Matches each prompt that the code under test shows against a queue of expectations and a list of
 * message prefixes that are always allowed. InputBox, MsgBox and Notice each build a Seen record
 * and pass it to take. take logs the record, then either removes and returns the fitting
 * expectation or records a failure and returns nothing. The callers then answer from the
 * expectation or fall back to the declined answer.
 */
#include "ScriptedPrompts.h"

namespace {
// For example, Kind::Message with the text Save? gives message box "Save?" in failure lines.
QString Describe(ScriptedPrompts::Kind kind, const QString& text) {
    return QStringLiteral("%1 \"%2\"")
        .arg(kind == ScriptedPrompts::Kind::Input ? QStringLiteral("input box")
                                                  : QStringLiteral("message box"),
             text);
}

// Tells whether the box's buttons include the scripted answer; Yes on an OkCancel box gives false.
bool Offers(Prompts::Buttons buttons, Prompts::Answer answer) {
    switch (buttons) {
    case Prompts::Buttons::Ok:
        return answer == Prompts::Answer::Ok;
    case Prompts::Buttons::OkCancel:
        return answer == Prompts::Answer::Ok || answer == Prompts::Answer::Cancel;
    case Prompts::Buttons::YesNo:
        return answer == Prompts::Answer::Yes || answer == Prompts::Answer::No;
    }
    return false;
}

// What a user who declines answers.
Prompts::Answer Declined(Prompts::Buttons buttons) {
    switch (buttons) {
    case Prompts::Buttons::OkCancel:
        return Prompts::Answer::Cancel;
    case Prompts::Buttons::YesNo:
        return Prompts::Answer::No;
    case Prompts::Buttons::Ok:
        break;
    }
    return Prompts::Answer::Ok;
}
} // namespace

void ScriptedPrompts::expectInput(const QString& prompt, const QString& answer,
                                  std::optional<QString> title) {
    // The fixed text is wrapped in a callback, so both overloads store the same kind of entry.
    expectInput(prompt, InputReply([answer] { return answer; }), std::move(title));
}

void ScriptedPrompts::expectInput(const QString& prompt, InputReply answer, std::optional<QString> title) {
    m_expected.append({Kind::Input, prompt, std::move(title), std::move(answer), {}});
}

void ScriptedPrompts::expectMessage(const QString& text, Answer answer) {
    expectMessage(text, MessageReply([answer] { return answer; }));
}

void ScriptedPrompts::expectMessage(const QString& text, MessageReply answer) {
    m_expected.append({Kind::Message, text, std::nullopt, {}, std::move(answer)});
}

void ScriptedPrompts::allowMessage(const QString& textStart, Answer answer) {
    m_allowed.append({textStart, answer});
}

QString ScriptedPrompts::InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                  bool masked) {
    const Seen shown{Kind::Input, prompt, title, defaultText, masked, Buttons::OkCancel};
    const std::optional<Expectation> expected = take(shown);
    // A failed match answers with empty text, as a user who cancels would.
    return expected ? expected->input() : QString();
}

Prompts::Answer ScriptedPrompts::MsgBox(const QString& text, Buttons buttons, const QString& title) {
    const Seen shown{Kind::Message, text, title, {}, false, buttons};
    const std::optional<Expectation> expected = take(shown);
    if (!expected)
        return Declined(buttons);
    const Answer answer = expected->message();
    // A scripted answer the box cannot give, such as Yes for an Ok box, is recorded as a failure
    // and answered with the declined answer.
    if (!Offers(buttons, answer)) {
        m_failures << QStringLiteral("%1 offers no such answer as the script gives")
                          .arg(Describe(Kind::Message, text));
        return Declined(buttons);
    }
    return answer;
}

void ScriptedPrompts::Notice(const QString& text) {
    Seen shown{Kind::Message, text, {}, {}, false, Buttons::Ok};
    shown.notice = true;
    // A notice returns nothing to its caller, so the only check is that the script answers it with
    // Ok.
    if (const std::optional<Expectation> expected = take(shown);
        expected && expected->message() != Answer::Ok)
        m_failures << QStringLiteral("%1 offers no such answer as the script gives")
                          .arg(Describe(Kind::Message, text));
}

std::optional<ScriptedPrompts::Expectation> ScriptedPrompts::take(const Seen& prompt) {
    // The prompt is recorded before matching, so the history also holds prompts that failed.
    m_history.append(prompt);
    const bool nextFits = !m_expected.isEmpty() && m_expected.constFirst().kind == prompt.kind &&
                          m_expected.constFirst().text == prompt.text;
    // Allowed prefixes are tried only when the head of the queue is not this very message, so an
    // expected message that carries an allowed prefix still uses up its expectation. Allowed
    // messages never change the queue.
    if (!nextFits && prompt.kind == Kind::Message) {
        for (const auto& [textStart, answer] : m_allowed) {
            if (prompt.text.startsWith(textStart))
                return Expectation{
                    Kind::Message, prompt.text, std::nullopt, {}, [given = answer] { return given; }};
        }
    }
    if (m_expected.isEmpty()) {
        m_failures << QStringLiteral("unexpected %1").arg(Describe(prompt.kind, prompt.text));
        return std::nullopt;
    }
    const Expectation& next = m_expected.constFirst();
    // A kind or text mismatch leaves the expectation in the queue, so later prompts are compared
    // against it and report still lists it.
    if (next.kind != prompt.kind || next.text != prompt.text) {
        m_failures << QStringLiteral("%1 shown while %2 was expected")
                          .arg(Describe(prompt.kind, prompt.text), Describe(next.kind, next.text));
        return std::nullopt;
    }
    // A wrong title uses up the expectation, unlike a text mismatch, so the next prompt is
    // compared with the one after it.
    if (next.title && *next.title != prompt.title) {
        m_failures << QStringLiteral("%1 titled \"%2\", expected \"%3\"")
                          .arg(Describe(prompt.kind, prompt.text), prompt.title, *next.title);
        m_expected.removeFirst();
        return std::nullopt;
    }
    // Taken off the list before it is answered: a callback may lead to the next prompt.
    return m_expected.takeFirst();
}

QStringList ScriptedPrompts::seen() const {
    QStringList texts;
    for (const Seen& prompt : m_history)
        texts << prompt.text;
    return texts;
}

QString ScriptedPrompts::report() const {
    QStringList lines = m_failures;
    for (const Expectation& expected : m_expected)
        lines << QStringLiteral("still expected: %1").arg(Describe(expected.kind, expected.text));
    return lines.join(QLatin1Char('\n'));
}
