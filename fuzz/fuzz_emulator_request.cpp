// The emulator's side of the line: the bytes a meter receives, in reads of any size, framed into
// request lines, parsed and answered. Checked against a reference framing and a pattern of the
// request syntax, and for what the tool relies on: every reply the emulator gives to a request the
// tool would send passes the tool's reply check.
//
// Input: the first byte chooses the model and seeds the cuts into reads; the rest is the stream.
#include "FuzzCheck.h"
#include "LineFramer.h"
#include "MeterModel.h"
#include "Module1.h"

#include <QRegularExpression>

#include <array>
#include <cstdint>
#include <random>

namespace {

constexpr qsizetype kBufferSize = 256; // the meter's receive buffer
constexpr qsizetype kMaxReply = 30;    // without its CR

// CR ends a line and LF is ignored; a line longer than the buffer keeps what came after the last
// time the buffer filled up.
QList<QByteArray> ReferenceLines(const QByteArray& stream) {
    QList<QByteArray> lines = QByteArray(stream).replace('\n', QByteArray()).split('\r');
    lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.size() > kBufferSize)
            line = line.right((line.size() - 1) % kBufferSize + 1);
    }
    return lines;
}

std::optional<MeterRequest> ReferenceParse(const QByteArray& line) {
    static const QRegularExpression syntax(QStringLiteral("^([RS]) +([0-9]{1,4})(?: (.*))?\\z"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = syntax.match(QString::fromLatin1(line));
    if (!match.hasMatch())
        return std::nullopt;
    MeterRequest request;
    request.letter = char(match.captured(1).at(0).unicode());
    request.indexText = match.captured(2).toLatin1();
    request.index = match.captured(2).toInt();
    request.hasValue = match.capturedStart(3) >= 0;
    request.value = match.captured(3).toLatin1();
    return request;
}

// The meter's clock, in milliseconds: it moves on by a tenth of a second with each line.
qint64& Now() {
    static qint64 now = 0;
    return now;
}

const MeterModel& Prototype(MeterVariant variant) {
    static const std::array<MeterModel, 5> meters = [] {
        auto meter = [](MeterVariant v) { return MeterModel(v, [] { return Now(); }); };
        return std::array<MeterModel, 5>{meter(MeterVariant::Base), meter(MeterVariant::Vr),
                                         meter(MeterVariant::G), meter(MeterVariant::S),
                                         meter(MeterVariant::Vs)};
    }();
    return meters[size_t(variant)];
}

QString Shown(const QByteArray& bytes) {
    return ::Shown(QString::fromLatin1(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::minstd_rand random(data[0]);
    const auto variant = MeterVariant(data[0] % 5);
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    LineFramer framer('\r', '\n');
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype length = 1 + random() % 64;
        for (const LineFramer::Line& line : framer.feed(stream.mid(at, length)))
            lines << line.text;
        at += length;
    }
    FUZZ_EXPECT(lines == ReferenceLines(stream), "stream " + Shown(stream));

    // A fresh meter of the variant for each input, copied from one made at the start: building the
    // parameter store costs more than the rest of a run.
    Now() = 0;
    MeterModel meter = Prototype(variant);
    // Answering a line costs far more than framing and parsing it, so only the first lines of an
    // input are answered: enough for a login, an action and a read of what it did.
    constexpr qsizetype kAnsweredLines = 4;
    for (const QByteArray& line : lines.first(std::min(lines.size(), kAnsweredLines))) {
        Now() += 100;
        const std::optional<MeterRequest> request = MeterRequest::parse(line);
        const std::optional<MeterRequest> want = ReferenceParse(line);
        FUZZ_EXPECT(
            request.has_value() == want.has_value() &&
                (!request || (request->letter == want->letter && request->indexText == want->indexText &&
                              request->index == want->index && request->hasValue == want->hasValue &&
                              request->value == want->value)),
            Shown(line) + (request ? " parsed" : " refused"));

        const QByteArray reply = meter.handleLine(line);
        if (reply.isEmpty())
            continue;
        FUZZ_EXPECT(request && reply.endsWith('\r') && reply.size() <= kMaxReply + 1 &&
                        reply.startsWith(request->letter + QByteArray(" ") +
                                         QByteArray::number(request->index) + ' '),
                    Shown(line) + " answered " + Shown(reply));
        // The tool's checked exchange sends its requests with their CR and the index right after the
        // first blank (only the curve editor's raw reads put a second blank before it); the reply it
        // gets is cut at the CR.
        const QString sent = QString::fromLatin1(line) + QLatin1Char('\r');
        int index = 0;
        if (line.at(2) != ' ' && Module1::CheckRequest(sent, &index) && !Module1::HasEmbeddedControl(sent)) {
            QString got = QString::fromLatin1(reply);
            Module1::TrimAtCr(got);
            FUZZ_EXPECT(Module1::CheckReply(got, QChar(request->letter), index),
                        Shown(line) + " answered " + Shown(reply));
        }
    }
    return 0;
}
