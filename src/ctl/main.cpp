#include "HistoryCommands.h"
#include "Kz9Ctl.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Only a report draws (fonts, pages): it gets Qt Gui on the offscreen platform, which needs no
    // display; every other command stays on the core alone.
    std::unique_ptr<QCoreApplication> app;
    if (Kz9Ctl::WantsDocument(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The desktop tool's settings (its port pins, the technician) and its service history.
    QCoreApplication::setApplicationName(QStringLiteral("kz9-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KZ9_VERSION));
    return Kz9Ctl::Run(arguments);
}
