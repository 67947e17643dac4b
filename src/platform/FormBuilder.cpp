/*
 * Turns a window's design table into child widgets and sizes the window from its design size in
 * twips. add checks that each name is new and finds the parent, which is the window or an earlier
 * named control. It then creates the widget for the kind and sets its name, geometry, font size
 * and visibility. A parent that has not been added yet stops the program, so a frame's entry must
 * come before its contents. setDesignSize fits the client area to the design size less the frame,
 * grows it to hold any controls that reach past it, and centres the window.
 */
#include "FormBuilder.h"

#include "CommandButton.h"
#include "FlexGrid.h"
#include "ListBox.h"
#include "Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTreeView>

namespace {
// Text boxes that read like labels show the window colour behind their text.
void OnWindowColour(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    widget->setPalette(palette);
}

QLineEdit* TextBox(const QString& text, bool border) {
    auto* box = new QLineEdit(text);
    if (!border) {
        box->setFrame(false);
        OnWindowColour(box);
    }
    return box;
}

QPlainTextEdit* MultiLineTextBox(const QString& text, bool border) {
    auto* box = new QPlainTextEdit(text);
    if (!border) {
        box->setFrameShape(QFrame::NoFrame);
        OnWindowColour(box);
    }
    return box;
}

QFrame* Line(const ControlDesign& design) {
    auto* line = new QFrame;
    // A design of 1000 by 15 twips becomes a horizontal line. Equal sides also give a horizontal
    // one.
    line->setFrameShape(design.width >= design.height ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    return line;
}

// A line of no thickness in the design still takes one pixel to be drawn.
QRect Geometry(const ControlDesign& design) {
    QRect rect = TwipsRect(design.left, design.top, design.width, design.height);
    if (design.kind == ControlKind::Line) {
        rect.setWidth(qMax(1, rect.width()));
        rect.setHeight(qMax(1, rect.height()));
    }
    return rect;
}
} // namespace

QWidget* FormBuilder::create(const ControlDesign& design) {
    switch (design.kind) {
    case ControlKind::Button:
        return new CommandButton(design.text);
    case ControlKind::Label: {
        auto* label = new QLabel(design.text);
        // Labels keep their text at the top left and wrap it within their box.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case ControlKind::TextBox:
        return TextBox(design.text, true);
    case ControlKind::BorderlessTextBox:
        return TextBox(design.text, false);
    case ControlKind::MultiLineTextBox:
        return MultiLineTextBox(design.text, true);
    case ControlKind::BorderlessMultiLineTextBox:
        return MultiLineTextBox(design.text, false);
    case ControlKind::Frame:
        return new QGroupBox(design.text);
    case ControlKind::ComboList: {
        auto* combo = new ListBox;
        combo->setPlaceholderText(design.text);
        return combo;
    }
    case ControlKind::ComboText: {
        auto* combo = new QComboBox;
        combo->setEditable(true);
        // NoInsert stops typed text from being added to the list when Enter is pressed.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setEditText(design.text);
        return combo;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(design.text);
    case ControlKind::Line:
        return Line(design);
    case ControlKind::Grid:
        return new FlexGrid;
    case ControlKind::ItemList:
        return new QListView;
    case ControlKind::TreeList:
        return new QTreeView;
    case ControlKind::ProgressBar:
        return new QProgressBar;
    }
    return nullptr;
}

FormBuilder::FormBuilder(QWidget* window) : m_window(window) {
    QFont font = window->font();
    // Set on the window before any control exists, so each control inherits the 8 point font.
    font.setPointSize(kDesignPointSize);
    window->setFont(font);
}

QWidget* FormBuilder::add(const ControlDesign& design) {
    // find searches all descendants, so a name must be unique across frames as well. qFatal ends
    // the program.
    if (design.name.isEmpty() || find(design.name))
        qFatal("FormBuilder: control name \"%s\" is empty or used twice", qPrintable(design.name));
    QWidget* parent = design.parent.isEmpty() ? m_window : find(design.parent);
    if (!parent)
        Missing(design.parent);
    QWidget* widget = create(design);
    // Geometry is relative to the parent, so a control placed in a frame uses the frame's
    // coordinates.
    widget->setParent(parent);
    widget->setObjectName(design.name);
    widget->setGeometry(Geometry(design));
    // A point size of 0 keeps the inherited design font.
    if (design.pointSize > 0) {
        QFont font = widget->font();
        font.setPointSize(design.pointSize);
        widget->setFont(font);
    }
    // A hidden control is still created and named, so control<T> still finds it.
    if (!design.visible)
        widget->hide();
    return widget;
}

void FormBuilder::add(const QList<ControlDesign>& designs) {
    for (const ControlDesign& design : designs)
        add(design);
}

void FormBuilder::setDesignSize(int widthTwips, int heightTwips) {
    QSize client = ClientSize(widthTwips, heightTwips);
    // Some designs were drawn for a thinner window frame and place their last row of controls below
    // what this frame leaves: the client area then grows to hold them, with a small margin, rather
    // than cut them off.
    QRect extent;
    // Only direct children count. Controls inside frames are covered by their frame's geometry.
    for (const QWidget* child : m_window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        extent |= child->geometry();
    // A child whose right edge is at pixel 610 in a 600 pixel client gives a width of 611 plus the
    // margin, which is 8 pixels at 96 dpi.
    if (extent.right() >= client.width())
        client.setWidth(extent.right() + 1 + Twips(kOverflowMargin));
    if (extent.bottom() >= client.height())
        client.setHeight(extent.bottom() + 1 + Twips(kOverflowMargin));
    m_window->resize(client);

    if (const QScreen* screen = m_window->screen()) {
        // move() places a window by its frame, so the whole outer size is centred.
        QRect outer(QPoint(), client + QSize(Twips(kFrameWidth), Twips(kFrameHeight)));
        outer.moveCenter(screen->availableGeometry().center());
        m_window->move(outer.topLeft());
    }
}

QSize FormBuilder::ClientSize(int widthTwips, int heightTwips) {
    // A design size smaller than the frame gives an empty client area rather than a negative one.
    return QSize(qMax(0, Twips(widthTwips) - Twips(kFrameWidth)),
                 qMax(0, Twips(heightTwips) - Twips(kFrameHeight)));
}

QWidget* FormBuilder::find(const QString& name) const {
    // The search is recursive and returns the first widget of that name.
    return m_window->findChild<QWidget*>(name);
}

void FormBuilder::Missing(const QString& name) {
    qFatal("FormBuilder: no control \"%s\" of the type asked for", qPrintable(name));
}
