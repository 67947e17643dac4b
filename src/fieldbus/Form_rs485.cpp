#include "Form_rs485.h"

#include "FormBuilder.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "SetAndReadBack.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <array>

// One list of the window: the meter index of its code and its entries, position 0 first.
struct BusList {
    const char* name;
    int index;
    const char* initialText;
    QStringList entries;
};

namespace {
using K = ControlKind;

constexpr int kWidthTwips = 3480;
constexpr int kHeightTwips = 4800;
constexpr int kLeft = 240;
constexpr int kWidth = 2880;
constexpr int kRowStep = 480;
constexpr int kListHeight = 315;
constexpr int kAddressIndex = 39;
// A short pause before the first exchange, so that the window is drawn before the load waits.
constexpr int kLoadYieldMs = 10;

// In the order the window shows them.
const std::array<BusList, 5> kLists{{
    {"Combo_baud", 121, "Baud=", {"Baud=19200", "Baud=9600", "Baud=4800", "Baud=2400", "Baud=1200"}},
    {"Combo_parity", 122, "Parity bit=", {"Parity=odd", "Parity=even", "Parity=none"}},
    {"Combo_data", 123, "Data bit=", {"Data bit=7", "Data bit=8"}},
    {"Combo_stop", 124, "Stop bit=", {"Stop bit=1", "Stop bit=2"}},
    {"Combo_bus_type",
     125,
     "Bus=",
     {"Bus=None", "Bus=Modbus", "Bus=Profibus", "Bus=Ethernet", "Bus=Devicenet"}},
}};

// The order of the load's reads, by list position in kLists.
constexpr std::array<int, 5> kLoadOrder{0, 1, 3, 2, 4};

QList<ControlDesign> Controls() {
    QList<ControlDesign> controls;
    int top = 240;
    for (const BusList& member : kLists) {
        controls.append(ControlDesign(member.name, K::ComboList, QLatin1String(member.initialText), kLeft,
                                      top, kWidth, kListHeight));
        top += kRowStep;
    }
    controls.append(ControlDesign("Text_ID", K::TextBox, "Id=", kLeft, top, kWidth, kListHeight));
    controls.append(
        ControlDesign("Command_exit", K::Button, "Exit", kLeft + kWidth - 1095, top + 600, 1095, 495));
    return controls;
}

QString ReadRequest(int index) {
    return QStringLiteral("R %1\r").arg(index, 3, 10, QLatin1Char('0'));
}

// A number as the window shows the address: no blank before it, the regional decimal separator.
QString PlainNumberText(double value) {
    QString text = SignedNumberText(value).trimmed();
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}
} // namespace

Form_rs485::Form_rs485(Module1& module, QWidget* owner) : LoadedWindow(owner), m_module(module) {
    setObjectName(QStringLiteral("Form_rs485"));
    setWindowTitle(QStringLiteral("Configure RS485"));
    FormBuilder builder(this);
    builder.add(Controls());
    builder.setDesignSize(kWidthTwips, kHeightTwips);
    Combo_baud = builder.control<QComboBox>(QStringLiteral("Combo_baud"));
    Combo_parity = builder.control<QComboBox>(QStringLiteral("Combo_parity"));
    Combo_data = builder.control<QComboBox>(QStringLiteral("Combo_data"));
    Combo_stop = builder.control<QComboBox>(QStringLiteral("Combo_stop"));
    Combo_bus_type = builder.control<QComboBox>(QStringLiteral("Combo_bus_type"));
    Text_ID = builder.control<QLineEdit>(QStringLiteral("Text_ID"));
    Command_exit = builder.control<QPushButton>(QStringLiteral("Command_exit"));

    for (const BusList& member : kLists) {
        QComboBox* combo = list(member);
        combo->addItems(member.entries);
        combo->setCurrentIndex(-1);
        m_shown.insert(combo, -1);
        // Only a user's choice writes; positioning a list from the meter's value sends nothing.
        connect(
            combo, &QComboBox::activated, this, [this, &member](int position) { chosen(member, position); },
            Qt::QueuedConnection);
    }
    Text_ID->setReadOnly(true);
    actOnPress(Text_ID, [this] { editAddress(); });

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setSingleShot(true);
    Timer1.setInterval(kGuardMs);
    connect(Command_exit, &QPushButton::clicked, this, &Form_rs485::Exit);
}

Form_rs485::~Form_rs485() = default;

QPointer<Form_rs485> Form_rs485::Open(Module1& module, QWidget* screen) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<Form_rs485*>(widget);
        if (open && open->isOpen() && &open->m_module == &module) {
            open->bringForward();
            return open;
        }
    }
    QPointer<Form_rs485> window(new Form_rs485(module, screen ? screen->parentWidget() : nullptr));
    window->m_openHold.emplace(module);
    window->closeWith(screen);
    window->show();
    // The load waits for an exchange in progress rather than take its reply.
    module.WhenLinkFree(window, [window] { window->Load(); });
    return window;
}

QComboBox* Form_rs485::list(const BusList& member) const {
    return findChild<QComboBox*>(QLatin1String(member.name));
}

void Form_rs485::Load() {
    if (!isOpen())
        return;
    loadBegins();
    HandlerScope scope(*this);
    m_loading = true;
    Timer1.start();
    m_module.WaitMs(kLoadYieldMs);
    QString reply;
    for (int i = 0; i < int(kLoadOrder.size()); ++i) {
        if (!isOpen())
            return;
        const BusList& member = kLists[kLoadOrder[i]];
        const bool answered = m_module.Exchange(ReadRequest(member.index), reply);
        if (!isOpen())
            return;
        // Without the first reply the meter is taken as absent: the lists keep their texts.
        if (i == 0 && !answered) {
            m_loading = false;
            return;
        }
        showCode(member, reply);
    }
    m_module.Exchange(ReadRequest(kAddressIndex), reply);
    if (!isOpen())
        return;
    // A reply without a number leaves the address unknown rather than 0.
    const QString value = reply.mid(5);
    Text_ID->setText(QStringLiteral("Id=") +
                     (HoldsNumber(value) ? PlainNumberText(LeadingNumber(value)) : QString()));
    m_loading = false;
}

void Form_rs485::showCode(const BusList& member, const QString& reply) {
    QComboBox* combo = list(member);
    const QString value = reply.mid(6);
    const qint64 code = HoldsNumber(value) ? WholeNumber(LeadingNumber(value)) : -1;
    // A code the list lacks, or none at all, shows the list's own text: the setting is unknown.
    const int position = code >= 0 && code < combo->count() ? int(code) : -1;
    combo->setCurrentIndex(position);
    m_shown[combo] = position;
}

void Form_rs485::chosen(const BusList& member, int position) {
    QComboBox* combo = list(member);
    // During the guard, the load or another exchange of the window the choice is not taken: the
    // list goes back to what the meter holds, as nothing was written.
    if (!isOpen() || Timer1.isActive() || m_loading || isBusy()) {
        combo->setCurrentIndex(m_shown.value(combo, -1));
        return;
    }
    HandlerScope scope(*this);
    const HistoryOrigin origin(m_module, SetOrigin::Rs485);
    const QString set =
        QStringLiteral("S %1 ").arg(member.index) + SignedNumberText(position) + QLatin1Char('\r');
    if (const std::optional<QString> reply =
            SetAndReadBack(m_module, set, ReadRequest(member.index), [this] { return isOpen(); }))
        showCode(member, *reply);
}

void Form_rs485::editAddress() {
    if (!isOpen() || m_loading || isBusy())
        return;
    HandlerScope scope(*this);
    const HistoryOrigin origin(m_module, SetOrigin::Rs485);
    const QString prompt = QStringLiteral("Enter Meter address");
    const QString typed = m_module.prompts().InputBox(prompt, QStringLiteral("Meter Address"));
    if (typed.isEmpty() || !isOpen())
        return;
    const QString set = QStringLiteral("S 039 ") + typed + QLatin1Char('\r');
    if (!AcceptTypedNumber(m_module, prompt, typed, set))
        return;
    if (const std::optional<QString> reply =
            SetAndReadBack(m_module, set, ReadRequest(kAddressIndex), [this] { return isOpen(); }))
        Text_ID->setText(QStringLiteral("ID=") + reply->mid(5));
}

void Form_rs485::onExit() {
    Timer1.stop();
    m_openHold.reset();
}
