// The checks of an exchange: the request check made before sending, the control character check,
// and the reply check against the request's letter and index, each against the rules written out
// column by column (columns count from 1).
//
// Input: a first byte choosing the check, then a request and a reply separated by the first LF.
#include "FuzzCheck.h"
#include "Module1.h"
#include "NumberText.h"
#include "ReferenceNumber.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxLine = 30;

QChar Column(const QString& text, int column) {
    return column >= 1 && column <= text.size() ? text[column - 1] : QChar();
}

// The characters from column first up to, not including, column end.
QString Columns(const QString& text, int first, int end) {
    QString part;
    for (int c = first; c < end; ++c)
        part += Column(text, c);
    return part;
}

// The index a text stands for: its leading number, made whole with halves to the even neighbour.
double IndexValue(const QString& text) {
    return std::nearbyint(Reference::LeadingNumber(text));
}

std::optional<int> ReferenceRequestIndex(const QString& request) {
    if (Column(request, 2) != QLatin1Char(' ') || request.size() > kMaxLine)
        return std::nullopt;
    int second = int(request.size());
    for (int c = 3; c <= request.size(); ++c) {
        if (Column(request, c) == QLatin1Char(' ')) {
            second = c;
            break;
        }
    }
    // A request of two characters has an index text of negative length: malformed.
    if (second > 6 || second < 3)
        return std::nullopt;
    const double index = IndexValue(Columns(request, 3, second));
    if (index > 300)
        return std::nullopt;
    return int(index);
}

bool ReferenceReplyCheck(const QString& reply, QChar letter, int index) {
    if (Column(reply, 1) != letter || reply.isEmpty() || Column(reply, 2) != QLatin1Char(' '))
        return false;
    int second = 0;
    for (int c = 3; c <= reply.size() && second == 0; ++c) {
        if (Column(reply, c) == QLatin1Char(' '))
            second = c;
    }
    if (second < 4 || second > 6)
        return false;
    return IndexValue(Columns(reply, 3, second)) == index && reply.size() <= kMaxLine;
}

bool ReferenceEmbeddedControl(const QString& request) {
    for (int i = 0; i < request.size(); ++i) {
        const ushort c = request[i].unicode();
        const bool finalCr = c == '\r' && i == request.size() - 1;
        if ((c < 0x20 || c == 0x7f) && !finalCr)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    const QString request = split < 0 ? text : text.left(split);
    const QString reply = split < 0 ? QString() : text.mid(split + 1);

    int index = -1;
    const bool sendable = Module1::CheckRequest(request, &index);
    const std::optional<int> wantIndex = ReferenceRequestIndex(request);
    FUZZ_EXPECT(sendable == wantIndex.has_value() && (!sendable || index == *wantIndex),
                Shown(request) + (sendable ? " passes, index " + QString::number(index) : " fails"));
    FUZZ_EXPECT(Module1::HasEmbeddedControl(request) == ReferenceEmbeddedControl(request), Shown(request));

    // The reply checked against the request's letter and index when it has them, otherwise against
    // a letter and an index from the first byte.
    const QChar letter = sendable && !request.isEmpty() ? request[0] : QChar((data[0] & 1) ? 'S' : 'R');
    const int against = sendable ? index : data[0] % 4 == 0 ? -int(data[0] >> 2) : int(data[0]) + 45;
    const bool accepted = Module1::CheckReply(reply, letter, against);
    FUZZ_EXPECT(accepted == ReferenceReplyCheck(reply, letter, against),
                Shown(reply) + (accepted ? " accepted" : " refused") + " for " + QString(letter) + " " +
                    QString::number(against));
    return 0;
}
