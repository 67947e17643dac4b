// The reception handler's framing: the bytes the port gives, in reads of any size, become reply
// lines. Checked against a slow reference that walks the bytes one by one, and for chunk
// independence: as long as no read carries bytes after a CR, the same lines come out however the
// bytes are cut.
//
// Input: the first byte seeds the cuts of the stream into reads and chooses the longest run kept
// without CR (the link's own, or a short one so that short inputs reach it); the rest is the stream.
#include "FuzzCheck.h"
#include "Module1.h"
#include "ReceivedLine.h"

#include <QList>

#include <cstdint>
#include <random>
#include <string>

namespace {

using Reads = QList<QByteArray>;

// What the caller of AwaitReply gets for each complete line: the port's bytes as single-byte text,
// the reception handler's line, cut at its first CR.
QStringList Framed(const Reads& reads, qsizetype limit) {
    QString pending;
    QStringList lines;
    for (const QByteArray& read : reads) {
        if (std::optional<QString> line = CollectReceived(pending, QString::fromLatin1(read), limit)) {
            QString reply = *line;
            Module1::TrimAtCr(reply);
            lines << reply;
        }
    }
    return lines;
}

// One byte at a time: a line runs from the first byte after the read that ended the previous line
// to its first CR; the rest of that read is lost. A run without CR that grows past the limit at the
// end of a read keeps its newest characters.
QStringList ReferenceFramed(const Reads& reads, qsizetype limit) {
    QStringList lines;
    std::string run;
    for (const QByteArray& read : reads) {
        bool ended = false;
        for (const char byte : read) {
            if (ended)
                continue; // after the CR in the same read
            if (byte == '\r') {
                lines << QString::fromLatin1(run.data(), qsizetype(run.size()));
                run.clear();
                ended = true;
            } else {
                run += byte;
            }
        }
        if (!ended && qsizetype(run.size()) > limit)
            run.erase(0, run.size() - size_t(limit));
    }
    return lines;
}

// The lines of a stream cut at each CR, before any limit.
QStringList PlainLines(const QByteArray& stream) {
    QStringList lines = QString::fromLatin1(stream).split(QLatin1Char('\r'));
    lines.removeLast(); // the bytes after the last CR are no line yet
    return lines;
}

// The stream cut at random places, each read ending at a CR or holding none.
Reads CutAtLineEnds(const QByteArray& stream, std::minstd_rand& random) {
    Reads reads;
    qsizetype start = 0;
    for (qsizetype at = 0; at < stream.size(); ++at) {
        if (stream[at] == '\r' || random() % 4 == 0) {
            reads << stream.mid(start, at + 1 - start);
            start = at + 1;
        }
    }
    if (start < stream.size())
        reads << stream.mid(start);
    return reads;
}

Reads CutAnywhere(const QByteArray& stream, qsizetype limit, std::minstd_rand& random) {
    Reads reads;
    for (qsizetype at = 0; at < stream.size();) {
        // Mostly short reads, now and then one past the limit.
        const qsizetype length = random() % 8 == 0 ? 1 + random() % (2 * limit) : 1 + random() % 40;
        reads << stream.mid(at, length);
        at += length;
    }
    return reads;
}

QString ReadsShown(const Reads& reads) {
    QStringList shown;
    for (const QByteArray& read : reads)
        shown << Shown(QString::fromLatin1(read));
    return shown.join(QLatin1Char(' '));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::minstd_rand random(data[0] + 1);
    const qsizetype limit = data[0] < 128 ? Module1::kMaxPendingLine : 1 + data[0] % 32;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const Reads anywhere = CutAnywhere(stream, limit, random);
    const QStringList got = Framed(anywhere, limit);
    const QStringList want = ReferenceFramed(anywhere, limit);
    FUZZ_EXPECT(got == want, "reads " + ReadsShown(anywhere) + " give " + Shown(got.join('|')) +
                                 ", reference " + Shown(want.join('|')));

    // Reads that end at their CR lose nothing: every line of the stream comes out, whole when it is
    // within the limit, otherwise with at least its newest characters up to the limit.
    const QStringList plain = PlainLines(stream);
    const Reads atLineEnds = CutAtLineEnds(stream, random);
    const QStringList lines = Framed(atLineEnds, limit);
    FUZZ_EXPECT(lines.size() == plain.size(),
                "reads " + ReadsShown(atLineEnds) + " give " + QString::number(lines.size()) + " lines");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool whole = lines[i] == plain[i];
        const bool newest =
            plain[i].size() > limit && lines[i].size() >= limit && plain[i].endsWith(lines[i]);
        FUZZ_EXPECT(whole || newest, "line " + QString::number(i) + " of reads " + ReadsShown(atLineEnds) +
                                         " is " + Shown(lines[i]));
    }
    return 0;
}
