#include "ConfigFiles.h"

#include "Form_cfg_compare.h"
#include "LinkHold.h"
#include "Module1.h"
#include "NumberText.h"
#include "ProcedureScreen.h"
#include "Prompts.h"
#include "UnitTables.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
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

// The request of a line without its CR passes the link's checks: a line that would put a control
// character or a second command on the line is never sent.
bool Sendable(const QString& request) {
    return Module1::CheckRequest(request) && !Module1::HasEmbeddedControl(request);
}

QString ParameterName(const ParameterTable& table, int index) {
    const int end = ParameterListEnd(table);
    for (int row = 0; row < end; ++row)
        if (table.at(row).meterIndex == index)
            return table.at(row).name;
    return {};
}

// Raised for the length of a procedure.
class Running {
public:
    explicit Running(bool& flag) : m_flag(flag) { flag = true; }
    ~Running() { m_flag = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& m_flag;
};
} // namespace

ConfigFiles::ConfigFiles(ProcedureScreen& screen, const ParameterTable& parameters)
    : QObject(screen.window()), m_screen(screen), m_parameters(parameters) {
    const std::pair<const char*, void (ConfigFiles::*)()> buttons[] = {
        {"Command_save_cfg", &ConfigFiles::Save},
        {"Command_recall_cfg", &ConfigFiles::Recall},
        {"Command_compare_cfg", &ConfigFiles::Compare}};
    for (const auto& [name, procedure] : buttons) {
        if (auto* button = screen.window()->findChild<QPushButton*>(QLatin1String(name)))
            connect(button, &QPushButton::clicked, this, [this, procedure] { run(procedure); });
    }
}

Form_cfg_compare* ConfigFiles::compareTable() const {
    return m_compareTable;
}

void ConfigFiles::run(void (ConfigFiles::*procedure)()) {
    // A click while another file procedure waits would interleave two of them on the link and the
    // picker: it is not taken.
    if (m_running)
        return;
    // The screen keeps this object alive until the procedure returns; after every wait the
    // procedure only asks whether the screen is still open.
    m_screen.runHeld([this, procedure] {
        const Running running(m_running);
        (this->*procedure)();
    });
}

void ConfigFiles::Save() {
    ProcedureScreen& screen = m_screen;
    Module1& module = screen.module();
    Prompts& prompts = module.prompts();
    const QList<int> indexes = ConfigIndexes(screen.configIndexList());
    if (indexes.isEmpty())
        return; // the screen is still opening

    const QString name = chooseFile(SaveQuestion);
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
    for (const int index : indexes) {
        QString reply;
        if (!module.Transact(QStringLiteral("R %1\r").arg(index), reply))
            ++unanswered;
        // A screen closed meanwhile ends the save; the unfinished file is dropped.
        if (!screen.isOpen())
            return;
        file.writeLine(reply);
        textfile->setText(ShownConfigLine(reply));
        // Lets the window show the line, and the live readings take their turn: a save does not
        // hold the link between its reads.
        const int due = screen.msToLiveReadings();
        module.WaitMs(due >= 0 && due < kLiveTurnMs ? due + 1 : 1);
        if (!screen.isOpen())
            return;
    }
    textfile->hide();
    if (!file.commit()) {
        prompts.MsgBox(NotSavedText(name, file.error()));
        return;
    }
    if (unanswered > 0)
        prompts.MsgBox(UnansweredText(name, unanswered, int(indexes.size())));
}

void ConfigFiles::Recall() {
    ProcedureScreen& screen = m_screen;
    Module1& module = screen.module();
    Prompts& prompts = module.prompts();
    // A recall writes the calibration data that the screen's own edits keep for level 2.
    if (module.AccessLevel <= 1) {
        prompts.MsgBox(kAccessRefusal);
        return;
    }
    const QList<int> indexes = ConfigIndexes(screen.configIndexList());
    if (indexes.isEmpty())
        return;

    LinkHold hold(module);
    const std::optional<QList<ConfigLine>> lines = chooseLines(RecallQuestion).second;
    if (!lines)
        return;

    auto* textfile = screen.window()->findChild<QLineEdit*>(QStringLiteral("Textfile"));
    screen.EnableWaitFlashMessage();
    textfile->show();
    for (const ConfigLine& line : *lines) {
        const QString set = QLatin1Char('S') + line.text.mid(1) + QLatin1Char('\r');
        QString reply;
        bool accepted = false;
        for (int attempt = 0; attempt < kAttempts && !accepted; ++attempt) {
            module.TransactSettled(set, reply);
            if (!screen.isOpen())
                return;
            module.WaitMs(kSettleMs);
            if (!screen.isOpen())
                return;
            const bool readBack = module.Transact(line.readRequest + QLatin1Char('\r'), reply);
            if (!screen.isOpen())
                return;
            // Numbers compared by value: the meter writes its own number of decimals. The reply's
            // value starts after its own second blank, however the meter echoes the index.
            accepted = Sendable(set) && readBack &&
                       LeadingNumber(line.value) == LeadingNumber(ValueAfterSecondBlank(reply));
        }
        if (!accepted) {
            const Prompts::Answer answer =
                prompts.MsgBox(MismatchText(line.text, reply), Prompts::Buttons::OkCancel);
            if (!screen.isOpen())
                return;
            if (answer != Prompts::Answer::Ok)
                break;
        }
        textfile->setText(ShownConfigLine(reply));
        module.WaitMs(1);
        if (!screen.isOpen())
            return;
    }
    textfile->hide();
    screen.DisableWaitFlashMessage();
    hold.release();
    // The file may have changed the units; the refresh shows the meter's, not the ones read before.
    ReadUnitCodes(module);
    if (screen.isOpen())
        screen.UpdateCfgScreen();
}

void ConfigFiles::Compare() {
    ProcedureScreen& screen = m_screen;
    Module1& module = screen.module();
    if (screen.configIndexList().isEmpty())
        return;
    const auto [name, lines] = chooseLines(nullptr);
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
        if (!screen.isOpen())
            return;
        rows.append(CompareRow::Of(line, ParameterName(m_parameters, line.index), answered, reply));
        progress->setValue(int(rows.size()));
    }
    progress->hide();

    if (m_compareTable)
        m_compareTable->close();
    m_compareTable = new Form_cfg_compare(name, rows, screen.window());
    m_compareTable->show();
    m_compareTable->raise();
}

QString ConfigFiles::chooseFile(Question question) {
    const QString name = m_screen.module().PickFileName(kFilePattern);
    if (name.isEmpty() || !m_screen.isOpen())
        return {};
    if (question && (m_screen.module().prompts().MsgBox(question(name), Prompts::Buttons::OkCancel) !=
                         Prompts::Answer::Ok ||
                     !m_screen.isOpen()))
        return {};
    return name;
}

std::pair<QString, std::optional<QList<ConfigLine>>> ConfigFiles::chooseLines(Question question) {
    const QString name = chooseFile(question);
    if (name.isEmpty())
        return {};
    std::optional<QList<ConfigLine>> lines = readFile(name);
    if (!m_screen.isOpen())
        return {};
    return {name, lines};
}

std::optional<QList<ConfigLine>> ConfigFiles::readFile(const QString& name) {
    Prompts& prompts = m_screen.module().prompts();
    QString error;
    const std::optional<QByteArray> content = ReadConfigFile(name, &error);
    if (!content) {
        prompts.MsgBox(UnreadableText(name, error));
        return std::nullopt;
    }
    // The whole file is checked before anything is written: a bad line must not leave the meter
    // half-configured.
    const std::optional<QList<ConfigLine>> lines =
        CheckConfigFile(*content, ConfigIndexes(m_screen.configIndexList()));
    if (!lines)
        prompts.MsgBox(kReadError);
    return lines;
}
