/*
 * Converts the three enumerations to and from the texts stored in the history. Each enumeration
 * has one array of texts, and a text's position in the array is the enumerator's value.
 */
#include "HistoryTypes.h"

#include <array>
#include <iterator>

namespace {
// The stored texts, in the order of each enumeration.
constexpr std::array kOrigins{"edit",
                              "list",
                              "curve",
                              "RS485 window",
                              "recall",
                              "maintenance command",
                              "zero check",
                              "auto-calibration",
                              "4-20 mA calibration",
                              "login",
                              "farewell",
                              "not attributed"};
constexpr std::array kOutcomes{"accepted", "different read-back", "no reply", "refused by the link", "sent"};
constexpr std::array kSnapshotKinds{"as found", "as left", "saved to file"};

// at() throws std::out_of_range for a value past the array's end.
template <class E, size_t N> QString TextOf(const std::array<const char*, N>& texts, E value) {
    return QString::fromLatin1(texts.at(size_t(value)));
}

// A linear, case-sensitive search for an exact match. "no reply" gives SetOutcome::NoReply
// (position 2), while "No reply" or an unknown text gives nullopt.
template <class E, size_t N>
std::optional<E> ValueOf(const std::array<const char*, N>& texts, const QString& text) {
    for (size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(texts[i]))
            return E(i);
    }
    return std::nullopt;
}
} // namespace

QString OriginText(SetOrigin origin) {
    return TextOf(kOrigins, origin);
}
QString OutcomeText(SetOutcome outcome) {
    return TextOf(kOutcomes, outcome);
}
QString SnapshotKindText(SnapshotKind kind) {
    return TextOf(kSnapshotKinds, kind);
}
std::optional<SetOrigin> OriginFromText(const QString& text) {
    return ValueOf<SetOrigin>(kOrigins, text);
}
std::optional<SetOutcome> OutcomeFromText(const QString& text) {
    return ValueOf<SetOutcome>(kOutcomes, text);
}
std::optional<SnapshotKind> SnapshotKindFromText(const QString& text) {
    return ValueOf<SnapshotKind>(kSnapshotKinds, text);
}
