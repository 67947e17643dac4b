#include "Kz9Ctl.h"
#include "ReportModule.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    const QStringList arguments = Kz9Ctl::Arguments(argc, argv);
    if (Kz9Ctl::WantsReport(arguments))
        return Kz9Ctl::RunReportModule(argc, argv);
    QCoreApplication app(argc, argv);
    Kz9Ctl::NameApplication();
    return Kz9Ctl::Run(arguments);
}
