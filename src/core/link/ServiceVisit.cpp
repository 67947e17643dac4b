/*
 * Ties the service history's visits to the meter on the line. Begin opens the history, settles the
 * technician's name and reads the identity through Module1::Transact to begin a visit. Reconnected
 * repeats the read for whichever meter answers once the port is back, and End closes the visit. A
 * visit begins only once a serial number is known; when the start-up read gets none, a read
 * watcher on the link's SetAudit begins it later.
 */
#include "ServiceVisit.h"

#include "ComPortMap.h"
#include "History.h"
#include "MeterConnection.h"
#include "Module1.h"
#include "Prompts.h"
#include "SettingsStore.h"

namespace ServiceVisit {

namespace {
// Besides the serial number, by their names in the visit's identity.
struct IdentityRead {
    const char* name;
    int index;
};
// These are read after the serial number, in this order; an index that gives no reply is left out
// of the identity's other values.
constexpr IdentityRead kOtherIdentity[] = {{"model name", 59}, {"manufactured", 16}};

std::optional<QString> ReadValue(Module1& module, int index) {
    QString reply;
    // The index goes out as three digits with leading zeros, so 34 gives "R 034\r". A failed
    // exchange gives nothing, while an answered read may give an empty value.
    if (!module.Transact(QStringLiteral("R %1\r").arg(index, 3, 10, QLatin1Char('0')), reply))
        return std::nullopt;
    return SetAudit::ValueOf(reply);
}

QString PortText(Module1& module) {
    const QString name = QStringLiteral("COM%1").arg(module.ComPort);
    const QString path = module.ports().devicePath(module.ComPort);
    // The device path is added only when there is one and it differs from the COM name, so port 3
    // with path P reads "COM3 (P)".
    QString text = path.isEmpty() || path == name ? name : name + QStringLiteral(" (") + path + u')';
    if (module.UseModem)
        text += QStringLiteral(" through a modem");
    return text;
}

VisitStart StartOf(Module1& module, const MeterIdentity& identity) {
    return {identity, QStringLiteral(KZ9_VERSION), PortText(module), Technician(module.settings())};
}
} // namespace

QString Technician(const SettingsStore& settings) {
    return settings.GetSetting(QLatin1String(kSettingsSection), QLatin1String(kTechnicianKey)).trimmed();
}

void SetTechnician(SettingsStore& settings, const QString& name) {
    settings.SaveSetting(QLatin1String(kSettingsSection), QLatin1String(kTechnicianKey), name.trimmed());
}

MeterIdentity ReadMeterIdentity(Module1& module, const QString& model) {
    MeterIdentity identity{{}, model, {}};
    identity.serial = ReadValue(module, kSerialIndex).value_or(QString());
    for (const IdentityRead& read : kOtherIdentity) {
        if (const std::optional<QString> value = ReadValue(module, read.index))
            identity.other.insert(QLatin1String(read.name), *value);
    }
    return identity;
}

void Begin(Module1& module) {
    History* history = module.history();
    if (!history || !history->open())
        return;
    // The name is asked only while none is stored; a blank answer stores nothing, so the next
    // start-up asks again.
    if (Technician(module.settings()).isEmpty()) {
        const QString name = module.prompts().InputBox(
            QStringLiteral("Your name, as the service history records it for each meter you work on:"),
            QStringLiteral("Technician"));
        if (!name.trimmed().isEmpty())
            SetTechnician(module.settings(), name);
    }
    const MeterIdentity identity = ReadMeterIdentity(module, module.FirmwareVersion);
    if (!identity.serial.isEmpty())
        history->visitFor(StartOf(module, identity));
    // A meter that did not give its serial number now gets its visit when it does.
    module.audit().setReadWatcher([&module](int index, const QString& value) {
        // The watcher is installed after the identity reads, so those reads do not reach it. It
        // holds module by reference and begins a visit only while currentVisit() is 0.
        History* recording = module.audit().recording();
        if (index == kSerialIndex && !value.isEmpty() && recording && recording->currentVisit() == 0)
            recording->visitFor(StartOf(module, {value, module.FirmwareVersion, {}}));
    });
}

void Reconnected(Module1& module) {
    // Unlike Begin, this needs a history that records now; when none records, nothing is read from
    // the meter.
    History* history = module.audit().recording();
    if (!history)
        return;
    // Another meter may be on the line now: its own firmware text, not the one read at start-up.
    const std::optional<QString> model = MeterConnection::ReadFirmwareText(module);
    const MeterIdentity identity = ReadMeterIdentity(module, model.value_or(module.FirmwareVersion));
    if (!identity.serial.isEmpty())
        history->visitFor(StartOf(module, identity));
}

void End(Module1& module) {
    // This uses the history even when it does not record, unlike RecordResult.
    if (History* history = module.history())
        history->endVisit();
}

void RecordResult(Module1& module, const QString& procedure, const QJsonObject& figures) {
    if (History* history = module.audit().recording())
        history->recordResult(procedure, figures);
}

} // namespace ServiceVisit
