#include "ConfigFiles.h"

#include "ConfigSnapshot.h"
#include "ConfigTransfer.h"
#include "Form_cfg_compare.h"
#include "History.h"
#include "LinkHold.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "UnitTables.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace {
const QString kFilePattern = QStringLiteral("*.txt");
const QString kReadError = QStringLiteral("Error detected with reading the file");
const QString kAccessRefusal = QStringLiteral("This critical data Need Access level 2 to change");

QString SaveQuestion(const QString& name) {
    return QStringLiteral("Saving configuration to ") + name + QStringLiteral(" ?");
}

QString RecallQuestion(const QString& name) {
    return QStringLiteral("Recall configuration from ") + name +
           QStringLiteral(" ?  ** Current calibration data will be lost **");
}

QString WriteQuestion(int differing) {
    return (differing == 1
                ? QStringLiteral("Write the file's value of 1 differing parameter to the meter?")
                : QStringLiteral("Write the file's values of %1 differing parameters to the meter?")
                      .arg(differing)) +
           QStringLiteral(" The other parameters are left as they are.");
}

QString MismatchText(const QString& line, const QString& reply) {
    return QStringLiteral("Error in setting data into KZ9.\r\nFile=") + ShownConfigLine(line) +
           QStringLiteral("     KZ9=") + ShownConfigLine(reply);
}

QString NotSavedText(const QString& name, const QString& reason) {
    return QStringLiteral(
               "The configuration was not saved to %1: %2. Any earlier file of that name is unchanged.")
        .arg(QDir::toNativeSeparators(name), reason);
}

QString UnansweredText(const QString& name, int unanswered, int total) {
    return QStringLiteral("The configuration was saved to %1, but %2 of the %3 indexes did not answer. "
                          "Their lines are empty, and the file cannot be recalled.")
        .arg(QDir::toNativeSeparators(name))
        .arg(unanswered)
        .arg(total);
}

QString UnreadableText(const QString& name, const QString& reason) {
    return QStringLiteral("Cannot read the file %1: %2").arg(QDir::toNativeSeparators(name), reason);
}

// The confirmation asked about a chosen file's name.
using Question = QString (*)(const QString& name);

// The name the user picks and, when there is a question, confirms with OK; empty when the user gave
// none or the screen closed meanwhile.
QString ChooseFile(Module1& module, const ScreenAlive& alive, Question question) {
    const QString name = module.PickFileName(kFilePattern);
    if (name.isEmpty() || !alive())
        return {};
    if (question &&
        (module.prompts().MsgBox(question(name), Prompts::Buttons::OkCancel) != Prompts::Answer::Ok ||
         !alive()))
        return {};
    return name;
}

// A file's values include the calibration data that the screen's own edits keep for level 2: below
// it a box says so and nothing is written.
bool LevelTwoGranted(Module1& module) {
    if (module.AccessLevel > 1)
        return true;
    module.prompts().MsgBox(kAccessRefusal);
    return false;
}

// How the screen's writing of one line of a file ended.
struct ScreenLineWritten : LineWritten {
    bool goOn = true; // false when the user ended the writing at the mismatch box
};

// A line written as a recall writes it, then the mismatch box when the meter does not hold the
// file's value, whose Cancel ends the writing. Nothing when the screen closed meanwhile.
std::optional<ScreenLineWritten> WriteScreenLine(Module1& module, const ScreenAlive& alive,
                                                 const ConfigLine& line) {
    const std::optional<LineWritten> written = WriteConfigLine(module, line, [&alive] { return alive(); });
    if (!written)
        return std::nullopt;
    ScreenLineWritten shown{*written};
    if (!written->accepted) {
        const Prompts::Answer answer =
            module.prompts().MsgBox(MismatchText(line.text, written->reply), Prompts::Buttons::OkCancel);
        if (!alive())
            return std::nullopt;
        shown.goOn = answer == Prompts::Answer::Ok;
    }
    return shown;
}

QList<ConfigLine> LinesOf(const QList<CompareRow>& rows) {
    QList<ConfigLine> lines;
    for (const CompareRow& row : rows)
        lines.append(row.line);
    return lines;
}

// After a file was written: the file may have changed the units, and the refresh shows the
// meter's, not the ones read before.
void ShowWhatTheMeterHolds(ConfigScreen& screen, const ScreenAlive& alive) {
    ReadUnitCodes(screen.module());
    if (alive())
        screen.UpdateCfgScreen();
}

// The chosen name and the file's checked lines; no lines when the user gave no name, the file could
// not be read or failed the check (a box has said so), or the screen closed meanwhile.
std::pair<QString, std::optional<QList<ConfigLine>>>
ChooseLines(Module1& module, const ScreenAlive& alive, Question question, const QList<int>& indexes) {
    const QString name = ChooseFile(module, alive, question);
    if (name.isEmpty())
        return {};
    QString error;
    const std::optional<QByteArray> content = ReadConfigFile(name, &error);
    if (!content) {
        module.prompts().MsgBox(UnreadableText(name, error));
        return {};
    }
    // The whole file is checked before anything is written: a bad line must not leave the meter
    // half-configured.
    std::optional<QList<ConfigLine>> lines = CheckConfigFile(*content, indexes);
    if (!lines)
        module.prompts().MsgBox(kReadError);
    if (!lines || !alive())
        return {};
    return {name, lines};
}
} // namespace

ConfigFiles::ConfigFiles(ConfigScreen& screen, const QString& indexList, const QTimer& liveReadings,
                         const ParameterTable& parameters)
    : ProcedureFamily(screen), m_indexList(indexList), m_liveReadings(liveReadings),
      m_parameters(parameters) {
    connectButton("Command_save_cfg", [this] { Save(); });
    connectButton("Command_recall_cfg", [this] { Recall(); });
    connectButton("Command_compare_cfg", [this] { Compare(); });
}

Form_cfg_compare* ConfigFiles::compareTable() const {
    return m_compareTable;
}

void ConfigFiles::Save() {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    Prompts& prompts = module.prompts();
    const ScreenAlive alive(screen, this);
    const QTimer& liveReadings = m_liveReadings;
    const QList<int> indexes = ConfigIndexes(m_indexList);
    if (indexes.isEmpty())
        return; // the screen is still opening

    const QString name = ChooseFile(module, alive, SaveQuestion);
    if (name.isEmpty())
        return;
    ConfigFileWriter file;
    if (!file.open(name)) {
        prompts.MsgBox(NotSavedText(name, file.error()));
        return;
    }

    auto* textfile = screen.window()->findChild<QLineEdit*>(QStringLiteral("Textfile"));
    textfile->show();
    int unanswered = 0;
    QList<SnapshotLine> snapshot;
    const bool read = ReadConfigIndexes(module, indexes, [&](int index, bool answered, const QString& reply) {
        if (!answered)
            ++unanswered;
        // A screen closed meanwhile ends the save; the unfinished file is dropped.
        if (!alive())
            return false;
        file.writeLine(reply);
        snapshot.append(SnapshotLineOf(index, answered, reply));
        textfile->setText(ShownConfigLine(reply));
        // Lets the window show the line, and the live readings take their turn: a save does not
        // hold the link between its reads.
        const int due = liveReadings.isActive() ? liveReadings.remainingTime() : -1;
        module.WaitMs(due >= 0 && due < kLiveTurnMs ? due + 1 : 1);
        return alive();
    });
    if (!read)
        return;
    textfile->hide();
    if (!file.commit()) {
        prompts.MsgBox(NotSavedText(name, file.error()));
        return;
    }
    if (History* history = module.audit().recording())
        history->recordSnapshot(SnapshotKind::SavedToFile, snapshot, name);
    if (unanswered > 0)
        prompts.MsgBox(UnansweredText(name, unanswered, int(indexes.size())));
}

void ConfigFiles::Recall() {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    const ScreenAlive alive(screen, this);
    if (!LevelTwoGranted(module))
        return;
    const QList<int> indexes = ConfigIndexes(m_indexList);
    if (indexes.isEmpty())
        return;

    std::optional<LinkHold> hold(std::in_place, module);
    const auto [name, lines] = ChooseLines(module, alive, RecallQuestion, indexes);
    if (!lines)
        return;
    const HistoryOrigin origin(module, SetOrigin::Recall, QDir::toNativeSeparators(name));

    auto* textfile = screen.window()->findChild<QLineEdit*>(QStringLiteral("Textfile"));
    screen.EnableWaitFlashMessage();
    textfile->show();
    for (const ConfigLine& line : *lines) {
        const std::optional<ScreenLineWritten> written = WriteScreenLine(module, alive, line);
        if (!written)
            return;
        if (!written->goOn)
            break;
        textfile->setText(ShownConfigLine(written->reply));
        module.WaitMs(1);
        if (!alive())
            return;
    }
    textfile->hide();
    screen.DisableWaitFlashMessage();
    hold.reset();
    ShowWhatTheMeterHolds(screen, alive);
}

void ConfigFiles::Compare() {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    const ScreenAlive alive(screen, this);
    const QList<int> indexes = ConfigIndexes(m_indexList);
    if (indexes.isEmpty())
        return;
    const auto [name, lines] = ChooseLines(module, alive, nullptr, indexes);
    if (!lines)
        return;
    const std::optional<QList<CompareRow>> rows = readRows(*lines);
    if (!rows)
        return;

    if (m_compareTable)
        m_compareTable->close();
    m_compareTable = new Form_cfg_compare(name, *rows, screen.window());
    connect(m_compareTable, &Form_cfg_compare::writeAsked, this,
            [this, file = name] { runExclusive([this, &file] { WriteDiffering(file); }); });
    m_compareTable->show();
    m_compareTable->raise();
}

std::optional<QList<CompareRow>> ConfigFiles::readRows(const QList<ConfigLine>& lines) {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    const ScreenAlive alive(screen, this);
    const ParameterTable& parameters = m_parameters;
    const LinkHold hold(module);
    auto* progress = screen.window()->findChild<QProgressBar*>(QStringLiteral("Progress_compare"));
    progress->setRange(0, int(lines.size()));
    progress->setValue(0);
    progress->show();
    QList<CompareRow> rows;
    for (const ConfigLine& line : lines) {
        QString reply;
        const bool answered = module.Transact(line.readRequest + QLatin1Char('\r'), reply);
        if (!alive())
            return std::nullopt;
        rows.append(CompareRow::Of(line, ParameterNameOf(parameters, line.index), answered, reply));
        progress->setValue(int(rows.size()));
    }
    progress->hide();
    return rows;
}

void ConfigFiles::WriteDiffering(const QString& fileName) {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    const ScreenAlive alive(screen, this);
    const QPointer<Form_cfg_compare> table(m_compareTable);
    if (!LevelTwoGranted(module) || !alive() || !table)
        return;
    QList<int> differing;
    for (int i = 0; i < table->rows().size(); ++i)
        if (table->rows().at(i).differs)
            differing.append(i);
    if (differing.isEmpty())
        return;
    if (module.prompts().MsgBox(WriteQuestion(int(differing.size())), Prompts::Buttons::OkCancel) !=
            Prompts::Answer::Ok ||
        !alive() || !table)
        return;

    table->Command_write->setEnabled(false);
    {
        const LinkHold hold(module);
        const HistoryOrigin origin(module, SetOrigin::Recall, QDir::toNativeSeparators(fileName));
        for (const int i : differing) {
            const CompareRow row = table->rows().at(i);
            const std::optional<ScreenLineWritten> written = WriteScreenLine(module, alive, row.line);
            if (!written)
                return;
            // The table closed meanwhile ends the writing; what was written stays.
            if (!table)
                break;
            table->showRow(i, CompareRow::Of(row.line, row.name, written->answered, written->reply));
            if (!written->goOn)
                break;
        }
    }
    if (table) {
        const std::optional<QList<CompareRow>> rows = readRows(LinesOf(table->rows()));
        if (!rows)
            return;
        if (table)
            table->showRows(*rows);
    }
    ShowWhatTheMeterHolds(screen, alive);
}
