#include "ComPortMap.h"
#include "Form1.h"
#include "Form_com_select.h"
#include "Form_unit_select.h"
#include "Module1.h"
#include "QtPrompts.h"
#include "SettingsStore.h"
#include "Startup.h"
#include "TerminationSignals.h"
#include "WindowSnapshots.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

struct CommandLine {
    CommandLine() {
        parser.setApplicationDescription(QStringLiteral("Service tool for KZ9 thermal mass flow meters."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(port);
        parser.addOption(connect);
        parser.addOption(factory);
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
};

void Identify(const char* program) {
    // Settings live under the executable's own name.
    QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(program)).completeBaseName());
    QCoreApplication::setApplicationVersion(QStringLiteral(KZ9_VERSION));
}

// --help and --version only print text: they must work where no display is, such as a terminal
// on a fresh install.
bool AsksOnlyForText(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        Identify(argv[0]);
        CommandLine line;
        line.parser.process(app);
        return 0;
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
    Module1 module(&prompts, &settings, &ports);
    module.FactoryMode = parser.isSet(factoryOption);

    Startup startup(module);
    // A desktop logout or a kill leaves like "Exit": the meter gets its farewell.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &app, [&startup] {
        if (Form1* form1 = startup.mainWindow())
            form1->Exit();
        else
            QCoreApplication::quit();
    });
    startup.setPrepareMainWindow([](Form1& form1) {
        form1.setEndProgram([] {
            std::fflush(nullptr);
            // The program ends at once: no window or timer gets another event.
            std::_Exit(0);
        });
        Form_unit_select::InstallOn(form1);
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
