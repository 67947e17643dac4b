#include "PickerAnswer.h"

#include "Form_file_select.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

void AnswerPicker(Form_file_select& picker, const QString& name) {
    if (name.isEmpty()) {
        QTest::mouseClick(picker.Command_cancel, Qt::LeftButton);
        return;
    }
    picker.Combo1->setEditText(name);
    QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
}
