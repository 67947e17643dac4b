/*
 * The command line client's core turns one command line into one meter command and an Exit code.
 * Run answers --help and --version, parses the options and sends ports and history off before any
 * meter work. It then checks every operand of a meter command (indexes, a write's value, file
 * names, a configuration file) and works out a login level, all before a Session exists. Only then
 * does it open the session, log in when the level is above zero and call the command function. The
 * command functions talk through session.module(), check session.stopped() after transactions and
 * report through Print and Say, while ReadRows serves both compare and recall --only-different.
 */
#include "Kz9Ctl.h"

#include "ConfigTransfer.h"
#include "CtlSession.h"
#include "FileNames.h"
#include "HistoryCommands.h"
#include "NumberText.h"
#include "ParameterValue.h"
#include "UnitTables.h"
#include "ValueText.h"
#include "WatchCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>
#include <variant>

namespace Kz9Ctl {
namespace {

// IndexOf accepts 0 through this value inclusive, so "300" passes and "301" fails with BadInput.
constexpr int kMaxIndex = 300; // the highest index the link sends
// Printed to standard output for --help, and to standard error with BadInput when no command is
// given.
constexpr auto kUsage =
    "usage: kz9ctl [--port COM<n>|PATH] [--modem NUMBER] [--password-file FILE] [--login] [--json]\n"
    "              [--trace] [--history FILE | --no-history]\n"
    "              ports | read INDEX...|--all | write INDEX VALUE | save FILE | compare FILE\n"
    "              | recall [--only-different] FILE | watch INDEX... [--period S] [--count N]\n"
    "              | history [SERIAL] | report VISIT|last -o FILE.pdf\n";

// A parameter index from the command line, or the failure that says why it is none.
std::variant<int, Failure> IndexOf(const QString& text) {
    // toInt leaves ok false for text such as "12a" or an empty string, so those fail like an
    // out-of-range number.
    bool ok = false;
    const int index = text.toInt(&ok);
    if (!ok || index < 0 || index > kMaxIndex)
        return Failure{
            BadInput, QStringLiteral("index %1 is not a parameter index (0 to %2)").arg(text).arg(kMaxIndex)};
    return index;
}

// Stops at the first bad text and returns its failure, so "5 x 400" reports only "x"; an empty
// list gives an empty list, which Run rejects unless it is read --all.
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
    // On a failed read, ReadConfigFile's error text goes into the message next to the file name in
    // native separators.
    const std::optional<QByteArray> content = ReadConfigFile(name, &error);
    if (!content)
        return Failure{
            BadInput,
            QStringLiteral("cannot read the file %1: %2").arg(QDir::toNativeSeparators(name), error)};
    // One line that is not a reply to the read of a listed index rejects the whole file, so no
    // partial configuration reaches compare or recall.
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
    // The password file wins over KZ9_PASSWORD, which wins over the terminal; only the first line
    // is read and trimmed, so its line end is dropped and an empty file gives an empty password.
    if (!options.passwordFile.isEmpty()) {
        QFile file(options.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return Failure{BadInput, QStringLiteral("cannot read the password file %1: %2")
                                         .arg(options.passwordFile, file.errorString())};
        return QString::fromLocal8Bit(file.readLine()).trimmed();
    }
    if (qEnvironmentVariableIsSet("KZ9_PASSWORD"))
        return qEnvironmentVariable("KZ9_PASSWORD");
    // When the prompt gives nothing, the failure below names the command and the three ways to
    // give a password.
    if (std::optional<QString> typed = AskPasswordOnTerminal(QStringLiteral("Password: ")))
        return *typed;
    return Failure{BadInput,
                   QStringLiteral("%1 needs a password: set KZ9_PASSWORD, give --password-file FILE "
                                  "or run it on a terminal")
                       .arg(options.command)};
}

// With --all, the model's table is loaded first and every row before ParameterListEnd is read in
// table order; otherwise each asked index is read with its table row, or an empty ParameterRow
// when the table has none.
int ReadCommand(Session& session, const Options& options, const QList<int>& asked) {
    Module1& module = session.module();
    Parameters& parameters = session.parameters();
    QList<std::pair<int, ParameterRow>> rows;
    if (options.all) {
        // A model that cannot be loaded is reported as the session's no-answer failure before any
        // value is read.
        if (!parameters.loadModel())
            return Say(session.noAnswer());
        const int end = ParameterListEnd(parameters.table());
        for (int row = 0; row < end; ++row)
            rows.append({parameters.table()[row].meterIndex, parameters.table()[row]});
    } else {
        for (const int index : asked)
            rows.append({index, parameters.rowOf(index).value_or(ParameterRow{})});
    }
    // Unit codes are read once, and only when some row carries a unit, so that CellText can render
    // values with module.units.
    if (std::any_of(rows.cbegin(), rows.cend(), [](const auto& r) { return r.second.unitType != UnitNone; }))
        ReadUnitCodes(module);
    QJsonArray json;
    for (const auto& [index, row] : rows) {
        QString reply;
        // The first index that gets no reply ends the whole command; session.stopped() tells an
        // interruption from a silent meter.
        if (!module.Transact(ParameterValue::ReadRequest(index), reply))
            return Say(session.stopped() ? Interruption() : session.noAnswer());
        const QString value = ParameterValue::CellText(row, index, reply, module.units).trimmed();
        if (options.json)
            json.append(QJsonObject{{QStringLiteral("index"), index},
                                    {QStringLiteral("name"), row.name},
                                    {QStringLiteral("value"), value}});
        else if (!Print(QStringLiteral("%1\t%2\t%3").arg(index).arg(row.name, value)))
            return Done;
    }
    // In JSON mode nothing is printed until every index has answered, so the output is one whole
    // array or nothing.
    if (options.json)
        Print(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return Done;
}

int WriteCommand(Session& session, int index, const QString& value) {
    Module1& module = session.module();
    const ParameterRow row = session.parameters().rowOf(index).value_or(ParameterRow{});
    QString reply;
    {
        const HistoryOrigin origin(module, SetOrigin::Edit, QStringLiteral("kz9ctl"));
        // The result is not tested here; the read-back that follows decides whether the write
        // took.
        module.TransactSettled(ParameterValue::SetRequest(index, value), reply);
    }
    if (session.stopped())
        return Say(Interruption());
    if (!module.Transact(ParameterValue::ReadRequest(index), reply))
        return Say(session.noAnswer());
    const QString shown = ParameterValue::CellText(row, index, reply, module.units).trimmed();
    const QString readBack = ValueAfterSecondBlank(reply);
    // Numeric rows and indexes without a named row compare through SameConfigValue; text rows must
    // match exactly once both sides are trimmed.
    const bool same = ParameterValue::IsNumericRow(row) || row.name.isEmpty()
                          ? SameConfigValue(value, readBack)
                          : readBack.trimmed() == value.trimmed();
    // A mismatch exits with Difference and shows the value as the meter renders it next to the
    // value that was asked for.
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
    // A backup with a line missing is no backup: the first index that does not answer ends the save
    // (a dead meter would otherwise take every index's time-outs).
    std::optional<int> missed;
    const QList<int> indexes = ConfigIndexes(ConfigFileIndexList());
    // The callback returns false to stop the read: at the first silent index, or once the session
    // is stopped.
    const bool read = ReadConfigIndexes(module, indexes, [&](int index, bool answered, const QString& reply) {
        if (!answered) {
            missed = index;
            return false;
        }
        file.writeLine(reply);
        return !session.stopped();
    });
    // An unfinished file is dropped; an earlier file of that name stays as it was.
    if (missed == indexes.first())
        return Say(session.noAnswer());
    // A silent first index means no meter and gets the plain no-answer failure above; a later
    // silent index is named in the message.
    if (missed)
        return Say({NoAnswer, QStringLiteral("index %1 did not answer; %2 is unchanged")
                                  .arg(*missed)
                                  .arg(QDir::toNativeSeparators(name))});
    // A stopped read with no index missed can only be an interruption.
    if (!read)
        return Say({Interrupted,
                    QStringLiteral("interrupted; %1 is unchanged").arg(QDir::toNativeSeparators(name))});
    // The file is committed only after every index has answered and been written.
    if (!file.commit())
        return Say({BadInput,
                    QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(name), file.error())});
    return Done;
}

// A silent first line means no meter and fails the whole read, while later silent lines become
// rows marked unanswered; an interruption is checked after every transaction, before that test.
std::variant<QList<CompareRow>, Failure> ReadRows(Session& session, const QList<ConfigLine>& lines) {
    const Parameters& parameters = session.parameters();
    QList<CompareRow> rows;
    for (const ConfigLine& line : lines) {
        QString reply;
        // The file line's read request is sent with a carriage return appended.
        const bool answered = session.module().Transact(line.readRequest + QLatin1Char('\r'), reply);
        if (session.stopped())
            return Interruption();
        if (!answered && rows.isEmpty())
            return session.noAnswer();
        rows.append(CompareRow::Of(line, ParameterNameOf(parameters.table(), line.index), answered, reply));
    }
    return rows;
}

// The exit is Difference when any row differs and Done otherwise, so three differing rows give
// Difference whether or not they print.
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

// The HistoryOrigin spans the whole recall and carries the file name; lines is taken by value so
// --only-different can replace it with just the differing lines.
int RecallCommand(Session& session, const Options& options, QList<ConfigLine> lines) {
    const HistoryOrigin origin(session.module(), SetOrigin::Recall,
                               QDir::toNativeSeparators(options.operands.at(0)));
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
        // Recall stops at the first line that fails, and lines written before it stay written; a
        // missing result means the stop callback asked to end.
        const std::optional<LineWritten> written =
            WriteConfigLine(module, line, [&] { return !session.stopped(); });
        if (!written)
            return Say(Interruption());
        if (!written->answered)
            return Say(session.noAnswer());
        // A rejected line shows the meter's read-back against the file's value, both rendered by
        // ShownConfigLine.
        if (!written->accepted)
            return Say({Difference, QStringLiteral("index %1 reads back %2, not %3")
                                        .arg(line.index)
                                        .arg(ShownConfigLine(ValueAfterSecondBlank(written->reply)),
                                             ShownConfigLine(line.value))});
    }
    return Done;
}

// Lists COM1 through kLastPort that map to a device, skips unmapped numbers, stops at the first
// failed Print and always returns Done.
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

// argv[0], the program's own name, is skipped.
QStringList Arguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Sets the same name and version as main, for a process whose application object was made
// elsewhere.
void NameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("kz9-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KZ9_VERSION));
}

int Run(const QStringList& arguments) {
    Options options;
    // --help and --version are found anywhere on the line before Parse runs, so they win even over
    // a bad option.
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
    // Demands an exact count: "write 5" fails with "write takes an index and a value".
    const auto operandCount = [&](int count, const char* what) -> std::optional<Failure> {
        if (operands.size() != count)
            return Failure{BadInput, QStringLiteral("%1 takes %2").arg(command, QLatin1String(what))};
        return std::nullopt;
    };
    if (command.isEmpty()) {
        std::fputs(kUsage, stderr);
        return BadInput;
    }
    // ports and history need no meter, so they run before the operand checks and the port.
    if (command == QLatin1String("ports"))
        return PortsCommand();
    if (command == QLatin1String("history"))
        return HistoryCommand(options);

    // Every input is checked before the port is opened: bad input sends nothing.
    QList<int> indexes;
    QList<ConfigLine> lines;
    QString password;
    int level = 0;
    if (command == QLatin1String("read") || command == QLatin1String("watch")) {
        // Only read --all may come without indexes; watch always needs at least one.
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
        // The row is looked up in a table built locally, with no meter, and must match the index
        // and have a name.
        const std::optional<ParameterRow> row = [&]() -> std::optional<ParameterRow> {
            const ParameterTable table = BuildParameterTable();
            for (const ParameterRow& r : table)
                if (r.meterIndex == indexes.first() && !r.name.isEmpty())
                    return r;
            return std::nullopt;
        }();
        // As the meter reads it: "nan" or "inf" would pass QString::toDouble, and are no number.
        if ((!row || ParameterValue::IsNumericRow(*row)) && !ValueText::IsWholeNumberText(value))
            return Say(
                {BadInput,
                 QStringLiteral("value %1 for index %2 is not a number").arg(value).arg(indexes.first())});
        // An empty value, embedded control characters or a request that fails Module1's check is
        // refused before the port is opened.
        if (value.isEmpty() ||
            Module1::HasEmbeddedControl(ParameterValue::SetRequest(indexes.first(), value)) ||
            !Module1::CheckRequest(ParameterValue::SetRequest(indexes.first(), value)))
            return Say({BadInput, QStringLiteral("value %1 cannot be sent").arg(value)});
        // A write needs a level 1 login.
        level = 1;
    } else if (command == QLatin1String("save")) {
        if (const auto failure = operandCount(1, "a file name"))
            return Say(*failure);
        // An unwritable target is refused before the port is opened, so a save that cannot be kept
        // sends nothing.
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
    // --login: a command that needs none logs in all the same.
    if (options.login)
        level = std::max(level, 1);
    // The password is obtained before the session exists, so a missing password opens no port.
    if (level > 0) {
        const auto given = Password(options);
        if (const Failure* failure = std::get_if<Failure>(&given))
            return Say(*failure);
        password = std::get<QString>(given);
    }

    // A run that logs in sends set requests: its visit goes into the service history.
    Session session(options, level > 0);
    if (const std::optional<Failure> failure = session.open())
        return Say(*failure);
    if (level > 0) {
        // The password is moved into logIn; a refused login ends the run before any command is
        // sent.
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
    // Only watch can reach this point, since every other command returned above or was refused as
    // unknown.
    return WatchCommand(session, options, indexes);
}

} // namespace Kz9Ctl
