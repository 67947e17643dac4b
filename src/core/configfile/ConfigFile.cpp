/*
 * Turns configuration file content into checked lines and shows lines on screen. ReadConfigFile
 * reads at most one byte past kMaxConfigFileSize, which lets CheckConfigFile reject an oversized
 * file. CheckConfigFile splits the Latin-1 text at LF and checks each line with CheckLine against
 * an index list, such as the one ConfigIndexes makes of ConfigFileIndexList. ConfigFileWriter is
 * used as open, then writeLine per line, then commit.
 */
#include "ConfigFile.h"

#include "FileModes.h"
#include "FileNames.h"
#include "NumberText.h"

#include <QFile>

namespace {
// The index may be written with leading zeros, so "042" passes and "0042" does not.
constexpr int kMaxIndexDigits = 3;

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

std::optional<ConfigLine> CheckLine(const QString& text, const QList<int>& indexes) {
    if (!text.startsWith(QLatin1String("R ")))
        return std::nullopt;
    // For "R 042 12.5" the second blank is at 5, giving digits "042", index 42, readRequest "R
    // 042" and value "12.5". A line without a second blank gives -1 and fails the check below.
    const int second = int(text.indexOf(QLatin1Char(' '), 2));
    const QString digits = text.mid(2, second - 2);
    // Only ASCII digits count, since QChar::isDigit also accepts digits of other scripts.
    if (second < 0 || digits.isEmpty() || digits.size() > kMaxIndexDigits ||
        !std::all_of(digits.cbegin(), digits.cend(),
                     [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
        return std::nullopt;
    const int index = digits.toInt();
    if (!indexes.contains(index))
        return std::nullopt;
    return ConfigLine{text, index, text.left(second), text.mid(second + 1)};
}
} // namespace

// The eight ranges expand to 93 indexes; {25, 40} alone yields "25" through "40".
QString ConfigFileIndexList() {
    // As inclusive ranges.
    constexpr std::pair<int, int> kRanges[] = {{22, 22}, {25, 40},   {42, 56},   {58, 58},
                                               {60, 99}, {102, 105}, {107, 115}, {121, 127}};
    QStringList indexes;
    for (const auto& [first, last] : kRanges)
        for (int index = first; index <= last; ++index)
            indexes << QString::number(index);
    return indexes.join(QLatin1Char(','));
}

QList<int> ConfigIndexes(const QString& indexList) {
    QList<int> indexes;
    // Empty items are skipped and an item that is no number becomes 0 through toInt, so "22,,25"
    // gives 22 and 25.
    for (const QString& item : indexList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        indexes.append(item.toInt());
    return indexes;
}

std::optional<QList<ConfigLine>> CheckConfigFile(const QByteArray& content, const QList<int>& indexes) {
    if (content.size() > kMaxConfigFileSize)
        return std::nullopt;
    QStringList lines = QString::fromLatin1(content).split(QLatin1Char('\n'));
    // split always returns at least one item, and an ending LF leaves an empty last one. Empty
    // content thus has no line and is rejected below.
    if (lines.last().isEmpty())
        lines.removeLast();
    QList<ConfigLine> checked;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const std::optional<ConfigLine> one = CheckLine(line, indexes);
        if (!one)
            return std::nullopt;
        checked.append(*one);
    }
    if (checked.isEmpty())
        return std::nullopt;
    return checked;
}

QString ValueAfterSecondBlank(const QString& line) {
    const int first = int(line.indexOf(QLatin1Char(' ')));
    const int second = first < 0 ? -1 : int(line.indexOf(QLatin1Char(' '), first + 1));
    return second < 0 ? QString() : line.mid(second + 1);
}

QString ShownConfigLine(const QString& line) {
    QString shown = line;
    const int first = int(line.indexOf(QLatin1Char(' ')));
    const int second = first < 0 ? -1 : int(line.indexOf(QLatin1Char(' '), first + 1));
    // The index is compared as a number, so "R 042 abc" and "R 42 abc" are both masked, to "R 042
    // ***" and "R 42 ***". Control characters are escaped after masking, a tab as "<09>".
    if (second > 0 && WholeNumber(LeadingNumber(line.mid(first + 1, second - first - 1))) == kPasswordIndex)
        shown = line.left(second + 1) + QString(line.size() - second - 1, QLatin1Char('*'));
    QString visible;
    for (const QChar c : std::as_const(shown))
        visible +=
            IsControl(c) ? QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return visible;
}

bool SameConfigValue(const QString& fileValue, const QString& meterValue) {
    return SameValueText(fileValue, meterValue);
}

std::optional<QByteArray> ReadConfigFile(const QString& name, QString* error) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray content = file.read(kMaxConfigFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return content;
}

bool ConfigFileWriter::open(const QString& name) {
    m_error = UnwritableNameReason(name);
    if (!m_error.isEmpty())
        return false;
    m_file.setFileName(name);
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    // Before the password is written. A file system without owner rights (a memory stick) keeps its
    // own and still takes the file.
    FileModes::RestrictToOwner(m_file);
    return true;
}

// Characters outside Latin-1 turn into "?" through toLatin1. A failed write is remembered by
// QSaveFile and makes commit fail.
void ConfigFileWriter::writeLine(const QString& line) {
    m_file.write(line.toLatin1() + "\r\n");
}

bool ConfigFileWriter::commit() {
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}
