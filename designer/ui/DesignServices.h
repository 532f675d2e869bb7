#pragma once
// Services one designer window offers another. Each is an interface that its window implements and hands to the
// windows it opens, so no window target includes another's main window.
#include <QChar>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class DesignObject;
class QWidget;
class TDesignerEDoc;
class TDesignerFrame;
class TKorvexEVAL;

// ---- The visual designer's links to the inspector
// What the visual designer hands the inspector when it opens: the design surface's lists (not owned, alive while the
// designer window lives), its evaluator, the document root and the two surface routines the inspector calls.
struct DesignSurfaceLinks
{
    QList<DesignObject *> *Selection = nullptr;
    QList<DesignObject *> *AllObjects = nullptr;
    QList<TDesignerFrame *> *DataContainers = nullptr;
    QStringList *UsedNames = nullptr;
    TKorvexEVAL *Evaluator = nullptr;
    TDesignerEDoc *Document = nullptr;
    QWidget *DesignerWindow = nullptr;   // brought to the front by F12 in the inspector
    // Called before the inspector changes its property page: the surface refreshes the selection's handles.
    std::function<void()> BeforePageChange;
    // The inspector's object picker: the object becomes the surface's only selected one.
    std::function<void(DesignObject *object)> SelectObject;
};

// The Object Inspector: the property grid of the design surface's selection. The design dialogs that edit one
// property (the field-SQL and text dialog) read the inspector's current row and write the result through it.
class IInspector
{
public:
    virtual ~IInspector() = default;

    // The project database's connection name.
    virtual QString DatabaseName() const = 0;

    // The value the selected objects give for the property key (upper-cased); empty when none of them has it.
    virtual QString GetObjectProperty(const QString &key) = 0;
    // Writes the value into the grid row of that key (keys compared in capitals; nothing when there is no such
    // row), applies it to the selected objects through ApplyPropertyValue and, when the row is the current one,
    // shows it in the row's editor.
    virtual void SetPropertyValue(const QString &key, const QString &value) = 0;
    // Applies the value to every selected object.
    virtual void ApplyPropertyValue(const QString &key, const QString &value) = 0;
    // Sets each group map's id, validate and date field names from its other document's fields.
    virtual void PrepareMatchForms() = 0;
    // For a field whose SOURCEKEY is "TRUE": the SELECT over its source table's id column and the source fields of
    // the fields fed by the same mode of entry; empty for other objects.
    virtual QString BuildSourceKeySQL(DesignObject *object) = 0;

    // The property grid: the index of its property-key column, its current row and a cell's text.
    virtual int KeyColumn() const = 0;
    virtual int CurrentRow() const = 0;
    virtual QString CellText(int column, int row) const = 0;
    // Shows a value in the current row's value label.
    virtual void SetValueLabel(const QString &text) = 0;

    // The open document's design objects, and the selected ones.
    virtual QList<DesignObject *> Objects() const = 0;
    virtual QList<DesignObject *> SelectedObjects() const = 0;

    // The editor the inspector serves: "TI" for the text interface, else the visual designer; and their windows
    // (none when not open).
    virtual QString EditorName() const = 0;
    virtual QWidget *TextInterfaceWindow() const = 0;
    virtual QWidget *VisualDesignerWindow() const = 0;

    // ---- What the visual designer asks of the inspector (each does nothing unless the inspector offers it)
    // The designer window's surface, lists and document root; called once when the window is set up.
    virtual void AttachDesigner(const DesignSurfaceLinks &links) { (void)links; }
    // The surface's selection changed: rebuild the grid for it.
    virtual void RefreshSelection() {}
    // A character typed on the surface: start editing the current property's value with it.
    virtual void StartTyping(QChar c) { (void)c; }
    // The first document id and description of the form word + n (n = 1 to 99) that TRANSDEFMASTER does not hold.
    virtual QString NewTransId() { return {}; }
    virtual QString NewTransDesc() { return {}; }
    // The inspector window's width, its place (right of the designer window) and its showing (F11).
    virtual int InspectorWidth() const { return 0; }
    virtual void PlaceInspector(const QRect &geometry) { (void)geometry; }
    virtual void ShowInspector() {}
    // The editor that used the inspector closes: the inspector lets go of the designer's lists and its window is
    // freed by its creator. May throw; the designer ignores a failure.
    virtual void Release() {}
};

