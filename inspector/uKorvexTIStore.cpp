// The life of a stored document in the text interface: opening it through the loader and arranging its objects,
// saving it with its checks through the definition writer (also into another project for Copy To), and the
// tab-order dialog.
#include "inspector/uKorvexTI.h"

#include "designer/Terminology.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "designer/ui/TDrawScreen.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/UActionList.h"
#include "designer/ui/UMessage.h"
#include "inspector/uProperties.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/ui/Guard.h"
#include "repository/URetriveProperty.h"
#include "repository/UStoreProperty.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

using namespace KorvexTI;

namespace {

// The definition values the document row object and the loading and saving document share.
void CopyDefinition(const TDesignerEDoc &from, TDesignerEDoc &to)
{
    // OpenDocument copies from the loaded document to its row object, and SaveDocument copies
    // back. A definition value missing from this list would not follow in either direction.
    // SavedTRANSDESC is left out, so the target keeps its own, which SaveDocument needs to notice
    // a changed description.
    to.TRANSID = from.TRANSID;
    // The name is taken from the id, so the two are equal in the target even if they differed in
    // the source.
    to.Name = from.TRANSID;
    to.TRANSDESC = from.TRANSDESC;
    to.PURPOSE = from.PURPOSE;
    to.FOLDER = from.FOLDER;
    to.TRACKCHANGES = from.TRACKCHANGES;
    to.STORECLASS = from.STORECLASS;
    to.SUBTYPEFIELD = from.SUBTYPEFIELD;
    to.SAVECONTROLFIELD = from.SAVECONTROLFIELD;
    to.DELETECONTROLFIELD = from.DELETECONTROLFIELD;
    to.COMPNAMEFIELD = from.COMPNAMEFIELD;
    to.EXPRESSIONSET = from.EXPRESSIONSET;
    to.NOCHANGE = from.NOCHANGE;
    to.USERDEFINED = from.USERDEFINED;
    to.Caption = from.Caption;
    to.System = from.System;
    to.CanAddFrames1 = from.CanAddFrames1;
    to.CanAddFrames2 = from.CanAddFrames2;
    to.CheckSum = from.CheckSum;
}

// The tree of the tab-order dialog: containers at the top, their fields below; only moves among siblings.
class TabOrderTree : public QTreeWidget
{
public:
    // Asked while the drag moves and once more at the drop. Both items can be null, for example
    // over the empty part of the tree, so the function has to accept that.
    std::function<bool(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> MayDrop;
    // Has to move the item in the tree as well as in the lists, because dropEvent does not call
    // the base class. It must be set whenever MayDrop is, as it is called without a test.
    std::function<void(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> Dropped;

protected:
    // A drag of one of the tree's own items is let in; where it may land is decided while it moves.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->source() == this || !event->source())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        // The base class is not asked, so MayDrop alone decides about the place; without it every
        // place is refused.
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        if (MayDrop && MayDrop(currentItem(), target))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        QTreeWidgetItem *dragged = currentItem();
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        // The event starts out ignored, so a refused drop leaves it that way.
        event->ignore();
        if (!MayDrop || !MayDrop(dragged, target))
            return;
        // Qt's item views remove the dragged item themselves after a drop that ends as a move.
        // Reporting no action prevents that, since Dropped has already put the item in its new
        // place.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        RunGuarded([&] { Dropped(dragged, target); });
    }
    void startDrag(Qt::DropActions actions) override
    {
        // The first container stays first.
        if (currentItem() && currentItem() == topLevelItem(0))
            return;
        QTreeWidget::startDrag(actions);
    }
};

} // namespace

// ---- Opening

DesignObject *TfrmKorvexTI::CreateLoadedObject(const QString &kindWord)
{
    // Two sets of words are understood: the plain ones in the table below and the terms in use.
    // "LinkEntryDoc" becomes LINKENTRYDOC and then the upper-case form of TermLED. The comparisons
    // after that ignore case.
    QString word = kindWord.toUpper();
    const std::pair<const char *, const QString *> plain[] = {
        {"FIELD", &TermField}, {"FRAME", &TermFrame}, {"LABEL", &TermLabel}, {"UPDATE", &TermUpdateDetails},
        {"LINKENTRYDOC", &TermLED}, {"FILLGRID", &TermFillGrid}, {"MATCH", &TermMatchForm}, {"BUTTON", &TermButton}};
    for (const auto &[p, term] : plain)
        if (word == QLatin1String(p))
            word = term->toUpper();
    DesignObject *object = nullptr;
    if (Same(word, TermField)) {
        // Objects start without a name here; their names enter UsedNames in OpenDocument once
        // loading has finished.
        object = own(std::make_unique<TDesignerField>(QString(), &Doc));
    } else if (Same(word, TermLabel)) {
        object = own(std::make_unique<TDesignerLabel>());
    } else if (Same(word, TermFrame)) {
        auto *frame = own(std::make_unique<TDesignerFrame>(QString(), &Doc));
        frame->Bounds = QRect(0, 0, Defaults.FrameWidth, Defaults.FrameHeight);
        // Containers are numbered by the order in which they are made, and the loaded objects
        // refer to them by that number, so this list must not be sorted or filtered during
        // loading.
        DocumentFrames << frame;
        object = frame;
    } else if (Same(word, TermEDoc)) {
        object = own(std::make_unique<TDesignerEDoc>());
    } else if (Same(word, TermLED)) {
        object = own(std::make_unique<TDesignerLED>());
    } else if (Same(word, TermMatchForm)) {
        object = own(std::make_unique<TDesignerMatchForm>());
    } else if (Same(word, TermFillGrid)) {
        object = own(std::make_unique<TDesignerFillGrid>());
    } else if (Same(word, TermUpdateDetails)) {
        object = own(std::make_unique<TDesignerUpdateDetails>());
    } else if (Same(word, TermButton)) {
        object = own(std::make_unique<TDesignerButton>());
    }
    // Any other word (pictures among them) makes nothing: the loader stops with its own message.
    if (!object)
        return nullptr;
    object->Visible = false;
    // Loaded objects are not new, so LayoutNewControls keeps them where they are and places only
    // the rows added later.
    if (auto *owned = dynamic_cast<OwnedDesignObject *>(object))
        owned->IsNew = false;
    AllObjects << object;
    return object;
}

void TfrmKorvexTI::FindRowObjects(const QStringList &names, QList<DesignObject *> &list) const
{
    // The matches come in the order of AllObjects, not of the names asked for, and are added to
    // whatever the list already holds.
    for (DesignObject *o : AllObjects)
        if (names.contains(o->Name, Qt::CaseInsensitive))
            list << o;
}

// Loads a document and builds its rows, links and places; false means that the load failed, which
// has then been shown to the user. The order matters: links and names need the loaded objects,
// FillGrid sets the containers, and ArrangeObjects needs those to work out positions.
bool TfrmKorvexTI::OpenDocument(const QString &transId)
{
    Opened = true;
    // These lists hold plain pointers and names from the document before, so they are emptied
    // before the loader adds to them.
    AllObjects.clear();
    DocumentFrames.clear();
    UsedNames.clear();
    SelectedObjects.clear();
    MovedFields.clear();
    RemovedMatchForms.clear();
    ToolBars.clear();
    Grid->SetRowCount(2);
    for (int c = 0; c < Grid->ColCount(); ++c)
        Grid->Grid->SetCells(c, 1, QString());

    TRetriveProperty loader;
    loader.TransId = transId;
    loader.Document = &Doc;
    loader.Splitter = &Doc.Layout;
    loader.Owner = Owner;
    loader.DatabaseName = DatabaseName;
    // The loader makes objects through these two callbacks, so whatever it creates is in
    // AllObjects, and containers also in DocumentFrames, as soon as it exists.
    loader.OnCreateObject = [this](const QString &word) { return CreateLoadedObject(word); };
    loader.OnFindObjects = [this](const QStringList &names, QList<DesignObject *> &list) { FindRowObjects(names, list); };
    Selection->Root = &Doc;
    // The row object is made before loading starts so that it is first in AllObjects, where
    // RowDocument looks for it.
    auto *row = static_cast<TDesignerEDoc *>(CreateLoadedObject(TermEDoc));
    try {
        // A document that is not found is turned into an exception, so it takes the same path as a
        // loader that stops with its own message.
        if (!loader.LoadDocument())
            throw Exception(TermEDoc + QStringLiteral(" ") + transId + QStringLiteral(" not found."));
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        m_loadFailed = true;
        return false;
    }
    // Loading fills Doc; the row object gets its values only now and would otherwise show an empty
    // definition.
    CopyDefinition(Doc, *row);

    for (DesignObject *o : std::as_const(AllObjects)) {
        if (o->Kind() != DesignKind::Field)
            continue;
        auto *field = static_cast<TDesignerField *>(o);
        // The first label whose id equals the field's number is linked in both directions, so a
        // field with number 3 gets the label with id 3. The number 0 means no label, even if a
        // label has the id 0.
        for (DesignObject *l : std::as_const(AllObjects))
            if (l->Kind() == DesignKind::Label && static_cast<TDesignerLabel *>(l)->LabelId == field->LabelNumber
                && field->LabelNumber != 0) {
                field->Label = static_cast<TDesignerLabel *>(l);
                field->Label->LinkedField = field;
                break;
            }
    }
    // Names differing only in case are entered once, which suits the tests on UsedNames, as they
    // ignore case too.
    for (DesignObject *o : std::as_const(AllObjects))
        if (!UsedNames.contains(o->Name, Qt::CaseInsensitive))
            UsedNames << o->Name;
    SavedName = Doc.TRANSID;
    // This has to run before ArrangeObjects: it sets Parent, and an object without one is not
    // placed.
    FillGrid(true);
    ArrangeObjects(loader);
    ShowNew();
    Grid->SetColumnReadOnly(1, true);
    Grid->Grid->setFocus();
    Grid->Grid->SetCursor(2, 1);
    return true;
}

// Turns stored container numbers into pointers and stored percentages into positions, working from
// the outside in: panels, then containers, then the objects inside them. The loader is still
// needed here for the button widths.
void TfrmKorvexTI::ArrangeObjects(const TRetriveProperty &loader)
{
    // Numbers count from 1: with three containers, 2 gives the second one, while 0 or 4 gives
    // null.
    const auto frameAt = [this](int n) { return n >= 1 && n <= DocumentFrames.size() ? DocumentFrames[n - 1] : nullptr; };
    for (TDesignerFrame *frame : std::as_const(DocumentFrames)) {
        for (const auto &panel : Doc.Layout.Panels)
            if (panel->SplitId == frame->SPLITID) {
                if (!panel->Frames.contains(frame)) {
                    // AddFrame is not told a panel, so the current one is set first. A container
                    // already in its panel is not added again.
                    Doc.Layout.CurrentPanel = panel.get();
                    Splitter->AddFrame(frame);
                }
                break;
            }
        // By now every container has been loaded, so a reference to one further down the list can
        // be resolved as well.
        frame->INVOKEFRAME = frameAt(frame->InvokeFrameNo);
        frame->BASEDONFRAME = frameAt(frame->BasedOnFrameNo);
    }
    // The panels need their final sizes before the containers take them over, because the
    // percentages below are applied to the containers' bounds.
    Splitter->LayoutPanels();
    for (const auto &panel : Doc.Layout.Panels)
        for (TDesignerFrame *frame : std::as_const(panel->Frames))
            frame->Bounds = QRect(0, 0, panel->Bounds.width(), panel->Bounds.height());

    const auto place = [](DesignObject *o, double pTop, double pLeft, double pHeight, double pWidth) {
        // Without a container there is no size to take percentages of, so the object keeps the
        // bounds it has.
        if (!o->Parent)
            return;
        const QSize outer = o->Parent->Bounds.size();
        o->SetBounds(FromPercent(outer, pTop, pLeft, pHeight, pWidth));
        // The place is kept together with the container size and the percentages it came from.
        o->Drawn = DesignObject::DrawnPlace{SavePlace(*o), outer, pTop, pLeft, pHeight, pWidth, true};
    };
    const QString today = Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    for (DesignObject *o : std::as_const(AllObjects)) {
        switch (o->Kind()) {
        case DesignKind::Button: {
            auto *button = static_cast<TDesignerButton *>(o);
            if (button->TopLevel) {
                button->PlaceOn(&m_mainBar);
                const double percent = loader.ButtonNodes.value(button).WidthPercent;
                // A stored width of 12.5 percent with a default container width of 600 gives 75.
                // Percentages that give a fraction are rounded to a whole number, not cut off.
                button->Bounds = QRect(10000, 0, int(std::nearbyint(Defaults.FrameWidth * percent / 100.0)), 20);
                button->Drawn = DesignObject::DrawnPlace{button->Bounds, m_mainBar.Bounds.size(), 0, 0, 0, percent, true};
                // Sub-buttons look for their bar among those made so far, so a main button has to
                // come before its sub-buttons in AllObjects.
                ToolBars << button->EnsureDropDownBar();
            } else {
                TDesignerToolBar *bar = nullptr;
                // A sub-button belongs to the main button whose Order equals its ParentOrder: the
                // value 2 picks the bar of the main button with Order 2.
                for (TDesignerToolBar *b : std::as_const(ToolBars))
                    if (b->OwnerButton && b->OwnerButton->Order == button->ParentOrder)
                        bar = b;
                // A sub-button whose main button is missing goes to the last tool bar made.
                if (!bar && !ToolBars.isEmpty())
                    bar = ToolBars.last();
                if (bar) {
                    button->PlaceOn(bar);
                    button->Bounds = QRect(0, 10000, button->Bounds.width(), 20);
                }
            }
            const QString option = button->OPTIONTYPE.trimmed().toUpper();
            // The button stores its field by name, and the pointer is looked up here without
            // regard to case. If no field has that name, SEARCHFIELD is left unchanged.
            if ((option == TermSearch.toUpper() || option == TermCopyFrom.toUpper()) && !button->SearchFieldName.isEmpty())
                for (DesignObject *f : std::as_const(AllObjects))
                    if (f->Kind() == DesignKind::Field && f->Name.toUpper() == button->SearchFieldName.toUpper())
                        button->SEARCHFIELD = static_cast<TDesignerField *>(f);
            break;
        }
        case DesignKind::Field: {
            auto *field = static_cast<TDesignerField *>(o);
            if (field->Parent) {
                const QRect r = FromPercent(field->Parent->Bounds.size(), field->PTop, field->PLeft, field->PHeight,
                                            field->PWidth);
                field->SetBounds(r);
                // LayoutNewControls reads the saved top and height to find where the existing
                // fields end, so they have to match the bounds just set.
                field->SavedTop = r.top();
                field->SavedLeft = r.left();
                field->SavedHeight = r.height();
                field->SavedWidth = r.width();
                field->Drawn = DesignObject::DrawnPlace{SavePlace(*field), field->Parent->Bounds.size(), field->PTop,
                                                        field->PLeft, field->PHeight, field->PWidth, true};
            }
            // The empty type is filled in first, because the next step takes the first letter and
            // an empty text has none.
            if (field->DataType.isEmpty())
                field->DataType = QStringLiteral("Character");
            const QChar letter = field->DataType.at(0).toUpper();
            // Each field is made known to the evaluator with a sample value that suits its type:
            // "1" for C, "1234" for N, and today's date for any other letter.
            Eval.RegisterVariable(field->Name, letter,
                                  letter == u'C'   ? QStringLiteral("1")
                                  : letter == u'N' ? QStringLiteral("1234")
                                                   : today);
            break;
        }
        case DesignKind::Label: {
            auto *label = static_cast<TDesignerLabel *>(o);
            place(label, label->PTop, label->PLeft, label->PHeight, label->PWidth);
            break;
        }
        case DesignKind::MatchForm:
        case DesignKind::FillGrid:
        case DesignKind::LED:
        case DesignKind::UpdateDetails: {
            auto *map = static_cast<TDesignerMap *>(o);
            place(map, map->PTop, map->PLeft, map->PHeight, map->PWidth);
            // The container is stored as a number, and 0 or a number out of range gives null here,
            // as it does for the references of the other maps below.
            if (o->Kind() == DesignKind::MatchForm)
                static_cast<TDesignerMatchForm *>(o)->FRAMENAME = frameAt(static_cast<TDesignerMatchForm *>(o)->FrameNameNo);
            if (o->Kind() == DesignKind::FillGrid) {
                auto *grid = static_cast<TDesignerFillGrid *>(o);
                grid->TARGETFRAME = frameAt(grid->TargetFrameNo);
                grid->SOURCEFRAME = frameAt(grid->SourceFrameNo);
            }
            if (o->Kind() == DesignKind::LED)
                static_cast<TDesignerLED *>(o)->BASEDONFRAME = frameAt(static_cast<TDesignerLED *>(o)->BasedOnFrameNo);
            break;
        }
        default:
            break;
        }
    }
}

// ---- Saving

void TfrmKorvexTI::RebuildGroupMapButtons()
{
    // The names are collected first and deleted afterwards, so DeleteObject does not run while the
    // loop is walking AllObjects.
    QStringList old;
    int count = 0;
    for (DesignObject *o : std::as_const(AllObjects)) {
        if (o->Kind() != DesignKind::Button)
            continue;
        // Both the term and the plain word MATCH mark a button that belongs to a group map, so
        // buttons stored with either are replaced.
        const QString option = static_cast<TDesignerButton *>(o)->OPTIONTYPE.toUpper();
        if (option == TermMatchForm.toUpper() || option == QLatin1String("MATCH"))
            old << o->Name;
        else
            ++count;
    }
    for (const QString &name : std::as_const(old))
        DeleteObject(name);
    // The loop walks a copy, because it adds buttons to AllObjects itself, and growing a list
    // while iterating over it would invalidate the iterators.
    const QList<DesignObject *> objects = AllObjects;
    for (DesignObject *o : objects) {
        if (o->Kind() != DesignKind::MatchForm)
            continue;
        // Each name joins the names in use as it is made, so no two buttons share one.
        auto *button = own(std::make_unique<TDesignerButton>(FreeName(TermButton)));
        UsedNames << button->Name;
        AllObjects << button;
        Selection->SetDefaults(button);
        button->IsNew = true;
        button->CAPTION = o->Name;
        button->OPTIONTYPE = TermMatchForm;
        button->PlaceOn(&m_mainBar);
        button->Bounds = QRect(10000, 0, 100, 20);
        // The new buttons are numbered after the others: with two other buttons and three group
        // maps they get 3, 4 and 5.
        button->Order = ++count;
    }
}

// Stacks the new fields of each container below its existing ones, and the new maps in a column of
// their own. Objects already stored are not moved. New fields are skipped when the lowest field is
// sought, so a second run while they are still new gives the same places.
void TfrmKorvexTI::LayoutNewControls()
{
    const TextInterfaceDefault &d = Defaults;
    for (int n = 1; n <= DocumentFrames.size(); ++n) {
        TDesignerFrame *frame = DocumentFrames[n - 1];
        // Starting at -1 lets a field at the very top, with position 0, count as the lowest.
        int lowest = -1, below = 0;
        for (DesignObject *o : std::as_const(AllObjects))
            if (o->Kind() == DesignKind::Field) {
                auto *f = static_cast<TDesignerField *>(o);
                if (!f->IsNew && f->ParentFrameNo == n && f->SavedTop > lowest) {
                    lowest = f->SavedTop;
                    below = f->SavedTop + f->SavedHeight;
                }
            }
        // With the lowest field at top 100 and height 20, y starts at 120. With a gap of 5 and a
        // field height of 20 the first new field gets top 125 and the next one 150. A container
        // without stored fields starts at 0.
        int y = below;
        for (DesignObject *o : std::as_const(AllObjects)) {
            if (o->Kind() != DesignKind::Field)
                continue;
            auto *f = static_cast<TDesignerField *>(o);
            if (!f->IsNew || f->ParentFrameNo != n)
                continue;
            const QRect r(d.FieldLeft, y + d.RowGap, d.FieldWidth, d.FieldHeight);
            f->SetBounds(r);
            // The saved place follows the new bounds, so both describe the same position when the
            // field is stored.
            f->SavedTop = r.top();
            f->SavedLeft = r.left();
            f->SavedHeight = r.height();
            f->SavedWidth = r.width();
            if (f->Label)
                f->Label->Bounds = QRect(d.LabelLeft, r.top(), d.LabelWidth, d.LabelHeight);
            y = r.top() + d.FieldHeight;
        }
        int top = -1, lastHeight = 0;
        for (DesignObject *o : std::as_const(AllObjects))
            if (IsMap(o->Kind()) && o->Parent == frame && !static_cast<TDesignerMap *>(o)->IsNew) {
                top = qMax(top, o->Bounds.top());
                lastHeight = o->Bounds.height();
            }
        y = top < 0 ? 0 : top + lastHeight;
        for (DesignObject *o : std::as_const(AllObjects))
            if (IsMap(o->Kind()) && o->Parent == frame && static_cast<TDesignerMap *>(o)->IsNew) {
                o->Bounds = QRect(d.MapLeft, y + d.RowGap, o->Bounds.width(), o->Bounds.height());
                y += d.RowGap + d.MapHeight;
            }
    }
}

// Runs the checks from the cheapest to the ones that change something, and returns false at the
// first group that fails, after telling the user. The store is reached only when all of them pass.
// The caller learns from the result whether the document was really written.
bool TfrmKorvexTI::SaveDocument()
{
    if (DocumentIsSystem()) {
        Inform(QStringLiteral("You can not save this ") + TermEDoc + u'.');
        return false;
    }
    try {
        Inspector->PrepareMatchForms();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        return false;
    }
    QList<TDesignerField *> fields;
    for (DesignObject *o : std::as_const(AllObjects))
        if (o->Kind() == DesignKind::Field)
            fields << static_cast<TDesignerField *>(o);
    // In such a document each of the four types must be carried by at least one field. The missing
    // ones are gathered and shown in a single message.
    if (MatchDocument) {
        const std::pair<const char *, const char *> types[] = {
            {"DOCID", "DocID should be GSFieldType of any one Field"},
            {"DOCDATE", "DocDate should be GSFieldType of any one Field"},
            {"IDFIELD", "IDField should be GSFieldType of any one Field"},
            {"VALIDATEFIELD", "ValidateField should be GSFieldType of any one Field"}};
        QString lines;
        for (const auto &[type, line] : types) {
            bool carried = false;
            for (const TDesignerField *f : std::as_const(fields))
                carried = carried || f->MATCHFIELDTYPE.toUpper() == QLatin1String(type);
            if (carried)
                continue;
            if (qstrcmp(type, "DOCID") != 0)
                lines += u'\r';
            lines += QLatin1String(line);
        }
        if (!lines.isEmpty()) {
            ShowMessage(lines);
            return false;
        }
    }
    QString lines;
    // Here too the faults of all fields are gathered before the message. A mode such as "From
    // Master" needs both a source table and a source field, "From List" needs neither, and "To be
    // calculated" needs an expression.
    for (const TDesignerField *f : std::as_const(fields)) {
        const QString mode = f->ModeOfEntry.toUpper();
        if (mode.startsWith(QLatin1String("FROM")) && mode != QLatin1String("FROM LIST")
            && (f->SourceTable.isEmpty() || f->SourceField.isEmpty()))
            lines += u'\r' + QStringLiteral("Check SourecField/SourceTable for the field ") + f->Name;
        else if (mode == QLatin1String("TO BE CALCULATED") && f->Expression.isEmpty())
            lines += u'\r' + QStringLiteral("Give Expression for the field ") + f->Name;
    }
    if (!lines.isEmpty()) {
        ShowMessage(lines);
        return false;
    }
    // The group map buttons may thus have been rebuilt even if the folder check below stops the
    // save. That does no harm to the next attempt, because the rebuilt buttons are removed and
    // made again.
    RebuildGroupMapButtons();

    TDesignerEDoc *row = RowDocument();
    if (!CopyToMode) {
        KorvexStringGrid *g = Grid->Grid;
        // The open editor goes to its cell first, then the cell to the row object, and then the
        // row object to Doc. In another order the last typed value would be missing from the save.
        // When copying, Doc is used as it stands.
        g->CommitEditor();
        EnterCell(g->Col(), g->Row());
        if (row)
            CopyDefinition(*row, Doc);
        if (Doc.FOLDER.trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("No Parent Folder Has Been Selected."));
            // The user is taken to the document row and there to the folder property, which is
            // where the missing value is entered.
            g->SetCursor(2, 1);
            Grid->CurrentRow = 1;
            EnterCell(2, 1);
            Properties->MoveToRow(Properties->FindPropertyRow(QStringLiteral("FOLDER")));
            Inspector->ShowInspector();
            return false;
        }
    }
    // New objects need their places before the store reads them, and this comes after the checks
    // so that a refused save moves nothing.
    LayoutNewControls();
    const QString oldDescription = Doc.SavedTRANSDESC;
    const QString newDescription = Doc.TRANSDESC;
    // Blanks at the ends and letter case do not count: "Sales" to "sales " is no rename, "Sales"
    // to "Orders" is. A document with no earlier description, or one being copied, has no
    // references to follow.
    const bool renamed = !CopyToMode && !oldDescription.isEmpty()
        && oldDescription.trimmed().compare(newDescription.trimmed(), Qt::CaseInsensitive) != 0;
    // The open fields follow at once; the stored modes of other documents inside the save's transaction.
    if (renamed)
        Properties->RenameSourceDocument(oldDescription, newDescription, false);

    TStoreProperty store;
    store.CopyToMode = CopyToMode;
    store.GroupStructure = MatchDocument;
    store.Owner = Owner;
    // The lists are handed over only now, because the buttons rebuilt above have to be among the
    // objects.
    store.Objects = AllObjects;
    store.Frames = DocumentFrames;
    store.DatabaseName = CopyToMode ? CopyToDatabase : DatabaseName;
    store.RemovedFields = MovedFields;
    store.RemovedGroupMaps = RemovedMatchForms;
    store.Document = &Doc;
    for (const auto &panel : Doc.Layout.Panels)
        store.SplitPanels << panel.get();
    // The function refers to local variables by reference, so it may be called only while this
    // method is running.
    if (renamed)
        store.WithinSave = [&](const QString &connection) {
            Properties->RenameSourceDocument(oldDescription, newDescription, true, connection);
        };
    TFrmMessage progress(this);
    store.Progress = &progress;

    const bool saved = SaveWithConfirmedChanges(store, this);
    if (saved) {
        // Removals are forgotten only after a save that went through; after a failed one they are
        // still there for the next attempt.
        MovedFields.clear();
        RemovedMatchForms.clear();
        store.MarkSaved();
    }
    updateCaption();
    // As the visual designer does, the designer is told that the save went through.
    if (saved && !CopyToMode)
        ShowMessage(TermEDoc + QStringLiteral(" ") + Doc.TRANSID.trimmed() + QStringLiteral(" Saved Successfully"));
    return saved;
}

// ---- The tab order

void TfrmKorvexTI::ShowTabOrder()
{
    if (DocumentIsSystem()) {
        Inform(QStringLiteral("You can not open the TabOrder dialog box."));
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TabOrderDialog"));
    dialog.setWindowTitle(QStringLiteral("Order"));
    dialog.resize(265, 410);
    if (QScreen *s = QGuiApplication::primaryScreen())
        dialog.move(s->geometry().center() - QPoint(265 / 2, 410 / 2));
    auto *tree = new TabOrderTree;
    tree->setParent(&dialog);
    tree->setObjectName(QStringLiteral("TabOrderTree"));
    tree->setHeaderHidden(true);
    tree->setGeometry(5, 5, 249, dialog.height() - 67);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->viewport()->setAcceptDrops(true);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->move(dialog.width() - 2 * ok->sizeHint().width() - 20, dialog.height() - ok->sizeHint().height() - 30);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    // Ties each tree item to its design object. The drop function below uses it by reference,
    // which holds because the dialog is run to its end inside this method.
    QHash<QTreeWidgetItem *, DesignObject *> objectOf;
    for (TDesignerFrame *frame : std::as_const(DocumentFrames)) {
        auto *node = new QTreeWidgetItem(tree, QStringList{frame->IsGrid() ? frame->Name + QStringLiteral("  (Grid ")
                                                                                  + TermFrame + u')'
                                                                            : frame->Name});
        objectOf.insert(node, frame);
        // Only fields appear below a container. Labels, maps and buttons have no item and so
        // cannot be moved here.
        for (DesignObject *o : std::as_const(AllObjects))
            if (o->Kind() == DesignKind::Field && o->Parent == frame) {
                auto *f = static_cast<TDesignerField *>(o);
                auto *child = new QTreeWidgetItem(node, QStringList{f->Name + u'(' + f->LabelCaption() + u')'});
                objectOf.insert(child, f);
            }
        node->setExpanded(true);
    }
    // The first container can neither be dragged nor be the target, so nothing gets in front of
    // it. Another container may land only on a container, and a field only on a field of the same
    // container.
    tree->MayDrop = [tree](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
        if (!dragged || !target || dragged == target || dragged == tree->topLevelItem(0))
            return false;
        if (!dragged->parent())
            return !target->parent() && target != tree->topLevelItem(0);
        return target->parent() == dragged->parent();
    };
    tree->Dropped = [this, tree, &objectOf](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
        DesignObject *moved = objectOf.value(dragged);
        DesignObject *before = objectOf.value(target);
        if (!moved || !before)
            return;
        // The object is taken out before the target's index is read, so the index is right in both
        // directions. With A, B, C, D, dropping D on B gives A, D, B, C, and dropping B on D gives
        // A, C, B, D.
        AllObjects.removeOne(moved);
        AllObjects.insert(AllObjects.indexOf(before), moved);
        // A container stands in two lists, and both are reordered in the same way. Its fields need
        // no move in AllObjects, as they belong to it through Parent.
        if (moved->Kind() == DesignKind::Frame) {
            auto *frame = static_cast<TDesignerFrame *>(moved);
            DocumentFrames.removeOne(frame);
            DocumentFrames.insert(DocumentFrames.indexOf(static_cast<TDesignerFrame *>(before)), frame);
        }
        QTreeWidgetItem *parent = dragged->parent();
        if (parent) {
            // The tree repeats the move with the same order of steps: remove, look up the target
            // again, insert before it.
            parent->removeChild(dragged);
            parent->insertChild(parent->indexOfChild(target), dragged);
        } else {
            // An item taken out of a tree loses its expanded state, so it is remembered and set
            // again.
            const bool expanded = dragged->isExpanded();
            tree->takeTopLevelItem(tree->indexOfTopLevelItem(dragged));
            tree->insertTopLevelItem(tree->indexOfTopLevelItem(target), dragged);
            dragged->setExpanded(expanded);
        }
    };
    // The result is not read, since there is nothing left to apply or to take back.
    dialog.exec();
}
