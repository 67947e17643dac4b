#include "MeterRequest.h"

std::optional<MeterRequest> MeterRequest::parse(const QByteArray& line) {
    if (line.isEmpty() || (line[0] != 'R' && line[0] != 'S'))
        return std::nullopt;

    MeterRequest request;
    request.letter = line[0];
    qsizetype i = 1;
    while (i < line.size() && line[i] == ' ')
        ++i;
    const qsizetype digitsStart = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    // A blank must separate the letter from the index; four digits are more than the meter reads.
    if (digitsStart == 1 || i == digitsStart || i - digitsStart > 4)
        return std::nullopt;
    request.indexText = line.mid(digitsStart, i - digitsStart);
    request.index = request.indexText.toInt();

    if (i < line.size()) {
        if (line[i] != ' ')
            return std::nullopt;
        request.hasValue = true;
        request.value = line.mid(i + 1);
    }
    return request;
}
