#pragma once

#include "Flag16.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Module1;

// The port choice window: the first window of the program. OK stores the choice and hands over to
// the main window through okClicked; the main window's load closes this window.
class Form_com_select : public QWidget {
    Q_OBJECT
public:
    explicit Form_com_select(Module1& module, QWidget* parent = nullptr);

    // Restores the remembered port and shows the window.
    void Load();

    QComboBox* Combo_com_select;
    QCheckBox* Check_use_modem;
    QLineEdit* Text_info;
    QPushButton* Command_ok;
    QPushButton* Command_Cancel;
    QLabel* Label1;
    QLabel* Label_device;

    Flag16 CmdCancel = kFalse;

signals:
    // The choice is stored; the main window is to be loaded now.
    void okClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOk();
    void showDevice(int position);

    Module1& m_module;
};
