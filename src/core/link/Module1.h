#pragma once

#include "Flag16.h"
#include "LinkRecorder.h"
#include "SetAudit.h"
#include "UnitState.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class ComPortMap;
class FilePicker;
class History;
class Prompts;
class SerialPortControl;
class SettingsStore;

// The shared module: the meter link and the state every window shares. The application makes one
// and hands it to the forms; each test makes its own.
class Module1 : public QObject {
    Q_OBJECT
public:
    Module1(Prompts* prompts, SettingsStore* settings, const ComPortMap* ports, QObject* parent = nullptr);
    ~Module1() override;

    // Exchange with request and echo checks and up to two attempts. On success reply holds the
    // reply line without its CR; on failure it is empty.
    bool Transact(const QString& request, QString& reply);
    // Transact, then two 100 ms pauses.
    bool TransactSettled(const QString& request, QString& reply);
    // Discards pending input, writes the request, arms the reply timer. Returns false when the
    // request was not written (closed port, or a control character before its final CR).
    bool SendRequest(const QString& request);
    // Waits for a complete line or the reply time-out; writes reply only when a line arrived.
    bool AwaitReply(QString& reply);
    // One raw exchange (SendRequest, then AwaitReply) from an empty reply, so that a missing reply
    // never passes for an earlier one. True when a line arrived.
    bool Exchange(const QString& request, QString& reply);
    // True from the start of a Transact to its end, and from a request's sending to the end of
    // the wait for its reply: an exchange of the link's own making must not start now, or it would
    // take the reply meant for that one.
    bool ExchangeInProgress() const { return m_transactDepth > 0 || m_timer1.isActive(); }
    // Runs action at once when no exchange is in progress; otherwise from the event loop once the
    // exchange has ended and no other has begun. Nothing runs when context is gone by then.
    void WhenLinkFree(QObject* context, std::function<void()> action);
    // A pause that keeps every window live.
    void WaitMs(int ms);
    // The same pause on a window's own timer; it ends early when the program is ending or when
    // alsoStop turns true (the window that waits has closed).
    void PauseOn(QTimer& timer, int ms, const std::function<bool()>& alsoStop = {});
    static void TrimAtCr(QString& text);

    // The program is ending: every exchange and pause in progress ends at its next turn and no
    // further request goes out, except those of RunFarewell.
    void StopActivities();
    bool ActivitiesStopped() const { return m_stopped; }
    // Runs the farewell's own exchanges and pauses after StopActivities.
    void RunFarewell(const std::function<void()>& farewell);
    // What a running procedure must put back on the meter or the bench before the program leaves
    // (a meter switched to simulation, say): the farewell runs these steps, newest first, before it
    // closes the access level. FarewellStep adds one for a scope.
    int addFarewellStep(std::function<void()> step);
    void removeFarewellStep(int id);
    void RunFarewellSteps();

    // True when the request passes the checks made before it may be sent; index gets its index.
    static bool CheckRequest(const QString& request, int* index = nullptr);
    static bool CheckReply(const QString& reply, QChar letter, int index);
    // True when the text before the final CR holds a control character (a second command smuggled
    // into the line).
    static bool HasEmbeddedControl(const QString& request);

    // Where PickFileName asks: the maker is called on first use and its picker kept, so that a
    // picker window shows the drive, folder and name of the previous use. Without one no name is
    // ever chosen.
    using FilePickerMaker = std::function<std::unique_ptr<FilePicker>()>;
    void setFilePickerMaker(FilePickerMaker make);
    // The picker, made now if it was not yet; null when there is no maker.
    FilePicker* filePicker();
    // The chosen name, or the empty text when the user gave none (or the program is ending).
    QString PickFileName(const QString& initial);

    SerialPortControl& MSComm1() { return *m_comm; }
    // What went over the link lately, for the traffic window.
    LinkRecorder& recorder() { return m_recorder; }
    // The service history of this run, which every set request leaving the link is recorded in;
    // none: nothing is recorded.
    void setHistory(History* history) { m_audit.setHistory(history); }
    History* history() const { return m_audit.history(); }
    SetAudit& audit() { return m_audit; }
    QTimer& Timer1() { return m_timer1; }
    QTimer& Timer_wait() { return m_timerWait; }
    Prompts& prompts() { return *m_prompts; }
    SettingsStore& settings() { return *m_settings; }
    const ComPortMap& ports() const { return *m_ports; }

    // Link state.
    QString PendingLine;
    QString ReplyText;
    QString AuxReplyText;
    Flag16 LineReady = kFalse;
    Flag16 LinkBusy = kFalse;

    // Set at start-up.
    int ComPort = 0;
    // --factory: the procedure buttons that the configuration screen creates hidden are shown.
    bool FactoryMode = false;
    Flag16 UseModem = kFalse;
    QString FirmwareVersion;

    // Units (tables, codes, labels).
    UnitState units;

    // Access and configuration screen state.
    int AccessLevel = 0;
    bool NanDetectOff = false;
    // The service history's visit whose configuration as found was offered or recorded.
    qint64 AsFoundVisit = 0;
    Flag16 TwoCurveModel = kFalse;
    int ActiveGasCurve = 0;
    Flag16 ListChangeBusy = kFalse;

    // Longest run of characters without CR that is kept while waiting for the end of a line.
    static constexpr int kMaxPendingLine = 4096;

    // How many LinkHold scopes are taken on the link now.
    int LinkHolds() const { return m_linkHolds; }

signals:
    // An exchange has ended and none is in progress.
    void exchangeEnded();

private:
    friend class LinkHold;
    void notifyIfFree();
    void onComm();
    void takeInput();
    bool sendRequest(const QString& request, TrafficNote note);
    // True while nothing but the farewell may use the link.
    bool halted() const { return m_stopped && !m_inFarewell; }

    Prompts* m_prompts;
    SettingsStore* m_settings;
    const ComPortMap* m_ports;
    SerialPortControl* m_comm;
    QTimer m_timer1;
    QTimer m_timerWait;
    LinkRecorder m_recorder;
    SetAudit m_audit;
    // A set sent by SendRequest, recorded until the end of the wait for its reply.
    std::unique_ptr<AuditedSet> m_rawSet;
    // The request last written, which a line arriving now answers.
    QString m_lastRequest;
    FilePickerMaker m_makeFilePicker;
    std::unique_ptr<FilePicker> m_filePicker;
    int m_linkHolds = 0;
    int m_transactDepth = 0;
    bool m_stopped = false;
    bool m_inFarewell = false;
    std::map<int, std::function<void()>> m_farewellSteps;
    int m_nextFarewellStep = 0;
};

// A farewell step for a scope: the program's farewell runs it if the program leaves while the
// scope is still open.
class FarewellStep {
public:
    FarewellStep(Module1& module, std::function<void()> step)
        : m_module(module), m_id(module.addFarewellStep(std::move(step))) {}
    ~FarewellStep() { m_module.removeFarewellStep(m_id); }
    FarewellStep(const FarewellStep&) = delete;
    FarewellStep& operator=(const FarewellStep&) = delete;

private:
    Module1& m_module;
    int m_id;
};
