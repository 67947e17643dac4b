#include "Module1.h"

#include "FilePicker.h"
#include "LinkHold.h"
#include "NumberText.h"
#include "ReceivedLine.h"
#include "SerialPortControl.h"
#include "TimerWait.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {
constexpr int kReplyTimeoutMs = 200;
constexpr int kMaxLineLength = 30;

// Position (from 1) of the second blank, searched from column 3; the text's length when there is none.
int SecondBlankColumn(const QString& text) {
    const int at = text.indexOf(QLatin1Char(' '), 2);
    return at < 0 ? int(text.size()) : at + 1;
}
} // namespace

Module1::Module1(Prompts* prompts, SettingsStore* settings, const ComPortMap* ports, QObject* parent)
    : QObject(parent), m_prompts(prompts), m_settings(settings), m_ports(ports),
      m_comm(new SerialPortControl(ports, this)) {
    m_comm->setObjectName(QStringLiteral("MSComm1"));
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setSingleShot(true);
    // A coarse timer may end the 200 ms reply wait up to a tenth of it early.
    m_timer1.setTimerType(Qt::PreciseTimer);
    m_timer1.setInterval(1000);
    m_timerWait.setObjectName(QStringLiteral("Timer_wait"));
    m_timerWait.setSingleShot(true);
    m_timerWait.setInterval(0);
    connect(m_comm, &SerialPortControl::OnComm, this, &Module1::onComm);
    connect(m_comm, &SerialPortControl::portLost, this,
            [this] { m_recorder.linkEvent(TrafficNote::PortLost); });
    connect(m_comm, &SerialPortControl::portRestored, this,
            [this] { m_recorder.linkEvent(TrafficNote::PortRestored); });
}

Module1::~Module1() = default;

bool Module1::HasEmbeddedControl(const QString& request) {
    QStringView body(request);
    if (body.endsWith(QLatin1Char('\r')))
        body.chop(1);
    return std::any_of(body.begin(), body.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

bool Module1::CheckRequest(const QString& request, int* index) {
    if (request.size() < 2 || request.at(1) != QLatin1Char(' ') || request.size() > kMaxLineLength)
        return false;
    const int second = SecondBlankColumn(request);
    const int indexLength = second - 3;
    if (second > 6 || indexLength < 0)
        return false;
    const qint64 value = WholeNumber(LeadingNumber(request.mid(2, indexLength)));
    if (value > 300)
        return false;
    if (index)
        *index = int(value);
    return true;
}

bool Module1::CheckReply(const QString& reply, QChar letter, int index) {
    if (reply.isEmpty() || reply.at(0) != letter || reply.size() < 2 || reply.at(1) != QLatin1Char(' '))
        return false;
    const int at = reply.indexOf(QLatin1Char(' '), 2);
    if (at < 0)
        return false;
    const int second = at + 1;
    if (second < 4 || second > 6 || reply.size() > kMaxLineLength)
        return false;
    return WholeNumber(LeadingNumber(reply.mid(2, second - 3))) == index;
}

bool Module1::Transact(const QString& request, QString& reply) {
    AuditedSet audited(m_audit, request);
    int index = 0;
    if (!CheckRequest(request, &index) || HasEmbeddedControl(request)) {
        m_recorder.requestEvent(TrafficNote::Refused, request);
        reply.clear();
        return false;
    }
    const QChar letter = request.at(0);
    ++m_transactDepth;
    const auto ended = qScopeGuard([this] {
        --m_transactDepth;
        notifyIfFree();
    });
    // A counted hold rather than the flag put back as found: a window whose hold ends during the
    // exchange must not leave the live readings stopped, nor one that begins then find them running.
    const bool wasBusy = LinkBusy;
    const LinkHold hold(*this);
    if (!wasBusy)
        WaitMs(10);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sendRequest(request, attempt == 0 ? TrafficNote::None : TrafficNote::SecondAttempt))
            audited.sent();
        if (AwaitReply(reply)) {
            if (CheckReply(reply, letter, index)) {
                audited.answered(reply);
                return true;
            }
            m_recorder.requestEvent(TrafficNote::EchoMismatch);
        }
    }
    m_recorder.requestEvent(TrafficNote::Failed);
    reply.clear();
    return false;
}

bool Module1::TransactSettled(const QString& request, QString& reply) {
    const bool ok = Transact(request, reply);
    WaitMs(100);
    WaitMs(100);
    return ok;
}

bool Module1::SendRequest(const QString& request) {
    // A set is recorded from here to the end of the wait for its reply; one never awaited ends now.
    m_rawSet.reset();
    auto set = std::make_unique<AuditedSet>(m_audit, request);
    const bool written = sendRequest(request, TrafficNote::None);
    if (written) {
        set->sent();
        m_rawSet = std::move(set);
    }
    return written;
}

bool Module1::sendRequest(const QString& request, TrafficNote note) {
    if (const QString dropped = m_comm->Input(); !dropped.isEmpty())
        m_recorder.received(dropped, TrafficNote::Discarded);
    m_comm->setInBufferCount(0);
    LineReady = kFalse;
    // Stopped for the exit, or the device is gone: the attempt fails at once, as a time-out would,
    // without waiting for a reply that cannot come.
    if (halted() || m_comm->lost()) {
        m_timer1.stop();
        if (m_comm->lost())
            m_recorder.requestEvent(TrafficNote::NotWritten, request);
        return false;
    }
    if (HasEmbeddedControl(request)) {
        // Never let one request carry a second command; the exchange fails at once.
        m_timer1.stop();
        m_recorder.requestEvent(TrafficNote::Refused, request);
        return false;
    }
    // A closed port writes nothing; the attempt then ends as a time-out like a silent meter.
    const bool written = m_comm->Output(request);
    if (written) {
        m_recorder.sent(request, note);
        m_lastRequest = request;
    } else
        m_recorder.requestEvent(TrafficNote::NotWritten, request);
    m_timer1.start(kReplyTimeoutMs);
    return written;
}

bool Module1::AwaitReply(QString& reply) {
    // The raw set this wait is for; an exchange nested in the wait finds none.
    const std::unique_ptr<AuditedSet> rawSet = std::move(m_rawSet);
    AuxReplyText.clear();
    while (!LineReady && m_timer1.isActive() && !halted()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A wait running under a readyRead emission gets no new readyRead; look at the port itself.
        if (!LineReady)
            takeInput();
    }
    const bool timedOut = !LineReady && !m_timer1.isActive() && !halted();
    m_timer1.stop();
    const bool arrived = LineReady;
    if (timedOut)
        m_recorder.requestEvent(TrafficNote::NoReply);
    if (arrived) {
        reply = ReplyText;
        TrimAtCr(reply);
        m_audit.replied(m_lastRequest, reply);
        if (rawSet)
            rawSet->answered(reply);
    }
    LineReady = kFalse;
    notifyIfFree();
    return arrived;
}

bool Module1::Exchange(const QString& request, QString& reply) {
    reply.clear();
    SendRequest(request);
    return AwaitReply(reply);
}

void Module1::WhenLinkFree(QObject* context, std::function<void()> action) {
    if (!ExchangeInProgress()) {
        action();
        return;
    }
    // Queued: the exchange's own code goes on first; by the time the call runs another exchange may
    // have begun, and the action waits for that one too.
    connect(
        this, &Module1::exchangeEnded, context,
        [this, context, action = std::move(action)]() mutable { WhenLinkFree(context, std::move(action)); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void Module1::notifyIfFree() {
    if (!ExchangeInProgress())
        emit exchangeEnded();
}

void Module1::WaitMs(int ms) {
    PauseOn(m_timerWait, ms);
}

void Module1::PauseOn(QTimer& timer, int ms, const std::function<bool()>& alsoStop) {
    WaitOnTimer(timer, ms, [this, &alsoStop] { return halted() || (alsoStop && alsoStop()); });
}

void Module1::StopActivities() {
    m_stopped = true;
    m_timer1.stop();
    m_timerWait.stop();
}

void Module1::RunFarewell(const std::function<void()>& farewell) {
    const bool outer = m_inFarewell;
    m_inFarewell = true;
    farewell();
    m_inFarewell = outer;
}

void Module1::setFilePickerMaker(FilePickerMaker make) {
    m_makeFilePicker = std::move(make);
}

FilePicker* Module1::filePicker() {
    if (!m_filePicker && m_makeFilePicker)
        m_filePicker = m_makeFilePicker();
    return m_filePicker.get();
}

QString Module1::PickFileName(const QString& initial) {
    FilePicker* const picker = filePicker();
    // Exit ends the choice as it ends every other wait.
    return picker ? picker->PickFileName(initial, [this] { return m_stopped; }) : QString();
}

int Module1::addFarewellStep(std::function<void()> step) {
    const int id = m_nextFarewellStep++;
    m_farewellSteps.emplace(id, std::move(step));
    return id;
}

void Module1::removeFarewellStep(int id) {
    m_farewellSteps.erase(id);
}

void Module1::RunFarewellSteps() {
    // Each step runs once, even if a step's own wait lets another farewell start.
    std::map<int, std::function<void()>> steps;
    steps.swap(m_farewellSteps);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        it->second();
}

void Module1::TrimAtCr(QString& text) {
    const int at = text.indexOf(QLatin1Char('\r'));
    if (at >= 0)
        text.truncate(at);
}

void Module1::onComm() {
    takeInput();
}

void Module1::takeInput() {
    if (m_comm->RThreshold() != 1 || m_comm->InBufferCount() == 0)
        return;
    if (std::optional<QString> line = CollectReceived(PendingLine, m_comm->Input(), kMaxPendingLine)) {
        m_recorder.received(*line);
        ReplyText = std::move(*line);
        LineReady = kTrue;
        if (const QString dropped = m_comm->Input(); !dropped.isEmpty())
            m_recorder.received(dropped, TrafficNote::Discarded);
        m_comm->setInBufferCount(0);
    }
}
