#pragma once

#include "VisitRecord.h"

#include <QDateTime>

#include <functional>
#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QTextDocument;

// The service report of one visit as a PDF document on A4: the tool, the date, the technician, the
// meter and the visit's times; the indexes written, as found and as left; the procedures' figures;
// the edited calibration curves as found and as left; lines for signatures; the visit's snapshots as
// an appendix; "Page N of M" on every page. It needs Qt Gui only (no printer, no widgets, no window
// system), so that any client of the history can make it.
class ServiceReport {
public:
    explicit ServiceReport(VisitRecord record) : m_record(std::move(record)) {}

    // The names of indexes that no set of the visit names (those of the snapshots); optional.
    void setParameterNames(std::function<QString(int index)> nameOf) { m_nameOf = std::move(nameOf); }
    // When the report is made; the moment it is written unless set.
    void setMadeAt(const QDateTime& madeAt) { m_madeAt = madeAt; }

    // Writes the PDF, complete or not at all: an earlier file of that name stays as it was when the
    // report cannot be written, and error says why.
    bool write(const QString& fileName, QString* error) const;

    // KZ9-<serial>-<yyyy-mm-dd-hhmm>.pdf, from the visit's start.
    static QString DefaultFileName(const VisitSummary& visit);

    const VisitRecord& record() const { return m_record; }

private:
    // The report's text laid out in pages of bodySize on device.
    std::unique_ptr<QTextDocument> document(QPagedPaintDevice& device, const QSizeF& bodySize,
                                            const QDateTime& madeAt) const;
    bool paint(QIODevice& output) const;
    QString indexName(int index) const;

    VisitRecord m_record;
    std::function<QString(int)> m_nameOf;
    QDateTime m_madeAt;
};
