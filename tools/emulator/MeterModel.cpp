/*
 * Holds the meter's whole state in one ordered index-to-text store and answers request lines
 * against it. A line is parsed, checked for silence, acted on, then echoed by formatReply. Every
 * read and set first brings the live signals and the zero check up to the clock's time, and a set
 * also invalidates the sample so the reply already reflects it. Configuration writes go through
 * kind normalisation, while control codes and the login act on the store directly. The checksum,
 * the backup image and the factory restore all cover only configuration indexes.
 */
#include "MeterModel.h"

#include "NumberText.h"

#include <QElapsedTimer>

#include <memory>

namespace {

// The cut comes before the CR is appended, so a reply line never exceeds 31 bytes.
constexpr qsizetype kMaxReplyLength = 30; // without the CR

// Shared ownership keeps one timer behind every copy of the returned Clock, so all copies count
// milliseconds from this call.
MeterModel::Clock SteadyClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

// Later factory rows overwrite earlier ones with the same index, so a variant's own rows win over
// the base rows.
MeterModel::MeterModel(MeterVariant variant, Clock clock)
    : m_variant(variant), m_clock(clock ? std::move(clock) : SteadyClock()) {
    for (const ParameterDefault& row : FactoryParameters(variant)) {
        m_values[row.index] = row.value;
        m_kinds[row.index] = row.kind;
    }
    m_passwords = {{2, QStringLiteral("2222")}, {3, QStringLiteral("3333")}};
    // The checksum has to follow the filling loop because it covers the configuration values. It
    // comes before the backup copy, so the backup already holds it and a restore before any backup
    // command brings back this factory state.
    m_values[CrcIndex(variant)] = checksum();
    m_backup = m_values;
    advance();
}

// An unparsable line and a silent curve index both give an empty array with no CR, and the model
// is not touched.
QByteArray MeterModel::handleLine(const QByteArray& line) {
    const auto request = MeterRequest::parse(line);
    if (!request || !answers(request->index))
        return {};
    return formatReply(*request, answer(*request));
}

// Only the curve range is ever silent; any other absent index is answered with 0 by answer.
bool MeterModel::answers(int index) const {
    const bool curveIndex = index >= Idx::Curve2First && index <= Idx::Curve3Temperature;
    return !curveIndex || m_values.contains(index);
}

// Reads and sets alike answer with the stored text after the action. A set that is refused,
// because the index is read-only or locked, therefore echoes the unchanged value.
QString MeterModel::answer(const MeterRequest& request) {
    advance();
    const int index = request.index;
    if (!m_values.contains(index))
        return QStringLiteral("0");
    if (!request.isSet())
        return m_values.value(index);

    const QString text = QString::fromLatin1(request.value);
    if (index == Idx::AccessPassword) {
        login(text);
    } else if (index == Idx::Control) {
        // The code is stored as a whole number before the action runs, so a later read of the
        // control index returns the last code given.
        const int code = int(WholeNumber(LeadingNumber(text)));
        m_values[index] = QString::number(code);
        runControlAction(code);
    } else if (!isReadOnly(index) && !m_locked.contains(index)) {
        store(index, text);
    }
    // Invalidating and then advancing again makes live values that depend on the new setting show
    // in this very reply, without waiting for the next 100 ms sample.
    m_live.invalidate(); // the next sample already shows the change
    advance();
    return m_values.value(index);
}

// With leadingZeros the digits are echoed as received, for example "R 007" gives "R 007 …".
// Without it the index is echoed as a number, giving "R 7 …".
QByteArray MeterModel::formatReply(const MeterRequest& request, const QString& value, bool leadingZeros) {
    QByteArray reply;
    reply += request.letter;
    reply += ' ';
    reply += leadingZeros ? request.indexText : QByteArray::number(request.index);
    reply += ' ';
    reply += value.toLatin1();
    reply.truncate(kMaxReplyLength);
    return reply + '\r';
}

QString MeterModel::value(int index) {
    advance();
    return m_values.value(index);
}

// Unlike a set request, this skips normalisation, read-only checks and locks. An unknown index
// becomes Text, so later set requests store it exactly as received.
void MeterModel::setValue(int index, const QString& text) {
    if (!m_kinds.contains(index))
        m_kinds[index] = ValueKind::Text;
    if (LiveSignals::isLive(index))
        m_pinned.insert(index);
    m_values[index] = text;
    m_live.invalidate();
}

// The level-1 password lives in the store itself, so it can also be read and set over the line
// like any other index.
void MeterModel::setPassword(int level, const QString& text) {
    if (level == 1)
        m_values[Idx::UserPassword] = text;
    else
        m_passwords[level] = text;
}

double MeterModel::outputVolts() {
    advance();
    return m_live.outputVolts(m_probe, m_values);
}

// The zero check reads the zero voltage from the store only after the live signals have rewritten
// it.
void MeterModel::advance() {
    const qint64 now = m_clock();
    m_live.advance(now, m_values, m_pinned);
    m_zeroCheck.advance(now, m_values, m_live.zeroVolts(m_values));
}

// An index without a known kind is stored as Text, unchanged.
void MeterModel::store(int index, const QString& text) {
    m_values[index] = NormalisedValue(m_kinds.value(index, ValueKind::Text), text);
    static const QSet<int> flowOutput = {Idx::FlowSim, Idx::FlowCount4mA, Idx::FlowCount20mA};
    static const QSet<int> tempOutput = {Idx::TempSim, Idx::TempCount4mA, Idx::TempCount20mA};
    if (flowOutput.contains(index))
        m_probe = OutputChannel::Flow;
    else if (tempOutput.contains(index))
        m_probe = OutputChannel::Temperature;
}

// The zero-check results are read-only only on the Vs variant; locks are checked separately in
// answer.
bool MeterModel::isReadOnly(int index) const {
    return index == Idx::AccessLevel || index == Idx::Firmware || LiveSignals::isLive(index) ||
           (m_variant == MeterVariant::Vs && ZeroCheck::isResult(index));
}

bool MeterModel::isConfiguration(int index) const {
    // What an EE image holds: not the measurement, the login or the control actions.
    return !isReadOnly(index) && index != Idx::AccessPassword && index != Idx::Control;
}

// The highest level whose password matches wins, for example "3333" gives 3. A text matching none
// gives level 0, and the text itself is stored either way.
void MeterModel::login(const QString& password) {
    int level = password == m_values.value(Idx::UserPassword) ? 1 : 0;
    for (auto it = m_passwords.cbegin(); it != m_passwords.cend(); ++it) {
        if (password == it.value())
            level = std::max(level, it.key());
    }
    m_values[Idx::AccessPassword] = password;
    m_values[Idx::AccessLevel] = QString::number(level);
}

// Restore copies only configuration indexes, so live values, the login and the firmware text stay
// as they are. Indexes missing from the image also keep their current value.
void MeterModel::runControlAction(int code) {
    auto restore = [&](const QMap<int, QString>& image) {
        for (auto it = image.cbegin(); it != image.cend(); ++it) {
            if (isConfiguration(it.key()))
                m_values[it.key()] = it.value();
        }
        m_live.invalidate();
    };
    // All zero-check actions start at the same clock reading.
    const qint64 now = m_clock();
    using Action = ZeroCheck::Action;
    const QHash<int, std::function<void()>> actions = {
        {2, [&] { m_live.resetTotals(); }},
        {3, [&] { m_live.setSimulation(true); }},
        {4, [&] { m_live.setSimulation(false); }},
        {140,
         [&] {
             QMap<int, QString> factory;
             for (const ParameterDefault& row : FactoryParameters(m_variant))
                 factory[row.index] = row.value;
             // The factory rows carry their own value for the checksum index, so the checksum is
             // recomputed after the restore to match the restored values.
             restore(factory);
             m_values[CrcIndex(m_variant)] = checksum();
         }},
        {141, [&] { m_backup = m_values; }},
        {152, [&] { restore(m_backup); }},
        {158, [&] { m_values[Idx::GasMaxTempK] = m_values.value(101); }},
        {159, [&] { m_values[CrcIndex(m_variant)] = checksum(); }},
        {160, [&] { m_zeroCheck.start(Action::Set, now, m_values); }},
        {161, [&] { m_zeroCheck.start(Action::Verify, now, m_values); }},
        {162, [&] { m_zeroCheck.start(Action::Stabilise, now, m_values); }},
    };
    // Codes missing from the table do nothing beyond being stored.
    if (const auto action = actions.constFind(code); action != actions.constEnd())
        (*action)();
}

// The map iterates in ascending index order, so the image is the same for the same values. Leaving
// out the checksum index means writing the result does not change it. The CRC-16 is returned as
// decimal text.
QString MeterModel::checksum() const {
    QByteArray image;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.key() != CrcIndex(m_variant) && isConfiguration(it.key()))
            image += QByteArray::number(it.key()) + '=' + it.value().toLatin1() + '\n';
    }
    return QString::number(qChecksum(image));
}
