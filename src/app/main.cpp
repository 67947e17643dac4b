#include "ComPortMap.h"
#include "Form1.h"
#include "Form_com_select.h"
#include "Form_file_select.h"
#include "Form_unit_select.h"
#include "History.h"
#include "Module1.h"
#include "QtPrompts.h"
#include "ServiceRecord.h"
#include "SettingsStore.h"
#include "Startup.h"
#include "TerminationSignals.h"
#include "VerifyHistoryCommand.h"
#include "WindowSnapshots.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#ifdef Q_OS_WIN
#include <QSessionManager>
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

struct CommandLine {
    CommandLine() {
        parser.setApplicationDescription(QStringLiteral("Service tool for KZ9 thermal mass flow meters."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(port);
        parser.addOption(connect);
        parser.addOption(factory);
        parser.addOption(history);
        parser.addOption(noHistory);
        parser.addOption(verifyHistory);
    }

    QCommandLineParser parser;
    const QCommandLineOption port{QStringLiteral("port"),
                                  QStringLiteral("Use device PATH as COM<n> for this run (repeatable)."),
                                  QStringLiteral("COM<n>=PATH")};
    const QCommandLineOption connect{QStringLiteral("connect"),
                                     QStringLiteral("Press OK in the port choice window at once.")};
    const QCommandLineOption factory{
        QStringLiteral("factory"),
        QStringLiteral("Show the factory procedures of the configuration screen (EE initialise and backup, "
                       "clear maximum temperature, sensor auto-calibration, 4-20 mA output calibration).")};
    const QCommandLineOption history{
        QStringLiteral("history"),
        QStringLiteral("Keep the service history in FILE instead of the default one."),
        QStringLiteral("FILE")};
    const QCommandLineOption noHistory{QStringLiteral("no-history"),
                                       QStringLiteral("Run without a service history.")};
    const QCommandLineOption verifyHistory{
        QStringLiteral("verify-history"),
        QStringLiteral(
            "Check that the service history is intact, print what was found and leave: exit status 0 "
            "for an intact history, 1 for one changed outside the tool, 2 for a file that cannot be "
            "read.")};

    // Both history options at once is a mistake, not a choice.
    std::optional<HistoryChoice> historyChoice() const {
        if (parser.isSet(history) && parser.isSet(noHistory))
            return std::nullopt;
        return HistoryChoice{parser.isSet(noHistory), parser.value(history)};
    }
};

void Identify(const char* program) {
    // Settings live under the executable's own name.
    QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(program)).completeBaseName());
    QCoreApplication::setApplicationVersion(QStringLiteral(KZ9_VERSION));
}

// --help, --version and --verify-history only print text: they must work where no display is, such
// as a terminal on a fresh install or a quality department's script.
bool AsksOnlyForText(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version" ||
            arg == "--verify-history")
            return true;
    }
    return false;
}

int Excluding(const char* option, const char* other) {
    std::fprintf(stderr, "kz9-service: %s and %s exclude each other\n", option, other);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        Identify(argv[0]);
        CommandLine line;
        line.parser.process(app);
        const std::optional<HistoryChoice> choice = line.historyChoice();
        if (!choice)
            return Excluding("--history", "--no-history");
        if (choice->off)
            return Excluding("--verify-history", "--no-history");
        QTextStream out(stdout);
        return VerifyHistoryCommand(choice->filePath(), out);
    }
    QApplication app(argc, argv);
    Identify(argv[0]);
    QApplication::setApplicationDisplayName(QStringLiteral("KZ9 Service Tool"));
    CommandLine line;
    QCommandLineParser& parser = line.parser;
    const QCommandLineOption& portOption = line.port;
    const QCommandLineOption& connectOption = line.connect;
    const QCommandLineOption& factoryOption = line.factory;
    parser.process(app);
    const std::optional<HistoryChoice> historyChoice = line.historyChoice();
    if (!historyChoice)
        return Excluding("--history", "--no-history");

    QtSettingsStore settings;
    ComPortMap ports(&settings);
    // The first port named is the meter's; another may be the bench voltmeter's COM2.
    int meterPort = 0;
    for (const QString& option : parser.values(portOption)) {
        if (!ports.addOverride(option)) {
            std::fprintf(stderr, "kz9-service: --port expects COM<n>=PATH with n from 1 to 15, not %s\n",
                         qPrintable(option));
            return 2;
        }
        if (meterPort == 0)
            meterPort = option.mid(3, option.indexOf(QLatin1Char('=')) - 3).toInt();
    }
    QtPrompts prompts;
    // The service history of this run, which outlives the link that records into it; the main
    // window's load opens its file.
    History history(*historyChoice);
    Module1 module(&prompts, &settings, &ports);
    UseFileSelectWindow(module);
    module.FactoryMode = parser.isSet(factoryOption);
    module.setHistory(&history);
    // The History window and the service report, offered by the main window.
    ServiceRecord serviceRecord(module, history);

    Startup startup(module);
    // A desktop logout or a kill leaves like "Exit": the meter gets its farewell.
    const auto leave = [&startup] {
        if (Form1* form1 = startup.mainWindow())
            form1->Exit();
        else
            QCoreApplication::quit();
    };
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &app, leave);
#ifdef Q_OS_WIN
    // A Windows logout or shutdown reaches a windowed program only through the session manager; on
    // Linux it comes as a termination signal.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&leave](QSessionManager&) { leave(); });
#endif
    startup.setPrepareMainWindow([&serviceRecord](Form1& form1) {
        form1.setEndProgram([] {
            std::fflush(nullptr);
            // The program ends at once: no window or timer gets another event.
            std::_Exit(0);
        });
        Form_unit_select::InstallOn(form1);
        serviceRecord.installOn(form1);
        serviceRecord.setHooks(ServiceRecord::ToolHooks(form1));
    });
    // Closing the port choice window instead of OK ends the program.
    QObject::connect(&startup, &Startup::cancelled, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    Form_com_select* select = startup.Begin();
    // The first port named on the command line is the meter meant for this run.
    if (meterPort != 0)
        select->Combo_com_select->setCurrentIndex(meterPort);
    if (parser.isSet(connectOption))
        QTimer::singleShot(0, select->Command_ok, &QPushButton::click);
    WindowSnapshots::FromEnvironment(&app);
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}
