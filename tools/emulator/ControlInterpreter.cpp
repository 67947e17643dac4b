/*
 * Parses and runs the emulator's control lines against a static table of command rows. execute
 * takes the first blank-separated word as the command and collects up to the row's maximum of
 * fixed words. For rows that take text, the rest of the line, unescaped, becomes one TEXT or
 * VALUE. It then checks the word count and runs the row's function on a Context that borrows the
 * interpreter's model, fault plan, raw sender and device hook. commands and usage are built from
 * the same table, so the help lists exactly the commands the parser knows, in the same order.
 */
#include "ControlInterpreter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// What a command works on: the meter, its faults and the line, and its own arguments.
struct Context {
    // These references point into the interpreter, so a Context is only valid during the execute
    // call that builds it.
    MeterModel& model;
    FaultPlan& faults;
    const ControlInterpreter::RawSender& sendRaw;
    const ControlInterpreter::DeviceHook& device;
    // Holds at most maxWords entries from the line; execute adds one empty entry to mark a surplus
    // word so that the count check fails.
    QStringList words; // the fixed arguments
    // Stays empty for rows that take no text.
    QByteArray text;   // TEXT or VALUE: the rest of the line, escapes decoded
};

// "*" maps to kAnyIndex only where the command allows it; otherwise any integer from 0 to 9999 is
// accepted, so "022" parses as 22 and "-1" or "10000" is refused.
std::optional<int> ParseIndex(const QString& word, bool anyAllowed) {
    if (anyAllowed && word == u"*")
        return FaultPlan::kAnyIndex;
    bool ok = false;
    const int index = word.toInt(&ok);
    if (!ok || index < 0 || index > 9999)
        return std::nullopt;
    return index;
}

// The minimum is inclusive: drop and split pass 1, while delay passes 0 so that a zero delay is
// accepted.
std::optional<int> ParseCount(const QString& word, int minimum) {
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok || value < minimum)
        return std::nullopt;
    return value;
}

std::optional<bool> ParseSwitch(const QString& word) {
    if (word == u"on")
        return true;
    if (word == u"off")
        return false;
    return std::nullopt;
}

std::optional<double> ParseReal(const QString& word) {
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<OutputChannel> ParseChannel(const QString& word) {
    if (word == u"flow")
        return OutputChannel::Flow;
    if (word == u"temp")
        return OutputChannel::Temperature;
    return std::nullopt;
}

// Runs apply with the index in the first word, or says what is wrong with it.
template <typename Apply> QString WithIndex(const Context& c, bool anyAllowed, Apply apply) {
    // A missing word reads as empty and is reported as bad index ''.
    const auto index = ParseIndex(c.words.value(0), anyAllowed);
    if (!index)
        return QStringLiteral("bad index '%1'").arg(c.words.value(0));
    apply(*index);
    return {};
}

// The same with a number of at least minimum in the second word.
template <typename Apply> QString WithIndexAndCount(const Context& c, int minimum, Apply apply) {
    // The count is checked before the index, so when both are wrong only the number is reported;
    // here the index may always be *.
    const auto count = ParseCount(c.words.value(1), minimum);
    if (!count)
        return QStringLiteral("bad number '%1'").arg(c.words.value(1));
    return WithIndex(c, true, [&](int index) { apply(index, *count); });
}

template <typename Apply> QString WithSwitch(const QString& word, Apply apply) {
    // Only the exact lowercase words on and off are accepted.
    const auto on = ParseSwitch(word);
    if (!on)
        return QStringLiteral("expected on or off");
    apply(*on);
    return {};
}

QString Plug(const Context& c, bool plugged) {
    // The hook is empty until setDeviceHook is called; until then unplug and replug fail with this
    // text.
    if (!c.device)
        return QStringLiteral("no device to unplug here");
    return c.device(plugged);
}

struct CommandRow {
    ControlInterpreter::CommandInfo info;
    // minWords and maxWords count only the fixed words; the TEXT of a takesText row is not among
    // them.
    int minWords;
    int maxWords;
    bool takesText; // the rest of the line after the words is TEXT or VALUE
    // Returns the empty text on success, else the error that execute prefixes with the command
    // word.
    QString (*run)(Context&);
};

const QList<CommandRow>& CommandTable() {
    // Built once on first use; the row order is the order of the usage text, and execute takes the
    // first row whose word matches.
    static const QList<CommandRow> rows = {
        {{"drop", "INDEX [COUNT]", "no reply to the next COUNT requests for INDEX (default: all)", false},
         1,
         2,
         false,
         [](Context& c) {
             // A single word drops every later reply for the index; a second word limits the drop
             // to that many replies, at least 1.
             if (c.words.size() == 1)
                 return WithIndex(c, true, [&](int i) { c.faults.dropReplies(i, FaultPlan::kForever); });
             return WithIndexAndCount(c, 1, [&](int i, int n) { c.faults.dropReplies(i, n); });
         }},
        {{"delay", "INDEX MS", "reply MS milliseconds late", false},
         2,
         2,
         false,
         [](Context& c) {
             // A delay of 0 ms is accepted, and the index may be *.
             return WithIndexAndCount(c, 0, [&](int i, int ms) { c.faults.delayReplies(i, ms); });
         }},
        {{"split", "INDEX PIECES", "send the reply in PIECES pieces, 30 ms apart", false},
         2,
         2,
         false,
         [](Context& c) {
             // At least one piece is required.
             return WithIndexAndCount(c, 1, [&](int i, int n) { c.faults.splitReplies(i, n); });
         }},
        {{"noise", "TEXT", "send TEXT (no CR) just before the next reply", false},
         0,
         0,
         true,
         [](Context& c) {
             c.faults.addNoise(c.text);
             return QString();
         }},
        {{"send", "TEXT", "send TEXT on the line at once", false},
         0,
         0,
         true,
         [](Context& c) {
             c.sendRaw(c.text);
             return QString();
         }},
        {{"zero-echo", "[on|off]", "echo the index with its leading zeros", true},
         0,
         1,
         false,
         [](Context& c) {
             // With no word the switch is on, which is what the flag mark promises for use as a
             // command-line option.
             return WithSwitch(c.words.value(0, "on"), [&](bool on) { c.faults.setZeroEcho(on); });
         }},
        {{"nan", "INDEX", "reply NaN as the value", false},
         1,
         1,
         false,
         [](Context& c) { return WithIndex(c, true, [&](int i) { c.faults.replaceValueByNan(i); }); }},
        {{"silent", "on|off", "answer nothing at all", true},
         1,
         1,
         false,
         [](Context& c) { return WithSwitch(c.words[0], [&](bool on) { c.faults.setSilent(on); }); }},
        {{"reply", "INDEX TEXT", "answer with the line TEXT instead (a CR is appended)", false},
         1,
         1,
         true,
         [](Context& c) { return WithIndex(c, true, [&](int i) { c.faults.replaceReply(i, c.text); }); }},
        {{"set", "INDEX VALUE", "store VALUE as it stands; a live variable keeps it", false},
         1,
         1,
         true,
         [](Context& c) {
             // Index * is refused here; the VALUE bytes go to the model as Latin-1 text.
             return WithIndex(c, false, [&](int i) { c.model.setValue(i, QString::fromLatin1(c.text)); });
         }},
        {{"lock", "INDEX", "make INDEX read-only: a set request keeps its value and is answered with it",
          false},
         1,
         1,
         false,
         [](Context& c) { return WithIndex(c, false, [&](int i) { c.model.lock(i); }); }},
        {{"password", "LEVEL TEXT", "the password that grants LEVEL (level 1 is index 42)", false},
         1,
         1,
         true,
         [](Context& c) {
             // execute has already ensured exactly one word; ParseCount keeps the level at 1 or
             // more and the next test caps it at 9.
             const auto level = ParseCount(c.words[0], 1);
             if (!level || *level > 9)
                 return QStringLiteral("the level is a digit from 1 to 9");
             c.model.setPassword(*level, QString::fromLatin1(c.text));
             return QString();
         }},
        {{"probe", "flow|temp", "connect the voltmeter to the flow or the temperature output", false},
         1,
         1,
         false,
         [](Context& c) {
             const auto channel = ParseChannel(c.words[0]);
             if (!channel)
                 return QStringLiteral("expected flow or temp");
             c.model.setProbe(*channel);
             return QString();
         }},
        {{"output", "flow|temp OFFSET GAIN",
          "the output stage drives OFFSET mA at count 0 and GAIN mA more per count", false},
         3,
         3,
         false,
         [](Context& c) {
             // All three words are parsed before any is checked, and a bad channel is reported
             // ahead of bad numbers.
             const auto channel = ParseChannel(c.words[0]);
             const auto offset = ParseReal(c.words[1]);
             const auto gain = ParseReal(c.words[2]);
             if (!channel)
                 return QStringLiteral("expected flow or temp");
             if (!offset || !gain)
                 return QStringLiteral("OFFSET and GAIN are numbers");
             c.model.setOutputStage(*channel, {*offset, *gain});
             return QString();
         }},
        {{"readings", "VOLTS...", "the voltmeter answers the next readings with these volts, in turn", false},
         0,
         0,
         true,
         [](Context& c) {
             QList<double> volts;
             // Readings are blank-separated within the text; one bad word rejects the whole list,
             // so no partial script is stored.
             for (const QString& word : QString::fromLatin1(c.text).split(u' ', Qt::SkipEmptyParts)) {
                 const auto reading = ParseReal(word);
                 if (!reading)
                     return QStringLiteral("'%1' is no number").arg(word);
                 volts << *reading;
             }
             // A text of only blanks leaves the list empty and is refused.
             if (volts.isEmpty())
                 return QStringLiteral("expected at least one reading");
             c.faults.scriptReadings(volts);
             return QString();
         }},
        {{"volt-silent", "on|off", "the voltmeter answers nothing (scripted readings still go out)", true},
         1,
         1,
         false,
         [](Context& c) {
             return WithSwitch(c.words[0], [&](bool on) { c.faults.setVoltmeterSilent(on); });
         }},
        {{"volt-noise", "VOLTS", "the spread (standard deviation) of the voltmeter's readings", false},
         1,
         1,
         false,
         [](Context& c) {
             // A spread of 0 is accepted; the voltmeter then adds no noise to unscripted readings.
             const auto volts = ParseReal(c.words[0]);
             if (!volts || *volts < 0)
                 return QStringLiteral("expected volts of 0 or more");
             c.faults.setReadingNoise(*volts);
             return QString();
         }},

        {{"unplug", "", "take the meter's device away, as a pulled USB adapter", false},
         0,
         0,
         false,
         [](Context& c) { return Plug(c, false); }},
        {{"replug", "", "a new device at the same --link path, as an adapter plugged back in", false},
         0,
         0,
         false,
         [](Context& c) { return Plug(c, true); }},
        {{"clear", "", "remove every fault, the voltmeter's too", false},
         0,
         0,
         false,
         [](Context& c) {
             c.faults.clear();
             return QString();
         }},
    };
    return rows;
}

// TEXT and VALUE may carry control characters and blanks at their ends as escapes.
QByteArray Unescape(const QString& text) {
    // Works byte by byte on the Latin-1 form of the text.
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        bool hexOk = false;
        switch (c) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 's':
            out += ' ';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x':
            // \x needs two more characters that parse as hex, e.g. \x0D gives a carriage return;
            // with fewer or non-hex characters, as for any unknown escape such as \q, the
            // backslash and the letter are kept and scanning goes on after the letter.
            if (const int value = in.mid(i + 1, 2).toInt(&hexOk, 16); hexOk && i + 2 < in.size()) {
                out += char(value);
                // Leaves i on the second hex digit so the loop's increment steps past it.
                i += 2;
                break;
            }
            [[fallthrough]];
        default:
            out += '\\';
            out += c;
        }
    }
    return out;
}

} // namespace

ControlInterpreter::ControlInterpreter(MeterModel& model, FaultPlan& faults, RawSender sendRaw)
    : m_model(model), m_faults(faults), m_sendRaw(std::move(sendRaw)) {}

const QList<ControlInterpreter::CommandInfo>& ControlInterpreter::commands() {
    // Built once from the command table on the first call.
    static const QList<CommandInfo> infos = [] {
        QList<CommandInfo> list;
        for (const CommandRow& row : CommandTable())
            list.append(row.info);
        return list;
    }();
    return infos;
}

// trimmed drops the trailing blank for commands with no arguments, such as unplug.
QString ControlInterpreter::usage() {
    QString text;
    for (const CommandInfo& info : commands())
        text +=
            QStringLiteral("  %1\n      %2\n").arg((info.word + u' ' + info.arguments).trimmed(), info.help);
    text += QStringLiteral("INDEX may be * for any index. TEXT and VALUE run to the end of the line and\n"
                           "may hold \\r, \\n, \\t, \\s (a blank), \\\\ and \\xHH.\n");
    return text;
}

QString ControlInterpreter::execute(const QString& rawLine) {
    QString line = rawLine;
    // Trailing CR and LF are removed so that a line read with its line end, or ending in CRLF,
    // parses the same.
    while (line.endsWith(u'\r') || line.endsWith(u'\n'))
        line.chop(1);
    qsizetype pos = 0;
    // Only blanks separate words, so a tab stays inside a word; the result is empty once the line
    // is used up.
    auto nextWord = [&] {
        while (pos < line.size() && line[pos] == u' ')
            ++pos;
        const qsizetype start = pos;
        while (pos < line.size() && line[pos] != u' ')
            ++pos;
        return line.mid(start, pos - start);
    };

    const QString word = nextWord();
    // The match is exact and case-sensitive.
    const auto row = std::find_if(CommandTable().cbegin(), CommandTable().cend(),
                                  [&](const CommandRow& r) { return r.info.word == word; });
    if (row == CommandTable().cend())
        return QStringLiteral("unknown command '%1'").arg(word);

    Context context{m_model, m_faults, m_sendRaw, m_device, {}, {}};
    // Reading stops at maxWords or at the end of the line, so a short line leaves fewer words for
    // the count check below.
    for (int i = 0; i < row->maxWords; ++i) {
        const QString argument = nextWord();
        if (argument.isEmpty())
            break;
        context.words << argument;
    }
    if (row->takesText)
        context.text = Unescape(line.mid(std::min(pos + 1, line.size())));
    else if (!nextWord().isEmpty())
        context.words << QString(); // one word too many
    // For example, drop with no index gives usage: drop INDEX [COUNT]; trimmed removes the blank
    // left when a command has no arguments.
    if (context.words.size() < row->minWords || context.words.size() > row->maxWords)
        return QStringLiteral("usage: %1 %2").arg(row->info.word, row->info.arguments).trimmed();
    const QString error = row->run(context);
    // A row's error comes back prefixed with its command, for example drop: bad index 'x'.
    return error.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(word, error);
}
