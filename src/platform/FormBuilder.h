#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

// The kinds of control a window's design table names.
enum class ControlKind {
    Button,
    Label,
    TextBox,
    BorderlessTextBox, // reads like a label: no frame, window colour behind the text
    MultiLineTextBox,
    BorderlessMultiLineTextBox,
    Frame,     // captioned box; a short one serves as a caption over another control
    ComboList, // drop-down list; the text shows until an entry is chosen
    ComboText, // editable box with a list below it; the text is the box's own
    CheckBox,
    Line,        // horizontal when wider than high, vertical otherwise
    Grid,        // FlexGrid
    ItemList,    // plain list of entries (QListView)
    TreeList,    // list of nested entries (QTreeView), such as folders
    ProgressBar, // bar that fills as work goes on
};

// One line of a window's design table. Positions and sizes are twips; a control whose parent names a
// frame is placed inside that frame. A point size of 0 keeps the default font size.
struct ControlDesign {
    // Not an aggregate, so that tables may leave out the trailing fields without warnings.
    ControlDesign(QString name, ControlKind kind, QString text, int left, int top, int width, int height,
                  bool visible = true, int pointSize = 0, QString parent = {})
        : name(std::move(name)), kind(kind), text(std::move(text)), left(left), top(top), width(width),
          height(height), visible(visible), pointSize(pointSize), parent(std::move(parent)) {}

    QString name;
    ControlKind kind;
    QString text;
    int left;
    int top;
    int width;
    int height;
    bool visible;
    int pointSize;
    QString parent;
};

// Builds a window's controls from its design table, each a child carrying its design name as its
// objectName, and sizes and centres the window from its design size.
class FormBuilder {
public:
    // The frame that a design size includes around the client area, in twips (8 x 34 px at 96 dpi).
    static constexpr int kFrameWidth = 120;
    static constexpr int kFrameHeight = 510;
    // Room kept beyond controls that reach past the client area a design size leaves.
    static constexpr int kOverflowMargin = 120;

    // The designs' default font: the platform's sans at 8 points.
    static constexpr int kDesignPointSize = 8;

    explicit FormBuilder(QWidget* window);

    QWidget* add(const ControlDesign& design);
    void add(const QList<ControlDesign>& designs);

    // The control of that name and type; a design name that is missing or of another type is a
    // programming error and stops the program with its name.
    template <class T> T* control(const QString& name) const {
        T* typed = qobject_cast<T*>(find(name));
        if (!typed)
            Missing(name);
        return typed;
    }

    // Sizes the window so that with its frame it has the design size, and centres it on its screen.
    // Call it after adding the controls: a client area too small for them grows to hold them.
    void setDesignSize(int widthTwips, int heightTwips);
    static QSize ClientSize(int widthTwips, int heightTwips);

private:
    QWidget* find(const QString& name) const;
    [[noreturn]] static void Missing(const QString& name);
    static QWidget* create(const ControlDesign& design);

    QWidget* m_window;
};
