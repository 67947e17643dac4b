/*
 * Prints a window's screen image, or lines of text with an image, to the default printer. It
 * writes a PDF instead when an output file is set or no default printer is found. Both public
 * printing calls hand a drawing function to print. print chooses the target, opens a QPainter on
 * it, runs the function and reports the outcome in a Result. Tell turns a Result into a message
 * for the user.
 */
#include "FormPrinter.h"

#include "Prompts.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace {
constexpr double kTwipsPerInch = 1440.0;

QString PdfFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder is used when it exists, and the home folder otherwise.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

// "<name>-yyyyMMdd-hhmmss.pdf"; a second printout within the same second gets "-2", "-3" ... rather
// than replacing the first.
QString NewPdfPath(const QString& documentName) {
    const QDir folder(PdfFolder());
    const QString base =
        QStringLiteral("%1-%2").arg(documentName.isEmpty() ? QStringLiteral("form") : documentName,
                                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    QString path = folder.filePath(base + QStringLiteral(".pdf"));
    // When "Form1-<stamp>.pdf" exists, the loop tries "Form1-<stamp>-2.pdf", then "-3", until it
    // finds a free name.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
    return path;
}

// A screen image printed at the size it has on the screen, in the printer's pixels.
QSizeF PrintedSize(const QPixmap& image, const QPrinter& printer) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 dpi is assumed.
    const double screenDpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // At 300 dpi on the printer and 96 on the screen, a 200 pixel wide image prints 625 pixels
    // wide, about 2.08 inches as on the screen.
    return image.deviceIndependentSize() * (printer.resolution() / screenDpi);
}

// Draws the image at `at`, shrunk (keeping its proportions) where it would run off the page.
void DrawImage(QPainter& painter, const QPrinter& printer, const QPixmap& image, QPointF at) {
    if (image.isNull())
        return;
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    // The room runs from the drawing point to the page's printable edge and is never negative.
    const QSizeF room(qMax(0.0, page.width() - at.x()), qMax(0.0, page.height() - at.y()));
    QSizeF size = PrintedSize(image, printer);
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room, Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(at, size), image, QRectF(image.rect()));
}
} // namespace

FormPrinter::Result FormPrinter::PrintForm(QWidget* window) {
    // Without a window, the result carries an error and nothing is printed.
    if (!window)
        return {false, {}, QStringLiteral("There is no window to print.")};
    // The image is grabbed before printing starts, so the printout shows the window as it is at
    // this call.
    const QPixmap image = window->grab();
    return print(window->objectName(), [&image](QPainter& painter, const QPrinter& printer) {
        DrawImage(painter, printer, image, QPointF(0, 0));
    });
}

FormPrinter::Result FormPrinter::PrintTextAndImage(const QStringList& lines, const QPixmap& image,
                                                   QPoint imagePosTwips, const QString& documentName) {
    return print(documentName, [&](QPainter& painter, const QPrinter& printer) {
        const QFontMetricsF metrics = painter.fontMetrics();
        // The first baseline sits one ascent down, so the first line's top touches y = 0. Each
        // later line moves down by the font's line spacing.
        double baseline = metrics.ascent();
        for (const QString& line : lines) {
            painter.drawText(QPointF(0, baseline), line);
            baseline += metrics.lineSpacing();
        }
        // 1440 twips make an inch, so at 600 dpi an image placed 720 twips down starts 300 printer
        // pixels down.
        const double pixelsPerTwip = printer.resolution() / kTwipsPerInch;
        DrawImage(painter, printer, image, QPointF(imagePosTwips) * pixelsPerTwip);
    });
}

FormPrinter::Result FormPrinter::print(const QString& documentName,
                                       const std::function<void(QPainter&, const QPrinter&)>& draw) const {
    Result result;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    const QPrinterInfo defaultPrinter =
        m_outputFile.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo();
    if (!defaultPrinter.isNull()) {
        printer.setPrinterName(defaultPrinter.printerName());
    } else {
        result.pdfPath = m_outputFile.isEmpty() ? NewPdfPath(documentName) : m_outputFile;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(result.pdfPath);
    }
    // target names either the printer or the PDF path in the error messages.
    const QString target = result.pdfPath.isEmpty()
                               ? QStringLiteral("the printer %1").arg(printer.printerName())
                               : result.pdfPath;
    QPainter painter;
    if (!painter.begin(&printer)) {
        result.error = QStringLiteral("Could not start printing to %1.").arg(target);
        return result;
    }
    draw(painter, printer);
    // The result is counted as a success only when the painter ends without failure.
    result.ok = painter.end();
    if (!result.ok)
        result.error = QStringLiteral("Could not finish printing to %1.").arg(target);
    return result;
}

void FormPrinter::PrintFormAndTell(QWidget* window, Prompts& prompts) {
    Tell(PrintForm(window), prompts);
}

void FormPrinter::Tell(const Result& result, Prompts& prompts) {
    // A successful print on a real printer shows no message. Only a failure or a PDF fallback is
    // reported.
    if (!result.ok)
        prompts.MsgBox(QStringLiteral("The window could not be printed: %1").arg(result.error));
    else if (!result.pdfPath.isEmpty())
        prompts.MsgBox(
            QStringLiteral("No printer is available. The window was saved as %1").arg(result.pdfPath));
}
