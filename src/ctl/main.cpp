#include "Kz9Ctl.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The desktop tool's settings (its port pins) and its service history.
    QCoreApplication::setApplicationName(QStringLiteral("kz9-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KZ9_VERSION));
    return Kz9Ctl::Run(app.arguments().mid(1));
}
