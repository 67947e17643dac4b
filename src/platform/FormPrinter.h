#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class Prompts;
class QPainter;
class QPrinter;
class QWidget;

// Prints window images and the curve printout on the default printer. Where there is no printer the
// page goes to a PDF in the user's Documents folder (or home folder), and the result names the file
// so the caller can tell the user where it is.
class FormPrinter {
public:
    struct Result {
        bool ok = false;
        QString pdfPath; // set when the page went to a PDF file
        QString error;
    };

    // Sends every page to this PDF file instead of a printer (tests, or a user's choice).
    void setOutputFile(const QString& path) { m_outputFile = path; }
    QString outputFile() const { return m_outputFile; }

    // The window's image as shown, on one page, shrunk to fit when it is larger.
    Result PrintForm(QWidget* window);
    // PrintForm, then tells the user where the page went when it is not on a printer, or why not.
    void PrintFormAndTell(QWidget* window, Prompts& prompts);
    // Tells the user where a printout went when it is not on a printer, or why it failed.
    static void Tell(const Result& result, Prompts& prompts);
    // The lines from the top of the page, then the image with its top-left corner at imagePosTwips,
    // measured in twips of the page (1440 to the inch) from the printable area's corner.
    Result PrintTextAndImage(const QStringList& lines, const QPixmap& image, QPoint imagePosTwips,
                             const QString& documentName);

private:
    // One page: directs it to the default printer or a PDF, has `draw` paint it and ends the document.
    Result print(const QString& documentName,
                 const std::function<void(QPainter&, const QPrinter&)>& draw) const;

    QString m_outputFile;
};
