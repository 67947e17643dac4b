#include "ControlRequests.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>

namespace {

const QRegularExpression kRequestName(QStringLiteral("^(click|enter)-(\\d+)$"));

// A caption as the user reads it: "&Cancel" is "Cancel".
QString Caption(const QAbstractButton* button) {
    return button->text().remove(QLatin1Char('&'));
}

// The window's title and the texts of its labels, one a line: what a person reads in it.
QString ShownText(const QWidget* window) {
    QString text = window->windowTitle() + QLatin1Char('\n');
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            text += label->text() + QLatin1Char('\n');
    }
    return text;
}

} // namespace

ControlRequests::ControlRequests(const QDir& folder, QObject* parent) : QObject(parent), m_folder(folder) {
    // Looked at on a timer, one request a turn: a watcher's change notice is not to be relied on
    // under every system (Wine), a request may wait for its window, and the next one waits until
    // the action just started has had its turn.
    m_retry.setInterval(100);
    connect(&m_retry, &QTimer::timeout, this, &ControlRequests::carryOut);
    m_retry.start();
}

void ControlRequests::carryOut() {
    QList<QRegularExpressionMatch> requests;
    for (const QString& name : m_folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = kRequestName.match(name);
        if (match.hasMatch())
            requests.append(match);
    }
    if (requests.isEmpty())
        return;
    const auto first = std::min_element(requests.cbegin(), requests.cend(), [](const auto& a, const auto& b) {
        return a.captured(2).toULongLong() < b.captured(2).toULongLong();
    });
    QFile request(m_folder.filePath(first->captured(0)));
    if (!request.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(request.readAll()).split(QLatin1Char('\n'));
    request.close();
    QWidget* target = lines.size() >= 2 ? window(lines.at(0)) : nullptr;
    // What the window said is read before the action changes it.
    const QString shown = target ? ShownText(target) : QString();
    if (!target || !perform(target, first->captured(1), lines.at(1)))
        return;
    request.remove();
    QSaveFile done(m_folder.filePath(QStringLiteral("done-") + first->captured(2)));
    if (done.open(QIODevice::WriteOnly)) {
        done.write(shown.toUtf8());
        done.commit();
    }
}

bool ControlRequests::perform(QWidget* target, const QString& kind, const QString& argument) {
    // Queued, so that a modal window the action opens runs its own loop outside this call.
    if (kind == QLatin1String("click")) {
        auto* button = qobject_cast<QAbstractButton*>(control(target, argument));
        if (!button)
            return false;
        QTimer::singleShot(0, button, &QAbstractButton::click);
        return true;
    }
    auto* line = qobject_cast<QLineEdit*>(target->focusWidget());
    if (!line || !line->isVisible())
        line = target->findChild<QLineEdit*>();
    if (!line || !line->isVisible() || !line->isEnabled())
        return false;
    QTimer::singleShot(0, line, [line, text = argument] {
        line->setFocus();
        line->setText(text);
        QCoreApplication::postEvent(line, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(line, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    });
    return true;
}

QWidget* ControlRequests::window(const QString& name) {
    const auto named = [&name](const QWidget* w) {
        return w && w->isVisible() &&
               (QLatin1String(w->metaObject()->className()) == name || w->objectName() == name ||
                w->windowTitle() == name);
    };
    // A modal window in front takes the input, as it does from a person.
    if (QWidget* modal = QApplication::activeModalWidget())
        return named(modal) ? modal : nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.crbegin(), windows.crend(), named);
    return found == windows.crend() ? nullptr : *found;
}

QWidget* ControlRequests::control(QWidget* window, const QString& name) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        const auto* button = qobject_cast<const QAbstractButton*>(child);
        if (child->objectName() == name || (button && Caption(button) == name))
            return child;
    }
    return nullptr;
}
