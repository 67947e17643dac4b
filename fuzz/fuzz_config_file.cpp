// The configuration file check of the recall and compare, with the line as the screen shows it.
// Checked against the file rules written as a pattern, and for what the recall relies on: every
// line the check lets through goes out as a set request unless it carries a control character or
// is too long, and the password's value is never shown.
//
// Input: the content of a file.
#include "ConfigFile.h"
#include "Form_unit_select.h"
#include "FuzzCheck.h"
#include "Module1.h"
#include "ReferenceNumber.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <string>

#include <cstdint>

namespace {

const QList<int>& Indexes() {
    static const QList<int> indexes = ConfigIndexes(Form_unit_select::BuildConfigIndexList());
    return indexes;
}

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

std::optional<QList<ConfigLine>> ReferenceCheck(const QByteArray& content) {
    static const QRegularExpression line(QStringLiteral("^(R ([0-9]{1,3})) (.*)\\z"),
                                         QRegularExpression::DotMatchesEverythingOption);
    if (content.size() > kMaxConfigFileSize)
        return std::nullopt;
    QList<ConfigLine> lines;
    QString text = QString::fromLatin1(content);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1); // the end of the last line, not an empty line after it
    if (text.isEmpty())
        return std::nullopt;
    for (QString one : text.split(QLatin1Char('\n'))) {
        if (one.endsWith(QLatin1Char('\r')))
            one.chop(1);
        const QRegularExpressionMatch match = line.match(one);
        if (!match.hasMatch() || !Indexes().contains(match.captured(2).toInt()))
            return std::nullopt;
        lines.append({one, match.captured(2).toInt(), match.captured(1), match.captured(3)});
    }
    return lines;
}

QString Described(const std::optional<QList<ConfigLine>>& lines) {
    if (!lines)
        return QStringLiteral("refused");
    QStringList shown;
    for (const ConfigLine& line : *lines)
        shown << QStringLiteral("%1 [%2|%3|%4]")
                     .arg(line.index)
                     .arg(Shown(line.text), Shown(line.readRequest), Shown(line.value));
    return shown.join(QLatin1Char(' '));
}

bool SameLines(const std::optional<QList<ConfigLine>>& a, const std::optional<QList<ConfigLine>>& b) {
    if (!a || !b)
        return !a && !b;
    return std::equal(a->cbegin(), a->cend(), b->cbegin(), b->cend(),
                      [](const ConfigLine& x, const ConfigLine& y) {
                          return x.text == y.text && x.index == y.index && x.readRequest == y.readRequest &&
                                 x.value == y.value;
                      });
}

// The screen's form of a line: the password's value as stars, control characters as <hex>.
QString ReferenceShown(const QString& line) {
    const qsizetype first = line.indexOf(QLatin1Char(' '));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(' '), first + 1);
    QString shown = line;
    if (second > 0 &&
        std::nearbyint(Reference::LeadingNumber(line.mid(first + 1, second - first - 1))) == kPasswordIndex)
        shown = line.left(second + 1) + QString(line.size() - second - 1, QLatin1Char('*'));
    std::string visible;
    for (const QChar c : shown) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "<%02x>", c.unicode());
        visible += IsControl(c) ? std::string(hex) : std::string(1, char(c.unicode()));
    }
    return QString::fromLatin1(visible.data(), qsizetype(visible.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<ConfigLine>> lines = CheckConfigFile(content, Indexes());
    const std::optional<QList<ConfigLine>> want = ReferenceCheck(content);
    FUZZ_EXPECT(SameLines(lines, want), "check gives " + Described(lines) + ", reference " + Described(want));

    // The first lines of the file as the screen would show them, whether the check took them or not
    // (the meter's replies are shown the same way); more lines only repeat the work.
    constexpr qsizetype kShownLines = 8;
    const QStringList raws = QString::fromLatin1(content).split(QLatin1Char('\n'));
    for (const QString& raw : raws.first(std::min(raws.size(), kShownLines))) {
        const QString shown = ShownConfigLine(raw);
        FUZZ_EXPECT(shown == ReferenceShown(raw), Shown(raw) + " shown as " + Shown(shown));
    }
    if (!lines)
        return 0;
    for (const ConfigLine& line : *lines) {
        FUZZ_EXPECT(ValueAfterSecondBlank(line.text) == line.value, Shown(line.text));
        FUZZ_EXPECT(SameConfigValue(line.value, line.value), Shown(line.value));
        const QString set = QLatin1Char('S') + line.text.mid(1) + QLatin1Char('\r');
        const bool plain = set.size() <= 30 && std::none_of(line.text.cbegin(), line.text.cend(), IsControl);
        const bool sendable = Module1::CheckRequest(set) && !Module1::HasEmbeddedControl(set);
        FUZZ_EXPECT(sendable == plain, Shown(set) + (sendable ? " sendable" : " not sendable"));
    }
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const QString& a = lines->at(i - 1).value;
        const QString& b = lines->at(i).value;
        FUZZ_EXPECT(SameConfigValue(a, b) == SameConfigValue(b, a), Shown(a) + " against " + Shown(b));
    }
    return 0;
}
