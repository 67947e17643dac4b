#pragma once

#include <QByteArray>

#include <optional>

// One request line as the meter's firmware parses it: a letter, blanks, the index digits and, after
// the blank that follows them, the value. Blanks before the index are skipped, as the curve editor
// sends "R  60".
struct MeterRequest {
    char letter = 0;      // 'R' (read) or 'S' (set)
    QByteArray indexText; // the digits as received, leading zeros kept
    int index = 0;
    QByteArray value;      // everything after the blank that follows the index
    bool hasValue = false; // a blank followed the index (set requests carry their value there)

    bool isSet() const { return letter == 'S'; }

    // A line the meter does not understand (other letter, no index digits, junk after them) gives
    // nothing: the meter stays silent.
    static std::optional<MeterRequest> parse(const QByteArray& line);
};
