#pragma once

#include <QString>

// The input box, message box and beep every window asks the user through. The application uses
// QtPrompts; tests use ScriptedPrompts, which expects each prompt's exact text in order.
class Prompts {
public:
    enum class Buttons { Ok, OkCancel, YesNo };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;
    // Cancel gives the empty text. A masked box shows the typed characters as bullets.
    virtual QString InputBox(const QString& prompt, const QString& title = {},
                             const QString& defaultText = {}, bool masked = false) = 0;
    virtual Answer MsgBox(const QString& text, Buttons buttons = Buttons::Ok, const QString& title = {}) = 0;
    // A message with an OK button that does not hold the caller: what runs (a data acquisition)
    // goes on while the box is open.
    virtual void Notice(const QString& text) = 0;
    virtual void Beep() = 0;
};
