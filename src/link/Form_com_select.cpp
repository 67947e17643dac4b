/*
 * A fixed-size window for choosing the serial port, with the list entries NONE and COM1 to COM15,
 * a modem box, and a line naming the device behind the chosen entry. A list position is its COM
 * number, and 0 means no port. Load restores the remembered position, shows the window centred and
 * clears CmdCancel. OK stores the position and the modem flag in the module and the settings, then
 * emits okClicked. Cancel only sets CmdCancel.
 */
#include "Form_com_select.h"

#include "ComPortMap.h"
#include "Module1.h"
#include "NumberText.h"
#include "SettingsStore.h"
#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
const QString kSection = QStringLiteral("Comm Setting");
const QString kPortKey = QStringLiteral("Port");
// Also the number of visible rows, so the whole list opens without scrolling.
constexpr int kPortCount = 16; // "NONE", COM1..COM15
} // namespace

Form_com_select::Form_com_select(Module1& module, QWidget* parent) : QWidget(parent), m_module(module) {
    setObjectName(QStringLiteral("Form_com_select"));
    setWindowTitle(QStringLiteral("Com Select"));
    setAttribute(Qt::WA_DeleteOnClose);

    // Parents, names and places a widget, with its position and size given in twips and converted
    // by TwipsRect.
    auto place = [this](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setParent(this);
        w->setObjectName(QLatin1String(name));
        w->setGeometry(TwipsRect(left, top, width, height));
    };
    Label1 = new QLabel(QStringLiteral("Select COM Port:"));
    place(Label1, "Label1", 240, 240, 1695, 255);
    Combo_com_select = new QComboBox;
    place(Combo_com_select, "Combo_com_select", 240, 540, 1695, 315);
    Combo_com_select->addItem(QStringLiteral("NONE"));
    for (int n = 1; n < kPortCount; ++n)
        Combo_com_select->addItem(QStringLiteral("COM%1").arg(n));
    Combo_com_select->setMaxVisibleItems(kPortCount);
    Check_use_modem = new QCheckBox(QStringLiteral("Use Modem"));
    place(Check_use_modem, "Check_use_modem", 2280, 540, 1575, 315);
    Label_device = new QLabel;
    place(Label_device, "Label_device", 240, 930, 4035, 255);
    Text_info = new QLineEdit;
    place(Text_info, "Text_info", 240, 1260, 4035, 315);
    Text_info->setFrame(false);
    Text_info->setReadOnly(true);
    Text_info->setStyleSheet(QStringLiteral("background: transparent"));
    Command_ok = new QPushButton(QStringLiteral("OK"));
    place(Command_ok, "Command_ok", 600, 1740, 1215, 375);
    Command_Cancel = new QPushButton(QStringLiteral("Cancel"));
    place(Command_Cancel, "Command_Cancel", 2520, 1740, 1215, 375);

    setFixedSize(Twips(4515 - 120), Twips(2730 - 510));

    // Load also calls showDevice itself: setCurrentIndex emits no signal when the position equals
    // the current one, as when a stored 0 meets the new list's NONE.
    connect(Combo_com_select, &QComboBox::currentIndexChanged, this, &Form_com_select::showDevice);
    connect(Command_ok, &QPushButton::clicked, this, &Form_com_select::onOk);
    // Cancel neither closes the window nor changes ComPort or the settings.
    connect(Command_Cancel, &QPushButton::clicked, this, [this] { CmdCancel = kTrue; });
}

void Form_com_select::Load() {
    const QString stored = m_module.settings().GetSetting(kSection, kPortKey, QStringLiteral("1"));
    // A stored "3" selects COM3. Text that gives a position outside 0 to 15 is replaced by 1
    // below.
    int position = int(WholeNumber(LeadingNumber(stored)));
    // A remembered value outside the list falls back to COM1.
    if (position < 0 || position >= kPortCount)
        position = 1;
    // ComPort takes the remembered port as soon as the window loads, before OK is pressed.
    m_module.ComPort = position;
    Combo_com_select->setCurrentIndex(position);
    showDevice(position);

    // Centres the window on the primary screen's usable area. Without a primary screen the window
    // keeps its position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Cleared after show, so a Cancel from an earlier showing does not count for this one.
    CmdCancel = kFalse;
}

void Form_com_select::showDevice(int position) {
    // Position 0 is NONE. A negative position is what currentIndexChanged passes when the list has
    // no selection.
    if (position <= 0) {
        Label_device->setText(tr("No port: the tool runs without a meter."));
        return;
    }
    // An empty path means the port map has no device for this COM number.
    const QString path = m_module.ports().devicePath(position);
    Label_device->setText(path.isEmpty() ? tr("COM%1 stands for no device on this computer.").arg(position)
                                         : tr("COM%1 is %2").arg(position).arg(path));
}

void Form_com_select::onOk() {
    int position = Combo_com_select->currentIndex();
    // currentIndex is -1 when nothing is selected; that is stored as 0, i.e. NONE.
    if (position < 0)
        position = 0;
    m_module.ComPort = position;
    // Saved as a plain number, which Load reads back through LeadingNumber.
    m_module.settings().SaveSetting(kSection, kPortKey, QString::number(position));
    m_module.UseModem = ToFlag(Check_use_modem->isChecked());
    emit okClicked();
}
