#include "Kz9Ctl.h"

#include "ComPortMap.h"
#include "ConfigTransfer.h"
#include "CtlPrompts.h"
#include "FileNames.h"
#include "MeterConnection.h"
#include "Module1.h"
#include "NumberText.h"
#include "ParameterValue.h"
#include "SerialPortControl.h"
#include "SettingsStore.h"
#include "TerminationSignals.h"
#include "TrafficText.h"
#include "UnitTables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace Kz9Ctl {
namespace {

constexpr int kMaxIndex = 300; // the highest index the link sends
constexpr auto kUsage =
    "usage: kz9ctl [--port COM<n>|PATH] [--modem NUMBER] [--password-file FILE] [--json] [--trace]\n"
    "              ports | read INDEX...|--all | write INDEX VALUE | save FILE | compare FILE\n"
    "              | recall [--only-different] FILE | watch INDEX... [--period S] [--count N]\n";

// An error: one line on standard error and the exit status.
struct Failure {
    int code;
    QString message;
};

struct Options {
    QString command;
    QStringList operands;
    QString port = QStringLiteral("COM1");
    QString modem;
    QString passwordFile;
    bool json = false;
    bool trace = false;
    bool all = false;
    bool onlyDifferent = false;
    double periodS = 1.0;
    qint64 count = -1;
};

int Say(const Failure& failure) {
    std::fprintf(stderr, "kz9ctl: %s\n", qPrintable(failure.message));
    return failure.code;
}

// Standard output line by line, each handed on at once; false once the reader has gone (a pipe
// closed by head, say).
bool Print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

std::optional<Failure> Parse(const QStringList& args, Options& options) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const auto value = [&](const char* name) -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            Q_UNUSED(name);
            return args.at(++i);
        };
        const auto missing = [&](const QString& name) {
            return Failure{BadInput, QStringLiteral("%1 needs a value").arg(name)};
        };
        if (arg == QLatin1String("--port") || arg == QLatin1String("--modem") ||
            arg == QLatin1String("--password-file") || arg == QLatin1String("--period") ||
            arg == QLatin1String("--count")) {
            const std::optional<QString> v = value(nullptr);
            if (!v)
                return missing(arg);
            if (arg == QLatin1String("--port"))
                options.port = *v;
            else if (arg == QLatin1String("--modem"))
                options.modem = *v;
            else if (arg == QLatin1String("--password-file"))
                options.passwordFile = *v;
            else if (arg == QLatin1String("--period")) {
                bool ok = false;
                options.periodS = v->toDouble(&ok);
                if (!ok || options.periodS <= 0)
                    return Failure{BadInput,
                                   QStringLiteral("--period %1 is not a number of seconds above 0").arg(*v)};
            } else {
                bool ok = false;
                options.count = v->toLongLong(&ok);
                if (!ok || options.count < 1)
                    return Failure{BadInput,
                                   QStringLiteral("--count %1 is not a whole number above 0").arg(*v)};
            }
        } else if (arg == QLatin1String("--password")) {
            return Failure{BadInput, QStringLiteral("a password is never taken from the command line: set "
                                                    "KZ9_PASSWORD or give --password-file FILE")};
        } else if (arg == QLatin1String("--json")) {
            options.json = true;
        } else if (arg == QLatin1String("--trace")) {
            options.trace = true;
        } else if (arg == QLatin1String("--all")) {
            options.all = true;
        } else if (arg == QLatin1String("--only-different")) {
            options.onlyDifferent = true;
        } else if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            return Failure{BadInput, QStringLiteral("unknown option %1").arg(arg)};
        } else if (options.command.isEmpty()) {
            options.command = arg;
        } else {
            options.operands << arg;
        }
    }
    return std::nullopt;
}

// A parameter index from the command line, or the failure that says why it is none.
std::variant<int, Failure> IndexOf(const QString& text) {
    bool ok = false;
    const int index = text.toInt(&ok);
    if (!ok || index < 0 || index > kMaxIndex)
        return Failure{
            BadInput, QStringLiteral("index %1 is not a parameter index (0 to %2)").arg(text).arg(kMaxIndex)};
    return index;
}

std::variant<QList<int>, Failure> IndexesOf(const QStringList& texts) {
    QList<int> indexes;
    for (const QString& text : texts) {
        const auto index = IndexOf(text);
        if (const Failure* failure = std::get_if<Failure>(&index))
            return *failure;
        indexes << std::get<int>(index);
    }
    return indexes;
}

// The checked lines of a configuration file.
std::variant<QList<ConfigLine>, Failure> FileLines(const QString& name) {
    QString error;
    const std::optional<QByteArray> content = ReadConfigFile(name, &error);
    if (!content)
        return Failure{
            BadInput,
            QStringLiteral("cannot read the file %1: %2").arg(QDir::toNativeSeparators(name), error)};
    std::optional<QList<ConfigLine>> lines = CheckConfigFile(*content, ConfigIndexes(ConfigFileIndexList()));
    if (!lines)
        return Failure{BadInput,
                       QStringLiteral("%1 is not a configuration file: a line is not a reply to the "
                                      "read of one of its indexes")
                           .arg(QDir::toNativeSeparators(name))};
    return *lines;
}

// The password for a login: KZ9_PASSWORD, the first line of --password-file, or typed on the
// terminal.
std::variant<QString, Failure> Password(const Options& options) {
    if (!options.passwordFile.isEmpty()) {
        QFile file(options.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return Failure{BadInput, QStringLiteral("cannot read the password file %1: %2")
                                         .arg(options.passwordFile, file.errorString())};
        return QString::fromLocal8Bit(file.readLine()).trimmed();
    }
    if (qEnvironmentVariableIsSet("KZ9_PASSWORD"))
        return qEnvironmentVariable("KZ9_PASSWORD");
    if (std::optional<QString> typed = AskPasswordOnTerminal(QStringLiteral("Password: ")))
        return *typed;
    return Failure{BadInput,
                   QStringLiteral("%1 needs a password: set KZ9_PASSWORD, give --password-file FILE "
                                  "or run it on a terminal")
                       .arg(options.command)};
}

// One meter session: the port, the login, and the farewell on every way out.
class Session {
public:
    explicit Session(const Options& options)
        : m_options(options), m_prompts(options.modem), m_ports(&m_settings),
          m_module(&m_prompts, &m_settings, &m_ports) {
        QObject::connect(&m_signals, &TerminationSignals::requested, [this] { stop(); });
        if (options.trace)
            QObject::connect(&m_module.recorder(), &LinkRecorder::recorded, [this] { trace(); });
    }
    ~Session() { close(); }

    Module1& module() { return m_module; }
    bool stopped() const { return m_module.ActivitiesStopped(); }
    void stop() { m_module.StopActivities(); }

    std::optional<Failure> open() {
        int number = 0;
        if (m_options.port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
            bool ok = false;
            number = m_options.port.mid(3).toInt(&ok);
            if (!ok || number < 1 || number > ComPortMap::kLastPort)
                return Failure{BadInput,
                               QStringLiteral("--port %1 is neither COM1 to COM%2 nor a device path")
                                   .arg(m_options.port)
                                   .arg(ComPortMap::kLastPort)};
        } else {
            number = 1;
            m_ports.setOverride(number, m_options.port);
        }
        m_module.ComPort = number;
        m_module.UseModem = m_options.modem.isEmpty() ? kFalse : kTrue;
        const QString device = m_ports.devicePath(number);
        if (!MeterConnection::OpenMeterPort(m_module))
            return Failure{PortFailed, QStringLiteral("cannot open COM%1 (%2): %3")
                                           .arg(number)
                                           .arg(device.isEmpty() ? QStringLiteral("no device") : device,
                                                m_module.MSComm1().lastError())};
        m_opened = true;
        if (m_module.UseModem) {
            const bool connected = MeterConnection::DialModem(
                m_module, {[](const QString& text) {
                               std::fprintf(stderr, "kz9ctl: %s\n", qPrintable(text.trimmed()));
                           },
                           [this] { return stopped(); }});
            if (!connected)
                return Failure{NoAnswer, QStringLiteral("the modem on COM%1 did not connect to %2")
                                             .arg(number)
                                             .arg(m_options.modem)};
        }
        m_module.MSComm1().setRThreshold(1);
        return std::nullopt;
    }

    // A login reaching level; the failure says why not.
    std::optional<Failure> logIn(QString password, int level) {
        m_loggedIn = true;
        const std::optional<int> granted = MeterConnection::LogIn(m_module, password);
        if (!granted)
            return noAnswer();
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

    Failure noAnswer() const {
        return Failure{NoAnswer, QStringLiteral("no answer from the meter on COM%1 (%2)")
                                     .arg(m_module.ComPort)
                                     .arg(m_ports.devicePath(m_module.ComPort))};
    }

    // The farewell when a login was made, the modem hung up, the port closed: once.
    void close() {
        if (!m_opened)
            return;
        m_opened = false;
        m_module.StopActivities();
        if (m_loggedIn || m_module.UseModem)
            MeterConnection::SendFarewell(m_module);
        else
            m_module.MSComm1().setPortOpen(false);
        trace();
    }

private:
    void trace() {
        if (!m_options.trace)
            return;
        const LinkRecorder& recorder = m_module.recorder();
        for (qint64 at = std::max(m_traced, recorder.firstSequence()); at < recorder.total(); ++at)
            std::fprintf(stderr, "%s\n", qPrintable(TrafficText::Whole(recorder.at(at))));
        m_traced = recorder.total();
    }

    const Options& m_options;
    CtlPrompts m_prompts;
    QtSettingsStore m_settings;
    ComPortMap m_ports;
    Module1 m_module;
    TerminationSignals m_signals;
    bool m_opened = false;
    bool m_loggedIn = false;
    qint64 m_traced = 0;
};

// The parameter table of the meter's model: the base rows, and the model rows once the firmware
// version is read (only when an index beyond them is asked for).
class Parameters {
public:
    explicit Parameters(Module1& module) : m_module(module), m_table(BuildParameterTable()) {}
    bool loadModel() {
        if (m_model)
            return true;
        m_model = MeterConnection::ReadFirmwareVersion(m_module);
        if (m_model)
            ApplyModelRows(m_table, m_module.FirmwareVersion);
        return m_model;
    }
    std::optional<ParameterRow> rowOf(int index) {
        for (int pass = 0; pass < 2; ++pass) {
            const int end = ParameterListEnd(m_table);
            for (int row = 0; row < end; ++row)
                if (m_table[row].meterIndex == index)
                    return m_table[row];
            if (pass == 0 && !loadModel())
                break;
        }
        return std::nullopt;
    }
    const ParameterTable& table() const { return m_table; }

private:
    Module1& m_module;
    ParameterTable m_table;
    bool m_model = false;
};

struct ReadValue {
    int index;
    QString name;
    QString value;
};

int ReadCommand(Session& session, const Options& options, const QList<int>& asked) {
    Module1& module = session.module();
    Parameters parameters(module);
    QList<std::pair<int, ParameterRow>> rows;
    if (options.all) {
        if (!parameters.loadModel())
            return Say(session.noAnswer());
        const int end = ParameterListEnd(parameters.table());
        for (int row = 0; row < end; ++row)
            rows.append({parameters.table()[row].meterIndex, parameters.table()[row]});
    } else {
        for (const int index : asked)
            rows.append({index, parameters.rowOf(index).value_or(ParameterRow{})});
    }
    if (std::any_of(rows.cbegin(), rows.cend(), [](const auto& r) { return r.second.unitType != UnitNone; }))
        ReadUnitCodes(module);
    QJsonArray json;
    for (const auto& [index, row] : rows) {
        QString reply;
        if (!module.Transact(ParameterValue::ReadRequest(index), reply))
            return Say(session.stopped() ? Failure{Interrupted, QStringLiteral("interrupted")}
                                         : session.noAnswer());
        const QString value = ParameterValue::CellText(row, index, reply, module.units).trimmed();
        if (options.json)
            json.append(QJsonObject{{QStringLiteral("index"), index},
                                    {QStringLiteral("name"), row.name},
                                    {QStringLiteral("value"), value}});
        else if (!Print(QStringLiteral("%1\t%2\t%3").arg(index).arg(row.name, value)))
            return Done;
    }
    if (options.json)
        Print(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return Done;
}

int WriteCommand(Session& session, int index, const QString& value) {
    Module1& module = session.module();
    Parameters parameters(module);
    const ParameterRow row = parameters.rowOf(index).value_or(ParameterRow{});
    QString reply;
    module.TransactSettled(ParameterValue::SetRequest(index, value), reply);
    if (session.stopped())
        return Say({Interrupted, QStringLiteral("interrupted")});
    if (!module.Transact(ParameterValue::ReadRequest(index), reply))
        return Say(session.noAnswer());
    const QString shown = ParameterValue::CellText(row, index, reply, module.units).trimmed();
    const QString readBack = ValueAfterSecondBlank(reply);
    const bool same = ParameterValue::IsNumericRow(row) || row.name.isEmpty()
                          ? SameConfigValue(value, readBack)
                          : readBack.trimmed() == value.trimmed();
    if (!same)
        return Say(
            {Difference, QStringLiteral("index %1 reads back %2, not %3").arg(index).arg(shown, value)});
    Print(QStringLiteral("%1\t%2\t%3").arg(index).arg(row.name, shown));
    return Done;
}

int SaveCommand(Session& session, const QString& name) {
    Module1& module = session.module();
    ConfigFileWriter file;
    if (!file.open(name))
        return Say({BadInput,
                    QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(name), file.error())});
    int unanswered = 0;
    const QList<int> indexes = ConfigIndexes(ConfigFileIndexList());
    const bool read = ReadConfigIndexes(module, indexes, [&](int, bool answered, const QString& reply) {
        unanswered += answered ? 0 : 1;
        file.writeLine(reply);
        return !session.stopped();
    });
    // An unfinished file is dropped; an earlier file of that name stays as it was.
    if (!read)
        return Say({Interrupted,
                    QStringLiteral("interrupted; %1 is unchanged").arg(QDir::toNativeSeparators(name))});
    if (unanswered == int(indexes.size()))
        return Say(session.noAnswer());
    if (unanswered > 0)
        return Say({NoAnswer, QStringLiteral("%1 of the %2 indexes did not answer; %3 is unchanged")
                                  .arg(unanswered)
                                  .arg(indexes.size())
                                  .arg(QDir::toNativeSeparators(name))});
    if (!file.commit())
        return Say({BadInput,
                    QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(name), file.error())});
    return Done;
}

std::variant<QList<CompareRow>, Failure> ReadRows(Session& session, const QList<ConfigLine>& lines) {
    Parameters parameters(session.module());
    QList<CompareRow> rows;
    for (const ConfigLine& line : lines) {
        QString reply;
        const bool answered = session.module().Transact(line.readRequest + QLatin1Char('\r'), reply);
        if (session.stopped())
            return Failure{Interrupted, QStringLiteral("interrupted")};
        if (!answered && rows.isEmpty())
            return session.noAnswer();
        rows.append(CompareRow::Of(line, ParameterNameOf(parameters.table(), line.index), answered, reply));
    }
    return rows;
}

int CompareCommand(Session& session, const Options& options, const QList<ConfigLine>& lines) {
    const auto read = ReadRows(session, lines);
    if (const Failure* failure = std::get_if<Failure>(&read))
        return Say(*failure);
    int differing = 0;
    QJsonArray json;
    for (const CompareRow& row : std::get<QList<CompareRow>>(read)) {
        if (!row.differs)
            continue;
        ++differing;
        if (options.json)
            json.append(QJsonObject{{QStringLiteral("index"), row.index},
                                    {QStringLiteral("name"), row.name},
                                    {QStringLiteral("file"), row.fileValue},
                                    {QStringLiteral("meter"), row.meterValue}});
        else if (!Print(QStringLiteral("%1\t%2\tfile %3\tmeter %4")
                            .arg(row.index)
                            .arg(row.name, row.fileValue, row.meterValue)))
            return Difference;
    }
    if (options.json)
        Print(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return differing > 0 ? Difference : Done;
}

int RecallCommand(Session& session, const Options& options, QList<ConfigLine> lines) {
    if (options.onlyDifferent) {
        const auto read = ReadRows(session, lines);
        if (const Failure* failure = std::get_if<Failure>(&read))
            return Say(*failure);
        lines.clear();
        for (const CompareRow& row : std::get<QList<CompareRow>>(read))
            if (row.differs)
                lines.append(row.line);
    }
    Module1& module = session.module();
    for (const ConfigLine& line : lines) {
        const std::optional<LineWritten> written =
            WriteConfigLine(module, line, [&] { return !session.stopped(); });
        if (!written)
            return Say({Interrupted, QStringLiteral("interrupted")});
        if (!written->answered)
            return Say(session.noAnswer());
        if (!written->accepted)
            return Say({Difference, QStringLiteral("index %1 reads back %2, not %3")
                                        .arg(line.index)
                                        .arg(ShownConfigLine(ValueAfterSecondBlank(written->reply)),
                                             ShownConfigLine(line.value))});
    }
    return Done;
}

int PortsCommand() {
    QtSettingsStore settings;
    const ComPortMap ports(&settings);
    for (int number = 1; number <= ComPortMap::kLastPort; ++number) {
        const QString device = ports.devicePath(number);
        if (!device.isEmpty() && !Print(QStringLiteral("COM%1\t%2").arg(number).arg(device)))
            break;
    }
    return Done;
}

} // namespace

int Run(const QStringList& arguments) {
    Options options;
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return Done;
    }
    if (arguments.contains(QLatin1String("--version"))) {
        Print(QStringLiteral("kz9ctl ") + QCoreApplication::applicationVersion());
        return Done;
    }
    if (const std::optional<Failure> failure = Parse(arguments, options))
        return Say(*failure);
    const QString& command = options.command;
    const QStringList& operands = options.operands;
    const auto operandCount = [&](int count, const char* what) -> std::optional<Failure> {
        if (operands.size() != count)
            return Failure{BadInput, QStringLiteral("%1 takes %2").arg(command, QLatin1String(what))};
        return std::nullopt;
    };
    if (command.isEmpty()) {
        std::fputs(kUsage, stderr);
        return BadInput;
    }
    if (command == QLatin1String("ports"))
        return PortsCommand();

    // Every input is checked before the port is opened: bad input sends nothing.
    QList<int> indexes;
    QList<ConfigLine> lines;
    QString password;
    int level = 0;
    if (command == QLatin1String("read") || command == QLatin1String("watch")) {
        if (operands.isEmpty() && !(options.all && command == QLatin1String("read")))
            return Say({BadInput, QStringLiteral("%1 takes one or more indexes").arg(command)});
        const auto checked = IndexesOf(operands);
        if (const Failure* failure = std::get_if<Failure>(&checked))
            return Say(*failure);
        indexes = std::get<QList<int>>(checked);
    } else if (command == QLatin1String("write")) {
        if (const auto failure = operandCount(2, "an index and a value"))
            return Say(*failure);
        const auto checked = IndexOf(operands.at(0));
        if (const Failure* failure = std::get_if<Failure>(&checked))
            return Say(*failure);
        indexes = {std::get<int>(checked)};
        const QString& value = operands.at(1);
        const std::optional<ParameterRow> row = [&]() -> std::optional<ParameterRow> {
            const ParameterTable table = BuildParameterTable();
            for (const ParameterRow& r : table)
                if (r.meterIndex == indexes.first() && !r.name.isEmpty())
                    return r;
            return std::nullopt;
        }();
        bool isNumber = false;
        value.trimmed().toDouble(&isNumber);
        if ((!row || ParameterValue::IsNumericRow(*row)) && !isNumber)
            return Say(
                {BadInput,
                 QStringLiteral("value %1 for index %2 is not a number").arg(value).arg(indexes.first())});
        if (value.isEmpty() ||
            Module1::HasEmbeddedControl(ParameterValue::SetRequest(indexes.first(), value)) ||
            !Module1::CheckRequest(ParameterValue::SetRequest(indexes.first(), value)))
            return Say({BadInput, QStringLiteral("value %1 cannot be sent").arg(value)});
        level = 1;
    } else if (command == QLatin1String("save")) {
        if (const auto failure = operandCount(1, "a file name"))
            return Say(*failure);
        if (const QString reason = UnwritableNameReason(operands.at(0)); !reason.isEmpty())
            return Say({BadInput, QStringLiteral("cannot write %1: %2").arg(operands.at(0), reason)});
    } else if (command == QLatin1String("compare") || command == QLatin1String("recall")) {
        if (const auto failure = operandCount(1, "a file name"))
            return Say(*failure);
        const auto checked = FileLines(operands.at(0));
        if (const Failure* failure = std::get_if<Failure>(&checked))
            return Say(*failure);
        lines = std::get<QList<ConfigLine>>(checked);
        // A recall writes calibration data, which the configuration screen keeps for level 2.
        if (command == QLatin1String("recall"))
            level = 2;
    } else {
        return Say({BadInput, QStringLiteral("unknown command %1 (kz9ctl --help lists them)").arg(command)});
    }
    if (level > 0) {
        const auto given = Password(options);
        if (const Failure* failure = std::get_if<Failure>(&given))
            return Say(*failure);
        password = std::get<QString>(given);
    }

    Session session(options);
    if (const std::optional<Failure> failure = session.open())
        return Say(*failure);
    if (level > 0) {
        if (const std::optional<Failure> failure = session.logIn(std::move(password), level))
            return Say(*failure);
    }
    if (command == QLatin1String("read"))
        return ReadCommand(session, options, indexes);
    if (command == QLatin1String("write"))
        return WriteCommand(session, indexes.first(), operands.at(1));
    if (command == QLatin1String("save"))
        return SaveCommand(session, operands.at(0));
    if (command == QLatin1String("compare"))
        return CompareCommand(session, options, lines);
    if (command == QLatin1String("recall"))
        return RecallCommand(session, options, lines);
    return Say({BadInput, QStringLiteral("watch is not available yet")});
}

} // namespace Kz9Ctl
