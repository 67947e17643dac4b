#include "ControlInterpreter.h"

#include <functional>

namespace {

struct Spec {
    ControlInterpreter::CommandInfo info;
    int minWords;
    int maxWords;
    bool takesText; // the rest of the line after the words is TEXT or VALUE
};

const QList<Spec>& Specs() {
    static const QList<Spec> specs = {
        {{"drop", "INDEX [COUNT]", "no reply to the next COUNT requests for INDEX (default: all)", false},
         1,
         2,
         false},
        {{"delay", "INDEX MS", "reply MS milliseconds late", false}, 2, 2, false},
        {{"split", "INDEX PIECES", "send the reply in PIECES pieces, 30 ms apart", false}, 2, 2, false},
        {{"noise", "TEXT", "send TEXT (no CR) just before the next reply", false}, 0, 0, true},
        {{"send", "TEXT", "send TEXT on the line at once", false}, 0, 0, true},
        {{"zero-echo", "[on|off]", "echo the index with its leading zeros", true}, 0, 1, false},
        {{"nan", "INDEX", "reply NaN as the value", false}, 1, 1, false},
        {{"silent", "on|off", "answer nothing at all", true}, 1, 1, false},
        {{"reply", "INDEX TEXT", "answer with the line TEXT instead (a CR is appended)", false}, 1, 1, true},
        {{"set", "INDEX VALUE", "store VALUE as it stands; a live variable keeps it", false}, 1, 1, true},
        {{"password", "LEVEL TEXT", "the password that grants LEVEL (level 1 is index 42)", false},
         1,
         1,
         true},
        {{"probe", "flow|temp", "connect the voltmeter to the flow or the temperature output", false},
         1,
         1,
         false},
        {{"clear", "", "remove every fault", false}, 0, 0, false},
    };
    return specs;
}

// TEXT and VALUE may carry control characters and blanks at their ends as escapes.
QByteArray Unescape(const QString& text) {
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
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
            if (const int value = in.mid(i + 1, 2).toInt(&hexOk, 16); hexOk && i + 2 < in.size()) {
                out += char(value);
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

std::optional<int> ParseIndex(const QString& word, bool anyAllowed) {
    if (anyAllowed && word == u"*")
        return FaultPlan::kAnyIndex;
    bool ok = false;
    const int index = word.toInt(&ok);
    if (!ok || index < 0 || index > 9999)
        return std::nullopt;
    return index;
}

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

} // namespace

ControlInterpreter::ControlInterpreter(MeterModel& model, FaultPlan& faults, RawSender sendRaw)
    : m_model(model), m_faults(faults), m_sendRaw(std::move(sendRaw)) {}

const QList<ControlInterpreter::CommandInfo>& ControlInterpreter::commands() {
    static const QList<CommandInfo> infos = [] {
        QList<CommandInfo> list;
        for (const Spec& spec : Specs())
            list.append(spec.info);
        return list;
    }();
    return infos;
}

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
    while (line.endsWith(u'\r') || line.endsWith(u'\n'))
        line.chop(1);
    qsizetype pos = 0;
    auto nextWord = [&] {
        while (pos < line.size() && line[pos] == u' ')
            ++pos;
        const qsizetype start = pos;
        while (pos < line.size() && line[pos] != u' ')
            ++pos;
        return line.mid(start, pos - start);
    };

    const QString word = nextWord();
    const auto spec =
        std::find_if(Specs().cbegin(), Specs().cend(), [&](const Spec& s) { return s.info.word == word; });
    if (spec == Specs().cend())
        return QStringLiteral("unknown command '%1'").arg(word);

    Arguments args;
    for (int i = 0; i < spec->maxWords; ++i) {
        const QString argument = nextWord();
        if (argument.isEmpty())
            break;
        args.words << argument;
    }
    if (spec->takesText)
        args.text = Unescape(line.mid(std::min(pos + 1, line.size())));
    else if (!nextWord().isEmpty())
        args.words << QString(); // one word too many
    if (args.words.size() < spec->minWords || args.words.size() > spec->maxWords)
        return QStringLiteral("usage: %1 %2").arg(spec->info.word, spec->info.arguments);
    const QString error = run(word, args);
    return error.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(word, error);
}

QString ControlInterpreter::run(const QString& word, const Arguments& args) {
    const QStringList& w = args.words;
    using Handler = std::function<QString()>;
    auto withIndex = [&](bool anyAllowed, const std::function<void(int)>& apply) -> QString {
        const auto index = ParseIndex(w.value(0), anyAllowed);
        if (!index)
            return QStringLiteral("bad index '%1'").arg(w.value(0));
        apply(*index);
        return {};
    };
    auto withIndexAndCount = [&](int minimum, const std::function<void(int, int)>& apply) -> QString {
        const auto count = ParseCount(w.value(1), minimum);
        if (!count)
            return QStringLiteral("bad number '%1'").arg(w.value(1));
        return withIndex(true, [&](int index) { apply(index, *count); });
    };

    const QHash<QString, Handler> handlers = {
        {"drop",
         [&] {
             if (w.size() == 1)
                 return withIndex(true, [&](int i) { m_faults.dropReplies(i, FaultPlan::kForever); });
             return withIndexAndCount(1, [&](int i, int n) { m_faults.dropReplies(i, n); });
         }},
        {"delay", [&] { return withIndexAndCount(0, [&](int i, int ms) { m_faults.delayReplies(i, ms); }); }},
        {"split", [&] { return withIndexAndCount(1, [&](int i, int n) { m_faults.splitReplies(i, n); }); }},
        {"noise",
         [&] {
             m_faults.addNoise(args.text);
             return QString();
         }},
        {"send",
         [&] {
             m_sendRaw(args.text);
             return QString();
         }},
        {"zero-echo",
         [&] {
             const auto on = w.isEmpty() ? std::optional(true) : ParseSwitch(w[0]);
             if (!on)
                 return QStringLiteral("expected on or off");
             m_faults.setZeroEcho(*on);
             return QString();
         }},
        {"nan", [&] { return withIndex(true, [&](int i) { m_faults.replaceValueByNan(i); }); }},
        {"silent",
         [&] {
             const auto on = ParseSwitch(w[0]);
             if (!on)
                 return QStringLiteral("expected on or off");
             m_faults.setSilent(*on);
             return QString();
         }},
        {"reply", [&] { return withIndex(true, [&](int i) { m_faults.replaceReply(i, args.text); }); }},
        {"set",
         [&] {
             return withIndex(false, [&](int i) { m_model.setValue(i, QString::fromLatin1(args.text)); });
         }},
        {"password",
         [&] {
             const auto level = ParseCount(w[0], 1);
             if (!level || *level > 9)
                 return QStringLiteral("the level is a digit from 1 to 9");
             m_model.setPassword(*level, QString::fromLatin1(args.text));
             return QString();
         }},
        {"probe",
         [&] {
             if (w[0] != u"flow" && w[0] != u"temp")
                 return QStringLiteral("expected flow or temp");
             m_model.setProbe(w[0] == u"flow" ? OutputChannel::Flow : OutputChannel::Temperature);
             return QString();
         }},
        {"clear",
         [&] {
             m_faults.clear();
             return QString();
         }},
    };
    const Handler handler = handlers.value(word);
    return handler ? handler() : QStringLiteral("not available");
}
