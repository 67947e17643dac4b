/*
 * Builds the port choice window from a table of named controls, then reads them back by name. Load
 * restores the stored port from the settings, selects it in the list and shows the window. Each
 * change of selection writes the module's description of that port into Label_device. OK writes
 * the port index to the module and the settings, copies the modem box into the module, and emits
 * okClicked. Cancel only raises CmdCancel, which Load clears after showing the window.
 */
#include "Form_com_select.h"

#include "ComPortMap.h"
#include "FormBuilder.h"
#include "Module1.h"
#include "NumberText.h"
#include "SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kSection = QStringLiteral("Comm Setting");
const QString kPortKey = QStringLiteral("Port");
// The list holds "NONE" at index 0 and COMn at index n, so a list index is the port number itself.
constexpr int kPortCount = 16; // "NONE", COM1..COM15
} // namespace

Form_com_select::Form_com_select(Module1& module, QWidget* parent) : QWidget(parent), m_module(module) {
    setObjectName(QStringLiteral("Form_com_select"));
    setWindowTitle(QStringLiteral("Com Select"));
    setAttribute(Qt::WA_DeleteOnClose);

    using K = ControlKind;
    FormBuilder builder(this);
    builder.add({
        {"Label1", K::Label, "Select COM Port:", 240, 240, 1695, 255},
        {"Combo_com_select", K::ComboList, {}, 240, 540, 1695, 315},
        {"Check_use_modem", K::CheckBox, "Use Modem", 2280, 540, 1575, 315},
        {"Label_device", K::Label, {}, 240, 930, 4035, 255},
        {"Text_info", K::BorderlessTextBox, {}, 240, 1260, 4035, 315},
        {"Command_ok", K::Button, "OK", 600, 1740, 1215, 375},
        {"Command_Cancel", K::Button, "Cancel", 2520, 1740, 1215, 375},
    });
    builder.setDesignSize(4515, 2730);
    // Each name must match one in the table above.
    Label1 = builder.control<QLabel>("Label1");
    Combo_com_select = builder.control<QComboBox>("Combo_com_select");
    Check_use_modem = builder.control<QCheckBox>("Check_use_modem");
    Label_device = builder.control<QLabel>("Label_device");
    Text_info = builder.control<QLineEdit>("Text_info");
    Command_ok = builder.control<QPushButton>("Command_ok");
    Command_Cancel = builder.control<QPushButton>("Command_Cancel");
    Combo_com_select->addItem(QStringLiteral("NONE"));
    for (int n = 1; n < kPortCount; ++n)
        Combo_com_select->addItem(QStringLiteral("COM%1").arg(n));
    // All 16 entries show at once, without scrolling.
    Combo_com_select->setMaxVisibleItems(kPortCount);
    Text_info->setReadOnly(true);
    // Enter is OK, as in a dialog; a button with the focus takes Enter itself.
    Command_ok->setDefault(true);
    // With autoDefault, Cancel takes Enter while it has the focus; everywhere else OK stays the
    // default.
    Command_Cancel->setAutoDefault(true);

    // Load also calls showDevice itself. A stored port of 0 matches the list's starting index, so
    // no change signal fires and the label would stay empty.
    connect(Combo_com_select, &QComboBox::currentIndexChanged, this, &Form_com_select::showDevice);
    connect(Command_ok, &QPushButton::clicked, this, &Form_com_select::onOk);
    // The window stays open; only the flag records the cancel.
    connect(Command_Cancel, &QPushButton::clicked, this, [this] { CmdCancel = kTrue; });
}

void Form_com_select::Load() {
    // When no value is stored, the default "1" selects COM1.
    const QString stored = m_module.settings().GetSetting(kSection, kPortKey, QStringLiteral("1"));
    int position = int(WholeNumber(LeadingNumber(stored)));
    // A remembered value outside the list falls back to COM1.
    if (position < 0 || position >= kPortCount)
        position = 1;
    // The module holds the remembered port while the window is open, even if OK is never pressed.
    m_module.ComPort = position;
    Combo_com_select->setCurrentIndex(position);
    showDevice(position);
    show();
    // Cleared after show, so a cancel left over from an earlier showing does not count.
    CmdCancel = kFalse;
}

void Form_com_select::keyPressEvent(QKeyEvent* event) {
    // What the focused control left (the port list, the modem box) reaches the window here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() runs the same handler as a mouse press on OK.
        Command_ok->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form_com_select::showDevice(int position) {
    Label_device->setText(m_module.ports().describe(position));
}

void Form_com_select::onOk() {
    int position = Combo_com_select->currentIndex();
    // With no selection, currentIndex is -1; it is stored as 0, "NONE".
    if (position < 0)
        position = 0;
    m_module.ComPort = position;
    // Stored as the plain index, which Load reads back.
    m_module.settings().SaveSetting(kSection, kPortKey, QString::number(position));
    m_module.UseModem = ToFlag(Check_use_modem->isChecked());
    emit okClicked();
}
