#pragma once

#include "LinkHold.h"
#include "LoadedWindow.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <optional>

class Module1;
class QComboBox;
class QLineEdit;
class QPushButton;
struct BusList;

// The meter's RS485 port and bus: five lists (baud rate, parity, data bits, stop bits, bus
// protocol) and the meter's address on the bus, each written to the meter as soon as the user
// chooses it. Holds the link from its opening to its Exit.
class Form_rs485 : public LoadedWindow {
    Q_OBJECT
public:
    explicit Form_rs485(Module1& module, QWidget* owner = nullptr);
    ~Form_rs485() override;

    // "RS485" on the configuration screen: raises the link's hold and shows the window, loading it
    // when it is not open (brought forward otherwise); the load waits for an exchange in progress to
    // end. The window belongs to the screen's owner and closes with the screen. It may be closed
    // already on return.
    static QPointer<Form_rs485> Open(Module1& module, QWidget* screen);

    // Reads the meter's settings into the lists and the address field.
    void Load();

    static constexpr int kGuardMs = 500;

    QComboBox *Combo_baud, *Combo_parity, *Combo_data, *Combo_stop, *Combo_bus_type;
    QLineEdit* Text_ID;
    QPushButton* Command_exit;
    QTimer Timer1; // the load guard: list choices send nothing while it runs

protected:
    void onExit() override;

private:
    QComboBox* list(const BusList& member) const;
    // Shows the code a reply holds at column 7 on, or no choice when it holds none.
    void showCode(const BusList& member, const QString& reply);
    void chosen(const BusList& member, int position);
    void editAddress();

    Module1& m_module;
    std::optional<LinkHold> m_openHold;
    QHash<QComboBox*, int> m_shown; // the position each list shows from the meter
    bool m_loading = false;
};
