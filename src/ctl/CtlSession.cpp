/*
 * Runs one meter session for the command-line tool. Session opens the port by COM number or device
 * path, dials when a modem number was given, and begins the history's visit. It logs in on request
 * and, when destroyed, closes once with a farewell or a plain port close. Parameters reads the
 * model's rows at most once, on demand. CtlSettings lets the history's technician fall back to the
 * account name. A termination signal stops the module's activities, which waiting steps report as
 * an interruption.
 */
#include "CtlSession.h"

#include "MeterConnection.h"
#include "SerialPortControl.h"
#include "ServiceVisit.h"
#include "TrafficText.h"

#include <cstdio>
#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

QString CtlSettings::GetSetting(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const QString value = QtSettingsStore::GetSetting(section, key, defaultValue);
    // Only the technician key of the visit section falls back; a saved name that is blank counts
    // as none.
    if (value.trimmed().isEmpty() && section == QLatin1String(ServiceVisit::kSettingsSection) &&
        key == QLatin1String(ServiceVisit::kTechnicianKey))
        return LoginName();
    return value;
}

QString CtlSettings::LoginName() {
#ifdef Q_OS_WIN
    const QString user = qEnvironmentVariable("USERNAME");
    return user.isEmpty() ? QStringLiteral("unknown user") : user;
#else
    // The account the process runs as, which an environment variable cannot pass for another.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    if (const QString user = qEnvironmentVariable("USER"); !user.isEmpty())
        return user;
    // The last resort when no name is found is the numeric user id, for example "user 1000".
    return QStringLiteral("user %1").arg(::getuid());
#endif
}

namespace Kz9Ctl {

bool Parameters::loadModel() {
    if (m_model)
        return true;
    // This is set before the read, so a read that goes unanswered still counts as asked and is not
    // repeated.
    m_modelAsked = true;
    m_model = MeterConnection::ReadFirmwareVersion(m_module);
    if (m_model)
        ApplyModelRows(m_table, m_module.FirmwareVersion);
    return m_model;
}

std::optional<ParameterRow> Parameters::rowOf(int index) {
    // Pass 0 searches the base rows. A second pass runs only when the model has not been asked for
    // yet and loading it succeeds, so the model rows are then in the table.
    for (int pass = 0; pass < 2; ++pass) {
        const int end = ParameterListEnd(m_table);
        for (int row = 0; row < end; ++row)
            if (m_table[row].meterIndex == index)
                return m_table[row];
        // The model is asked for once: a meter that did not tell it is not asked again per index.
        if (pass == 0 && (m_modelAsked || !loadModel()))
            break;
    }
    return std::nullopt;
}

bool Parameters::cover(const QList<int>& indexes) {
    for (const int index : indexes)
        if (ParameterNameOf(m_table, index).isEmpty())
            return loadModel();
    return true;
}

// The history exists only for recorded runs without --no-history. The module is given the prompts,
// settings and port map by pointer, and those members are declared before it, so they are built
// first.
Session::Session(const Options& options, bool recorded)
    : m_options(options), m_prompts(options.modem), m_ports(&m_settings),
      m_history(recorded && !options.noHistory
                    ? std::make_unique<History>(HistoryChoice{false, options.historyPath})
                    : nullptr),
      m_module(&m_prompts, &m_settings, &m_ports), m_parameters(m_module) {
    // A termination request only stops the module's activities. Steps in progress see stopped(),
    // and the destructor still closes the session.
    QObject::connect(&m_signals, &TerminationSignals::requested, [this] { stop(); });
    if (options.trace)
        QObject::connect(&m_module.recorder(), &LinkRecorder::recorded, [this] { trace(); });
    if (m_history) {
        // A history that cannot be kept is said once; the meter work goes on.
        QObject::connect(m_history.get(), &History::noticeRaised,
                         [](const QString& text) { std::fprintf(stderr, "kz9ctl: %s\n", qPrintable(text)); });
        m_module.setHistory(m_history.get());
        m_module.audit().setNames([this](int index) { return ParameterNameOf(m_parameters.table(), index); });
    }
}

std::optional<Failure> Session::open() {
    int number = 0;
    // Example: "COM3" or "com3" gives port 3. "COM0", "COMX" or a number above kLastPort fail. Any
    // other text is a device path, mapped to port 1 as an override.
    if (m_options.port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        number = m_options.port.mid(3).toInt(&ok);
        if (!ok || number < 1 || number > ComPortMap::kLastPort)
            return Failure{BadInput, QStringLiteral("--port %1 is neither COM1 to COM%2 nor a device path")
                                         .arg(m_options.port)
                                         .arg(ComPortMap::kLastPort)};
    } else {
        number = 1;
        m_ports.setOverride(number, m_options.port);
    }
    m_module.ComPort = number;
    m_module.UseModem = m_options.modem.isEmpty() ? kFalse : kTrue;
    // The device is looked up before opening, so the failure message can name it.
    const QString device = m_ports.devicePath(number);
    if (!MeterConnection::OpenMeterPort(m_module))
        return Failure{PortFailed, QStringLiteral("cannot open COM%1 (%2): %3")
                                       .arg(number)
                                       .arg(device.isEmpty() ? QStringLiteral("no device") : device,
                                            m_module.MSComm1().lastError())};
    // Set as soon as the port is open, so close() acts from here on, including after a failed
    // dial.
    m_opened = true;
    if (m_module.UseModem) {
        const bool connected = MeterConnection::DialModem(
            m_module,
            {[](const QString& text) { std::fprintf(stderr, "kz9ctl: %s\n", qPrintable(text.trimmed())); },
             [this] { return stopped(); }});
        if (!connected)
            return Failure{
                NoAnswer,
                QStringLiteral("the modem on COM%1 did not connect to %2").arg(number).arg(m_options.modem)};
    }
    m_module.MSComm1().setRThreshold(1);
    return beginVisit();
}

std::optional<Failure> Session::beginVisit() {
    if (!m_history)
        return std::nullopt;
    // The visit names the meter's model and identity, as the desktop tool's start-up does.
    if (!m_parameters.loadModel())
        return stopped() ? Interruption() : noAnswer();
    ServiceVisit::Begin(m_module);
    return std::nullopt;
}

std::optional<Failure> Session::logIn(QString password, int level) {
    // Set before the attempt, so even a refused login ends the session with a farewell.
    m_loggedIn = true;
    const HistoryOrigin origin(m_module, SetOrigin::Login);
    const std::optional<int> granted = MeterConnection::LogIn(m_module, password);
    if (!granted)
        return stopped() ? Interruption() : noAnswer();
    // Example: a password granting level 1 for a command needing level 2 gives the level message;
    // a grant of 0 means the password was refused.
    if (*granted < level)
        return Failure{AccessRefused,
                       *granted == 0
                           ? QStringLiteral("the meter refused the password")
                           : QStringLiteral("the password grants access level %1; %2 needs level %3")
                                 .arg(*granted)
                                 .arg(m_options.command)
                                 .arg(level)};
    return std::nullopt;
}

Failure Session::noAnswer() const {
    return Failure{NoAnswer, QStringLiteral("no answer from the meter on COM%1 (%2)")
                                 .arg(m_module.ComPort)
                                 .arg(m_ports.devicePath(m_module.ComPort))};
}

void Session::close() {
    if (!m_opened)
        return;
    m_opened = false;
    // Activities are stopped first, so nothing is still waiting on the link when it ends.
    m_module.StopActivities();
    // The farewell also ends the history's visit.
    if (m_loggedIn || m_module.UseModem) {
        MeterConnection::SendFarewell(m_module);
    } else {
        m_module.MSComm1().setPortOpen(false);
        ServiceVisit::End(m_module);
    }
    trace();
}

void Session::trace() {
    if (!m_options.trace)
        return;
    const LinkRecorder& recorder = m_module.recorder();
    // Printing starts at the first entry not yet printed, but never before the recorder's first
    // sequence, so no entry is printed twice.
    for (qint64 at = std::max(m_traced, recorder.firstSequence()); at < recorder.total(); ++at)
        std::fprintf(stderr, "%s\n", qPrintable(TrafficText::Whole(recorder.at(at))));
    m_traced = recorder.total();
}

} // namespace Kz9Ctl
