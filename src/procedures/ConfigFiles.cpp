#include "ConfigFiles.h"

#include "ConfigSnapshot.h"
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

// Whether the link sends the request at all: one that would carry a control character (a second
// command) or is too long never leaves.
bool Sendable(const QString& request) {
    return Module1::CheckRequest(request) && !Module1::HasEmbeddedControl(request);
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
    Prompts& prompts = module.prompts();
    const ScreenAlive alive(screen, this);
    // A recall writes the calibration data that the screen's own edits keep for level 2.
    if (module.AccessLevel <= 1) {
        prompts.MsgBox(kAccessRefusal);
        return;
    }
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
        const QString set = QLatin1Char('S') + line.text.mid(1) + QLatin1Char('\r');
        QString reply;
        bool accepted = false;
        for (int attempt = 0; attempt < kAttempts && !accepted; ++attempt) {
            module.TransactSettled(set, reply);
            if (!alive())
                return;
            module.WaitMs(kSettleMs);
            if (!alive())
                return;
            const bool readBack = module.Transact(line.readRequest + QLatin1Char('\r'), reply);
            if (!alive())
                return;
            // Numbers compared by value: the meter writes its own number of decimals. The reply's
            // value starts after its own second blank, however the meter echoes the index.
            accepted = Sendable(set) && readBack &&
                       LeadingNumber(line.value) == LeadingNumber(ValueAfterSecondBlank(reply));
        }
        if (!accepted) {
            const Prompts::Answer answer =
                prompts.MsgBox(MismatchText(line.text, reply), Prompts::Buttons::OkCancel);
            if (!alive())
                return;
            if (answer != Prompts::Answer::Ok)
                break;
        }
        textfile->setText(ShownConfigLine(reply));
        module.WaitMs(1);
        if (!alive())
            return;
    }
    textfile->hide();
    screen.DisableWaitFlashMessage();
    hold.reset();
    // The file may have changed the units; the refresh shows the meter's, not the ones read before.
    ReadUnitCodes(module);
    if (alive())
        screen.UpdateCfgScreen();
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

    const LinkHold hold(module);
    auto* progress = screen.window()->findChild<QProgressBar*>(QStringLiteral("Progress_compare"));
    progress->setRange(0, int(lines->size()));
    progress->setValue(0);
    progress->show();
    QList<CompareRow> rows;
    for (const ConfigLine& line : *lines) {
        QString reply;
        const bool answered = module.Transact(line.readRequest + QLatin1Char('\r'), reply);
        if (!alive())
            return;
        rows.append(CompareRow::Of(line, ParameterNameOf(m_parameters, line.index), answered, reply));
        progress->setValue(int(rows.size()));
    }
    progress->hide();

    if (m_compareTable)
        m_compareTable->close();
    m_compareTable = new Form_cfg_compare(name, rows, screen.window());
    m_compareTable->show();
    m_compareTable->raise();
}
