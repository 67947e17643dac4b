#pragma once

#include "Prompts.h"

// The application's prompts: QInputDialog and QMessageBox over the active window, titled with the
// application's display name unless the caller gives a title.
class QtPrompts : public Prompts {
public:
    QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {},
                     bool masked = false) override;
    Answer MsgBox(const QString& text, Buttons buttons = Buttons::Ok, const QString& title = {}) override;
    void Notice(const QString& text) override;
    void Beep() override;
};
