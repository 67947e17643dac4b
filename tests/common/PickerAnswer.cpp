/*
 * Answers the file name picker with real mouse clicks, either at once or from a 5 ms polling timer
 * that waits for the module's picker to show, answers it once and deletes itself.
 */
#include "PickerAnswer.h"

#include "Form_file_select.h"
#include "Module1.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void AnswerPicker(Form_file_select& picker, const QString& name) {
    if (name.isEmpty()) {
        QTest::mouseClick(picker.Command_cancel, Qt::LeftButton);
        return;
    }
    picker.Combo1->setEditText(name);
    QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
}

void PickWhenShown(Module1& module, const QString& name) {
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [watch, &module, name] {
        // Until the picker is visible, each tick returns without acting.
        if (!FileSelectWindow(module).isVisible())
            return;
        watch->stop();
        watch->deleteLater();
        AnswerPicker(FileSelectWindow(module), name);
    });
    watch->start(5);
}
