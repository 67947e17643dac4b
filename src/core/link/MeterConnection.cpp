#include "MeterConnection.h"

#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "SerialPortControl.h"
#include "ServiceVisit.h"

#include <QCoreApplication>

namespace MeterConnection {

namespace {
// A line of the link's own making outside any exchange (the modem's commands), written and recorded.
void Write(Module1& module, const QString& text) {
    if (module.MSComm1().Output(text))
        module.recorder().sent(text);
    else
        module.recorder().requestEvent(TrafficNote::NotWritten, text);
}
} // namespace

bool OpenMeterPort(Module1& module) {
    SerialPortControl& port = module.MSComm1();
    if (port.PortOpen())
        port.setPortOpen(false);
    port.setSettings(QLatin1String(kMeterSettings));
    port.setCommPort(module.ComPort);
    bool opened = false;
    if (module.ComPort >= 1 && module.ComPort <= 15)
        opened = port.setPortOpen(true);
    port.setHandshaking(0);
    port.setRTSEnable(false);
    port.setRThreshold(0);
    // A replugged adapter is opened again on its own; a lost modem call is the user's to redial.
    port.setReconnect(!module.UseModem);
    return opened;
}

bool DialModem(Module1& module, const DialView& view) {
    SerialPortControl& port = module.MSComm1();
    port.setHandshaking(2);
    port.setRTSEnable(true);
    port.setRThreshold(0);

    const QString number = module.prompts().InputBox(QStringLiteral("Please Enter Phone Number"),
                                                     QStringLiteral("Enter Phone Number to dial"),
                                                     QLatin1String(kDefaultPhoneNumber));
    port.setInBufferCount(0);
    // The number goes onto the line as typed; a control character in it would end the dial command
    // early and start another one.
    const QString dial = QStringLiteral("ATDT") + number + QLatin1Char('\r');
    if (!Module1::HasEmbeddedControl(dial))
        Write(module, dial);
    else
        module.recorder().requestEvent(TrafficNote::Refused, dial);
    view.show(QStringLiteral("Dialing ") + number + QStringLiteral("..."));

    QString modemText;
    bool connected = false;
    // The first turn does not sleep: a Cancel pressed before OK ends the wait at once.
    for (bool first = true;; first = false) {
        QCoreApplication::processEvents(first ? QEventLoop::AllEvents : QEventLoop::WaitForMoreEvents);
        if (port.InBufferCount() > 0) {
            const QString answer = port.Input();
            module.recorder().received(answer);
            modemText += answer;
        }
        if (modemText.contains(QLatin1String("CONNECT"))) {
            connected = true;
            break;
        }
        // Exit ends the dialling as a cancel does.
        if (view.cancelled() || module.ActivitiesStopped())
            break;
    }
    if (connected) {
        module.prompts().Beep();
        view.show(modemText);
        module.WaitMs(2000);
    } else {
        // Left dialling, the modem would still connect and hold the line: any character aborts the
        // dial, and the hang-up puts it back on hook.
        Write(module, QStringLiteral("\r"));
        Write(module, QStringLiteral("ATH\r"));
    }
    return connected;
}

std::optional<QString> ReadFirmwareText(Module1& module) {
    QString reply;
    if (!module.Transact(QStringLiteral("R 023\r"), reply))
        return std::nullopt;
    return reply.mid(4, reply.size() - 5);
}

bool ReadFirmwareVersion(Module1& module) {
    const std::optional<QString> text = ReadFirmwareText(module);
    if (text)
        module.FirmwareVersion = *text;
    return text.has_value();
}

std::optional<int> LogIn(Module1& module, QString& password) {
    QString reply;
    module.Transact(QStringLiteral("S 024 ") + password + QLatin1Char('\r'), reply);
    // The password is the meter's to keep, not ours.
    password.fill(QLatin1Char(' '));
    password.clear();
    if (reply.isEmpty())
        return std::nullopt;
    if (!module.Transact(QStringLiteral("R 017\r"), reply)) {
        // The meter may have granted a level that went unread: close it rather than leave it open
        // until the program's end.
        module.AccessLevel = 0;
        CloseAccessLevel(module);
        return std::nullopt;
    }
    module.AccessLevel = int(WholeNumber(LeadingNumber(reply.mid(5, 1))));
    return module.AccessLevel;
}

void CloseAccessLevel(Module1& module) {
    module.TransactSettled(QStringLiteral("S 24 ?\r"), module.ReplyText);
}

void SendFarewell(Module1& module) {
    module.RunFarewell([&module] {
        module.recorder().linkEvent(TrafficNote::Farewell);
        {
            const HistoryOrigin origin(module, SetOrigin::Farewell);
            module.RunFarewellSteps();
            CloseAccessLevel(module);
        }
        if (module.UseModem)
            Write(module, QStringLiteral("ATH\r"));
        module.MSComm1().setPortOpen(false);
        module.recorder().linkEvent(TrafficNote::PortClosed);
        ServiceVisit::End(module);
    });
}

} // namespace MeterConnection
