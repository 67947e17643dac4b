/*
 * Shows each prompt as a Qt dialog parented to whichever window is active. InputBox and MsgBox run
 * the dialog's own loop and watch it through a QPointer, because a timer may delete the parent,
 * and the dialog with it, before exec returns. Notice shows a non-modal box that deletes itself
 * when it closes.
 */
#include "QtPrompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace {
QString TitleOr(const QString& title) {
    // An empty title falls back to the application's display name, so callers can pass none in the
    // usual case.
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// A box opens over the active window and belongs to it. Timers keep running while the box is open,
// and one of them may close that window, taking the box with it: such a box answers as cancelled.
template <class Box> QPointer<Box> NewBox() {
    return new Box(QApplication::activeWindow());
}
} // namespace

QString QtPrompts::InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                            bool masked) {
    const QPointer<QInputDialog> dialog = NewBox<QInputDialog>();
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(TitleOr(title));
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultText);
    dialog->setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The box was deleted along with its owner while it was open, so the caller gets empty text,
    // as if the user had cancelled.
    if (!dialog)
        return {};
    const QString text = accepted ? dialog->textValue() : QString();
    delete dialog;
    return text;
}

Prompts::Answer QtPrompts::MsgBox(const QString& text, Buttons buttons, const QString& title) {
    const QPointer<QMessageBox> box = NewBox<QMessageBox>();
    box->setWindowTitle(TitleOr(title));
    box->setText(text);
    // This is the answer for a box that was deleted while open or that ended without one of its
    // buttons; a box with only Ok gives Ok.
    Answer declined = Answer::Ok;
    switch (buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        declined = Answer::Cancel;
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Closing the box without a choice counts as No.
        box->setEscapeButton(QMessageBox::No);
        declined = Answer::No;
        break;
    }
    const int pressed = box->exec();
    if (!box)
        return declined;
    delete box;
    switch (pressed) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // Any result other than the four buttons takes the declined answer.
        return declined;
    }
}

void QtPrompts::Notice(const QString& text) {
    QMessageBox* box = NewBox<QMessageBox>();
    box->setWindowTitle(TitleOr({}));
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    // No caller waits on this box, so closing it is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void QtPrompts::Beep() {
    QApplication::beep();
}
