/*
 * Runs the report command out of a separately loaded library. WantsReport parses the command line
 * to tell whether its command is report. RunReportModule walks the folders from
 * ReportModuleFolders in order, loads the first file that exists and hands argc and argv to its
 * exported entry. A file that exists but will not load, or lacks the entry, ends the search with
 * MissingModule instead of moving on to the next folder.
 */
#include "ReportModule.h"

#include "CtlOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace Kz9Ctl {

namespace {
using ReportMain = int (*)(int argc, char* argv[]);

// The running program's folder, without an application object to ask.
QString ProgramFolder() {
#ifdef Q_OS_WIN
    // The buffer holds 32768 wide characters; the size returned is the count copied, and it cuts
    // the string.
    std::wstring path(32768, L'\0');
    const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    return QFileInfo(QString::fromWCharArray(path.data(), int(size))).absolutePath();
#else
    // /proc/self/exe links to the running program's file.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
#endif
}
} // namespace

bool WantsReport(const QStringList& arguments) {
    Options options;
    // A command line that fails to parse is not a report, and its error is left for Run to report.
    return !Parse(arguments, options) && options.command == QLatin1String("report");
}

QStringList ReportModuleFolders(const QString& programFolder) {
    // cleanPath folds the joined relative part into a plain path.
    return {programFolder,
            QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(KZ9CTL_MODULE_FROM_PROGRAM))};
}

int RunReportModule(int argc, char* argv[]) {
    const QString name = QStringLiteral(KZ9CTL_REPORT_MODULE);
    QStringList folders = ReportModuleFolders(ProgramFolder());
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        QLibrary module(path);
        // Mapped until the process ends: Qt's own teardown at exit may still reach what the module
        // registered with it.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (!module.load())
            return Say({MissingModule, QStringLiteral("cannot load the report module %1: %2")
                                           .arg(QDir::toNativeSeparators(path), module.errorString())});
        if (const auto entry = reinterpret_cast<ReportMain>(module.resolve(kReportEntry)))
            return entry(argc, argv);
        return Say({MissingModule, QStringLiteral("%1 is no report module of kz9ctl's (it has no %2)")
                                       .arg(QDir::toNativeSeparators(path), QLatin1String(kReportEntry))});
    }
    for (QString& folder : folders)
        folder = QDir::toNativeSeparators(folder);
    return Say({MissingModule, QStringLiteral("the report module %1 is missing (looked in %2)")
                                   .arg(name, folders.join(QLatin1String(" and ")))});
}

} // namespace Kz9Ctl
