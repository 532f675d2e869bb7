// Applying a value to the selected objects: the setter of each document kind, the checks a typed or chosen value
// passes first, and the re-pointing of modes of entry when a document's description changes.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "expr/UParse.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QComboBox>
#include <QLineEdit>

#include <optional>

namespace {

// Numbers reach the setters as text, and they store them as qint32. The checks further down use
// the wider result of LeadingDigitsToInt directly.
qint32 Whole(const QString &value) { return qint32(LeadingDigitsToInt(value)); }

// The comparison is case-sensitive and the names are written in capitals, so callers must pass a
// key that has already been through toUpper().
bool Is(const QString &key, const char *name) { return key == QLatin1String(name); }

// Taking the array by reference lets a call pass a braced list of names, with N deduced from it.
template <std::size_t N>
bool IsOneOf(const QString &key, const char *const (&names)[N])
{
    for (const char *name : names)
        if (key == QLatin1String(name))
            return true;
    return false;
}

// Whether a mode of entry takes its values from the document of that description: "From " (any case) and the
// description, trimmed, but never the fixed modes "From List" and "From SQL".
bool ModeNamesDocument(const QString &mode, const QString &description)
{
    // Trimming first means a mode that starts with "FROM " has some text after the space, so a
    // blank description matches no mode.
    const QString m = mode.trimmed().toUpper();
    // The fixed modes are ruled out before the description is compared, so a document described as
    // "List" is not taken for the source of "From List".
    if (!m.startsWith(QLatin1String("FROM ")) || m == QLatin1String("FROM LIST") || m == QLatin1String("FROM SQL"))
        return false;
    // Position 5 is the first character after "FROM ". The second trim allows extra spaces between
    // the words: " from  Sales Order" gives "SALES ORDER", which matches the description "Sales
    // Order".
    return m.mid(5).trimmed() == description.trimmed().toUpper();
}

} // namespace

// In "TI" mode the design surface is not told; there ApplyPropertyValue reports the change through
// m_ti.PropertyChanged instead.
void TfrmProperties::objectChanged(DesignObject *object)
{
    if (InspectorMode != QLatin1String("TI") && m_surface.ObjectChanged)
        m_surface.ObjectChanged(object);
}

// Returns the value it has just put back in the edit box, so a check can end with "return
// refuse(...)" and its caller receives the old value as the one to use.
QString TfrmProperties::refuse(const QString &message)
{
    ShowMessage(message);
    edtValue->setText(ValueBeforeEdit);
    return ValueBeforeEdit;
}

// Hands one key and value to the setter that fits each selected object, then brings the remembered
// names up to date. The setters still need the old name in RememberedName, so that part has to
// come after the loop.
void TfrmProperties::ApplyPropertyValue(const QString &key, const QString &value)
{
    // This runs before the selection is looked at, so the listener hears of the change even when
    // nothing is selected or a shared name is turned down below. It gets the key in its original
    // case.
    if (InspectorMode == QLatin1String("TI") && m_ti.PropertyChanged)
        m_ti.PropertyChanged(key, value);
    const QString k = key.toUpper();
    const QList<InspectedObject> selection = Selected();
    // A name identifies one object, so it is not written to several at once.
    if (k == QLatin1String("NAME") && selection.size() > 1)
        return;
    // An entry with a View is a report object and has its own setter. Otherwise Doc is used, so an
    // entry must have one of the two.
    for (const InspectedObject &o : selection) {
        if (o.View) {
            SetReportProperty(o.View, k, value);
            continue;
        }
        // The static_casts rest on Kind() alone: a kind must be paired here with the class that
        // reports it, since nothing checks the cast at run time.
        switch (o.Doc->Kind()) {
        case DesignKind::Field: SetFieldProperty(static_cast<TDesignerField *>(o.Doc), k, value); break;
        case DesignKind::EDoc: SetDocumentProperty(static_cast<TDesignerEDoc *>(o.Doc), k, value); break;
        case DesignKind::FillGrid: SetFillGridProperty(static_cast<TDesignerFillGrid *>(o.Doc), k, value); break;
        case DesignKind::Frame: SetFrameProperty(static_cast<TDesignerFrame *>(o.Doc), k, value); break;
        case DesignKind::Label: SetLabelProperty(static_cast<TDesignerLabel *>(o.Doc), k, value); break;
        case DesignKind::UpdateDetails:
            SetMDMapProperty(static_cast<TDesignerUpdateDetails *>(o.Doc), k, value);
            break;
        case DesignKind::MatchForm:
            SetMatchFormProperty(static_cast<TDesignerMatchForm *>(o.Doc), k, value);
            break;
        case DesignKind::LED: SetGenMapProperty(static_cast<TDesignerLED *>(o.Doc), k, value); break;
        case DesignKind::Button: SetButtonProperty(static_cast<TDesignerButton *>(o.Doc), k, value); break;
        // Here continue moves on to the next selected object, so a kind without a setter is not
        // reported as changed.
        default: continue;
        }
        objectChanged(o.Doc);
    }
    // last() and first() below need a selection that is not empty.
    if (selection.isEmpty())
        return;
    const InspectedObject last = selection.last();
    // For reports the last selected object counts. RenameComponent needs the old name beside the
    // new one, so it is called before RememberedName is overwritten further down.
    if (last.View && last.View->Kind() == ReportKind::Report) {
        if (k == QLatin1String("CAPTION") && m_report.RenameComponent)
            m_report.RenameComponent(last.View, RememberedName, value);
        if (k == QLatin1String("QUERYNAME"))
            RememberedName = value;
    }
    // These keys hold what an object is known by. Once one of them changes, the picker text and
    // the remembered name must follow, or the next name check would compare against an outdated
    // name.
    if (IsOneOf(k, {"NAME", "TRANSID", "CAPTION", "COLUMNNAME"})) {
        // With several objects selected, the picker text is left as it is, because no single
        // caption stands for them all.
        if (selection.size() == 1)
            showPickerText(ObjectCaption(selection.first()));
        RememberedName = value;
        if (InspectorMode == QLatin1String("TI") && m_ti.SavedName)
            *m_ti.SavedName = value;
    }
}

// ---- The setters of the document kinds

void TfrmProperties::SetDocumentProperty(TDesignerEDoc *doc, const QString &k, const QString &value)
{
    // The selected document object and the one from DocumentObject() can be two separate objects.
    // Both are written so that they do not drift apart; when they are the same object, it is
    // written once.
    QList<TDesignerEDoc *> targets{doc};
    if (TDesignerEDoc *own = DocumentObject(); own && own != doc)
        targets << own;
    for (TDesignerEDoc *d : targets) {
        if (Is(k, "TRANSID")) {
            // The id doubles as the object's name, so the two are set together.
            d->TRANSID = value;
            d->Name = value;
        } else if (Is(k, "CAPTION"))
            d->Caption = value;
        else if (Is(k, "TRANSDESC"))
            d->TRANSDESC = value;
        else if (Is(k, "STORECLASS"))
            d->STORECLASS = value;
        else if (Is(k, "SUBTYPEFIELD"))
            d->SUBTYPEFIELD = value;
        else if (Is(k, "NOCHANGE"))
            d->NOCHANGE = value;
        else if (Is(k, "USERDEFINED"))
            d->USERDEFINED = value;
        else if (Is(k, "SAVECONTROLFIELD"))
            d->SAVECONTROLFIELD = value;
        else if (Is(k, "DELETECONTROLFIELD"))
            d->DELETECONTROLFIELD = value;
        else if (Is(k, "PURPOSE"))
            d->PURPOSE = value;
        else if (Is(k, "TRACKCHANGES"))
            d->TRACKCHANGES = value;
        else if (Is(k, "EXPRESSIONSET"))
            d->EXPRESSIONSET = value;
        else if (Is(k, "COMPFIELDNAME") || Is(k, "COMPNAMEFIELD"))
            d->COMPNAMEFIELD = value;
        else if (Is(k, "FOLDER")) {
            // The folder is taken from its position in the list, not from the text in value: entry
            // i of the list belongs to FolderIds[i]. If the list is hidden or the position falls
            // outside FolderIds, the folder stays as it was.
            const int i = cmbList->currentIndex();
            if (!cmbList->isHidden() && i >= 0 && i < FolderIds.size())
                d->FOLDER = FolderIds[i];
        }
    }
}

// Some properties answer to two keys: SUBFORMNAME writes Name just as NAME does, and LINKFIELD
// writes TARGETKEYFIELD. INVOKEFRAME and BASEDONFRAME store the frame found for the typed name,
// not the name itself. An unknown key changes nothing.
void TfrmProperties::SetFrameProperty(TDesignerFrame *f, const QString &k, const QString &value)
{
    if (Is(k, "NAME"))
        f->Name = value;
    else if (Is(k, "CAPTION"))
        f->SetCaption(value);
    else if (Is(k, "SPLITID"))
        f->SPLITID = Whole(value);
    else if (Is(k, "SPLITORDER"))
        f->SPLITORDER = Whole(value);
    else if (Is(k, "TABLENAME"))
        f->TABLENAME = value;
    else if (Is(k, "AUTOSIZE"))
        f->AUTOSIZE = value;
    else if (Is(k, "PURPOSE"))
        f->PURPOSE = value;
    else if (Is(k, "INVOKEFIELD"))
        f->INVOKEFIELD = value;
    else if (Is(k, "QUERYNAME"))
        f->QUERYNAME = value;
    else if (Is(k, "IDFIELD"))
        f->IDFIELD = value;
    else if (Is(k, "VALIDATEFIELD"))
        f->VALIDATEFIELD = value;
    else if (Is(k, "VALIDATEEXPRESSION"))
        f->VALIDATEEXPRESSION = value;
    else if (Is(k, "CONTROLEXPRESSION"))
        f->CONTROLEXPRESSION = value;
    else if (Is(k, "HEADING1"))
        f->HEADING1 = value;
    else if (Is(k, "HEADING2"))
        f->HEADING2 = value;
    else if (Is(k, "ALAWAYSTOP"))
        f->ALAWAYSTOP = value;
    else if (Is(k, "SAVEALLROWS"))
        f->SAVEALLROWS = value;
    else if (Is(k, "SUBFORMNAME"))
        f->Name = value;
    else if (Is(k, "DETAILS"))
        f->DETAILS = value;
    else if (Is(k, "APPLYDESIGN"))
        f->APPLYDESIGN = value;
    else if (Is(k, "INVOKEONENTER"))
        f->INVOKEONENTER = value;
    else if (Is(k, "ALLOWPARTIAL"))
        f->ALLOWPARTIAL = value;
    else if (Is(k, "COPYCOLUMN"))
        f->COPYCOLUMN = value;
    else if (Is(k, "APPROVALTYPE"))
        f->APPROVALTYPE = value;
    else if (Is(k, "GROUPFIELD"))
        f->GROUPFIELD = value;
    else if (Is(k, "TARGETKEYFIELD") || Is(k, "LINKFIELD"))
        f->TARGETKEYFIELD = value;
    else if (Is(k, "ASGRID"))
        f->SetAsGrid(value);
    else if (Is(k, "BACKCOLOR"))
        f->BACKCOLOR = value;
    else if (Is(k, "INVOKEFRAME"))
        f->INVOKEFRAME = FindFrameByName(value);
    else if (Is(k, "BASEDONFRAME"))
        f->BASEDONFRAME = FindFrameByName(value);
    else if (Is(k, "FRAMETYPE")) {
        // A copy is needed because the choice may be replaced below, and the later tests must see
        // the replacement.
        QString type = value;
        // Where valid types are enforced, choosing the normal form turns the grid off before
        // NormalFrameAllowed is asked. If that refuses, the frame becomes a dynamic form instead
        // and goes through the rest of the branch as one.
        if (ShowValidFrameTypes && type.compare(TermNormalForm, Qt::CaseInsensitive) == 0) {
            f->SetAsGrid(QStringLiteral("False"));
            if (!NormalFrameAllowed(f))
                type = TermDynamicForm;
        }
        // Text that names no frame kind leaves FRAMETYPE as it was.
        if (const std::optional<FrameKind> kind = FrameKindFromText(type))
            f->FRAMETYPE = *kind;
        // Dynamic and approval forms are not kept as grids. This also covers a normal form that
        // was turned into a dynamic one above.
        if (type.compare(TermDynamicForm, Qt::CaseInsensitive) == 0
            || type.compare(TermApproval, Qt::CaseInsensitive) == 0)
            f->SetAsGrid(QStringLiteral("False"));
    }
}

// Besides storing the value, several branches carry it to places that must agree with it: the
// names in use, the linked label, the rows on show and the registered variable.
void TfrmProperties::SetFieldProperty(TDesignerField *f, const QString &k, const QString &value)
{
    if (Is(k, "NAME")) {
        // This must run while f->Name still holds the old name, which is the entry to be removed.
        if (m_surface.UsedNames && InspectorMode != QLatin1String("TI")) {
            // The names in use follow the rename, so a later name check sees the new name taken.
            m_surface.UsedNames->removeAll(f->Name);
            // Removing before appending keeps a single entry when the new name equals the old one.
            m_surface.UsedNames->append(value);
        }
        f->Name = value;
        // Registration reads the field itself, so it follows the assignment. The DATATYPE branch
        // does the same after a change of type.
        RegisterFieldVariable(f);
        // The caption follows the name only while it is still the generated one, that is, equal to
        // the old name and starting with TermField. If TermField were "Field", renaming "Field3"
        // captioned "Field3" to "Amount" would change the caption too, while a caption "Total"
        // would stay. RememberedName still holds the old name here.
        if (RememberedName.compare(f->LabelCaption(), Qt::CaseInsensitive) == 0 && !TermField.isEmpty()
            && RememberedName.startsWith(TermField, Qt::CaseInsensitive)) {
            f->SetLabelCaption(value);
            if (f->Label)
                f->Label->CAPTION = value;
            // The user edited the name row, so the caption row has to be refreshed separately to
            // show the new text.
            SetRowValue(FindPropertyRow(QStringLiteral("LABELCAPTION")), value);
        }
    } else if (Is(k, "LABELCAPTION")) {
        // A caption is held by both the field and its label. SetLabelProperty does the same from
        // the label's side, so either one can be edited. A field may have no label.
        f->SetLabelCaption(value);
        if (f->Label)
            f->Label->CAPTION = value;
    } else if (Is(k, "DATATYPE")) {
        f->DataType = value;
        RegisterFieldVariable(f);
    } else if (Is(k, "DATAWIDTH"))
        f->DataWidth = Whole(value);
    else if (Is(k, "OLDWIDTH"))
        f->OldWidth = Whole(value);
    else if (Is(k, "DECIMALS"))
        f->Decimals = Whole(value);
    else if (Is(k, "OLDDECIMALS"))
        f->OldDecimals = Whole(value);
    else if (Is(k, "MODEOFENTRY")) {
        // Choosing a mode also resets HideFromList: FALSE for modes that start with "From",
        // including "From List" and "From SQL", and TRUE for the others. A different setting of
        // HIDEFROMLIST lasts only until the mode is chosen again.
        f->ModeOfEntry = value;
        f->SetHideFromList(value.startsWith(QLatin1String("FROM"), Qt::CaseInsensitive) ? QStringLiteral("FALSE")
                                                                                         : QStringLiteral("TRUE"));
    } else if (Is(k, "HIDEFROMLIST"))
        f->SetHideFromList(value);
    else if (Is(k, "HIDDEN"))
        f->SetHidden(value);
    else if (Is(k, "DATAREADONLY"))
        f->SetDataReadOnly(value);
    else if (Is(k, "ALLOWEMPTY"))
        f->AllowEmpty = value;
    else if (Is(k, "KEYFIELD"))
        f->KeyField = value;
    else if (Is(k, "ALLOWDUPLICATE"))
        f->AllowDuplicate = value;
    else if (Is(k, "SAVEVALUE"))
        f->SaveValue = value;
    else if (Is(k, "SETCARRY"))
        f->SetCarry = value;
    else if (Is(k, "SUGGESTIVE"))
        f->Suggestive = value;
    else if (Is(k, "COMPNAMEFIELD"))
        f->CompNameField = value;
    else if (Is(k, "MASTERENTRYDOCUMENT"))
        f->MasterEntryDocument = value;
    else if (Is(k, "SOURCEFIELD"))
        f->SourceField = value;
    else if (Is(k, "MULTILINE"))
        f->Multiline = value;
    else if (Is(k, "SOURCETABLE"))
        f->SourceTable = value;
    else if (Is(k, "SOURCEKEY"))
        f->SourceKey = value;
    else if (Is(k, "VISIBLEEXPRESSION"))
        f->VisibleExpression = value;
    else if (Is(k, "VALIDATEEXPRESSION"))
        f->ValidateExpression = value;
    else if (Is(k, "REFRESHONSAVE"))
        f->RefreshOnSave = value;
    else if (Is(k, "PURPOSE"))
        f->Purpose = value;
    else if (Is(k, "TARGETKEYFIELD"))
        f->LinkField = value;
    else if (IsOneOf(k, {"TOP", "LEFT", "WIDTH", "HEIGHT"})) {
        // moveTop and moveLeft shift the rectangle and keep its size, where setTop or setLeft
        // would stretch it. Working on a copy leaves the other three measures as they are for each
        // selected field, and SetBounds then takes the finished rectangle once.
        QRect r = f->Bounds;
        if (Is(k, "TOP"))
            r.moveTop(Whole(value));
        else if (Is(k, "LEFT"))
            r.moveLeft(Whole(value));
        else if (Is(k, "WIDTH"))
            r.setWidth(Whole(value));
        else
            r.setHeight(Whole(value));
        f->SetBounds(r);
    } else if (Is(k, "SGRIDHEIGHT"))
        f->SGRIDHEIGHT = Whole(value);
    else if (Is(k, "SGRIDWIDTH"))
        f->SGRIDWIDTH = Whole(value);
    else if (Is(k, "FONTNAME"))
        f->Fontname = value;
    else if (Is(k, "FONTSIZE"))
        f->Fontsize = Whole(value);
    else if (Is(k, "FONTUNDERLINE"))
        f->Fontunderline = value;
    else if (Is(k, "FONTSTRIKEOUT"))
        f->Fontstrikeout = value;
    else if (Is(k, "FONTBOLD"))
        f->Fontbold = value;
    else if (Is(k, "FONTITALIC"))
        f->Fontitalic = value;
    else if (Is(k, "EXPRESSION") || Is(k, "SQL")) {
        (Is(k, "SQL") ? f->SQL : f->Expression) = value;
        // Suggestive goes off once both the expression and the SQL are blank. Clearing one of them
        // while the other still has text leaves it alone.
        if (f->Expression.trimmed().isEmpty() && f->SQL.trimmed().isEmpty())
            SetPropertyValue(QStringLiteral("SUGGESTIVE"), QStringLiteral("False"));
    } else if (Is(k, "COLOR"))
        f->BackColor = value;
    else if (Is(k, "FORECOLOR")) {
        // The colour is held in two members, which have to be changed together; SetLabelProperty
        // keeps such a pair for labels too.
        f->FORECOLOR = value;
        f->FontColor = value;
    } else if (Is(k, "BUILDSQL"))
        f->BUILDSQL = value;
    else if (Is(k, "AUTOSELECT"))
        f->AUTOSELECT = value;
    else if (Is(k, "TRACKCHANGES"))
        f->TRACKCHANGES = value;
    else if (Is(k, "UPDATEPARENTS"))
        f->UPDATEPARENTS = value;
    else if (Is(k, "FLDTYPE"))
        f->FLDTYPE = value;
    else if (Is(k, "MATCHFIELDTYPE"))
        SetMatchFieldType(value);
    else if (Is(k, "APPLYRULE"))
        f->APPLYRULE = ApplyRuleCode(value);
}

// Label keys differ from field keys for the position: PTOP, PLEFT, PWIDTH and PHEIGHT are stored
// one by one as numbers, not through a rectangle.
void TfrmProperties::SetLabelProperty(TDesignerLabel *l, const QString &k, const QString &value)
{
    if (Is(k, "NAME"))
        l->Name = value;
    else if (Is(k, "CAPTION")) {
        l->CAPTION = value;
        // Passes the caption back to the field, so that its LABELCAPTION agrees with the label. A
        // label without a linked field stands alone.
        if (l->LinkedField)
            l->LinkedField->SetLabelCaption(value);
    } else if (Is(k, "PTOP"))
        l->PTop = Whole(value);
    else if (Is(k, "PLEFT"))
        l->PLeft = Whole(value);
    else if (Is(k, "PWIDTH"))
        l->PWidth = Whole(value);
    else if (Is(k, "PHEIGHT"))
        l->PHeight = Whole(value);
    else if (Is(k, "FONTNAME"))
        l->FONTNAME = value;
    else if (Is(k, "FONTSTRIKEOUT"))
        l->FONTSTRIKEOUT = value;
    else if (Is(k, "FONTITALIC"))
        l->FONTITALIC = value;
    else if (Is(k, "FONTBOLD"))
        l->FONTBOLD = value;
    else if (Is(k, "FONTSIZE"))
        l->FONTSIZE = Whole(value);
    else if (Is(k, "FORECOLOR")) {
        l->FORECOLOR = value;
        l->FontColorText = value;
    }
}

void TfrmProperties::SetButtonProperty(TDesignerButton *b, const QString &k, const QString &value)
{
    // SEARCHFIELD is the odd one out: it stores what FindFieldByName returns for the typed name,
    // while the other three keep the text itself.
    if (Is(k, "CAPTION"))
        b->CAPTION = value;
    else if (Is(k, "BACKGROUNDCOLOR"))
        b->BACKGROUNDCOLOR = value;
    else if (Is(k, "OPTIONTYPE"))
        b->OPTIONTYPE = value;
    else if (Is(k, "SEARCHFIELD"))
        b->SEARCHFIELD = FindFieldByName(value);
}

void TfrmProperties::SetFillGridProperty(TDesignerFillGrid *g, const QString &k, const QString &value)
{
    if (Is(k, "NAME")) {
        // This setter has no CAPTION key, so the caption of a fill grid changes along with its
        // name.
        g->Name = value;
        g->CAPTION = value;
    } else if (Is(k, "SQL"))
        g->SQL = value;
    else if (Is(k, "OPTIONS"))
        g->OPTIONS = value;
    else if (Is(k, "AUTOSHOW"))
        g->AUTOSHOW = value;
    else if (Is(k, "AUTOSELECT"))
        g->AUTOSELECT = value;
    else if (Is(k, "FROMKORVEXQUERY"))
        g->FROMKORVEXQUERY = value;
    else if (Is(k, "REFRESHONSAVE"))
        g->REFRESHONSAVE = value;
    else if (Is(k, "PURPOSE"))
        g->PURPOSE = value;
    else if (Is(k, "MAPDETAILS"))
        g->MAPDETAILS = value;
    else if (Is(k, "GROUPFIELD"))
        g->GROUPFIELD = value;
    else if (Is(k, "TARGETFRAME"))
        g->TARGETFRAME = FindFrameByName(value);
    else if (Is(k, "SOURCEDC") || Is(k, "SOURCEFRAME"))
        g->SOURCEFRAME = FindFrameByName(value);
}

namespace {

// The positions every map keeps as whole numbers.
bool SetMapPosition(TDesignerMap *m, const QString &k, const QString &value)
{
    // Handles the properties the three kinds of map share, which also include name, caption and
    // purpose. The result tells the calling setter whether the key is dealt with; false means it
    // should go on to its own keys.
    if (Is(k, "PTOP"))
        m->PTop = Whole(value);
    else if (Is(k, "PLEFT"))
        m->PLeft = Whole(value);
    else if (Is(k, "PHEIGHT"))
        m->PHeight = Whole(value);
    else if (Is(k, "PWIDTH"))
        m->PWidth = Whole(value);
    else if (Is(k, "NAME")) {
        // Renaming a map overwrites its caption, while setting the caption alone leaves the name
        // as it is.
        m->Name = value;
        m->CAPTION = value;
    } else if (Is(k, "CAPTION"))
        m->CAPTION = value;
    else if (Is(k, "PURPOSE"))
        m->PURPOSE = value;
    else
        return false;
    return true;
}

} // namespace

void TfrmProperties::SetMatchFormProperty(TDesignerMatchForm *m, const QString &k, const QString &value)
{
    // The shared keys are tried first, so a branch added below for one of them would not be
    // reached.
    if (SetMapPosition(m, k, value))
        return;
    if (Is(k, "MATCHTRANSID")) {
        // The user picks a description but the id is stored. Clearing first means that a
        // description with no match leaves the id empty and not pointing at the previous document.
        // Only rows of type "M" count, and the first match wins.
        m->MATCHTRANSID.clear();
        const QString u = value.toUpper();
        for (const LookupRow &row : TransDescRows)
            if (row.value(QStringLiteral("UPPERTRANSDESC")) == u
                && row.value(QStringLiteral("UPPEREDOCTYPE")) == QLatin1String("M")) {
                m->MATCHTRANSID = row.value(QStringLiteral("TRANSID"));
                break;
            }
    } else if (Is(k, "CONTROLFIELD"))
        m->CONTROLFIELD = value;
    else if (Is(k, "VALIDATEFIELD"))
        m->VALIDATEFIELD = value;
    else if (Is(k, "IDFIELD"))
        m->IDFIELD = value;
    else if (Is(k, "DATEFIELDNAME"))
        m->DATEFIELDNAME = value;
    else if (Is(k, "MAPDETAIL"))
        m->MAPDETAIL = value;
    else if (Is(k, "HEADING1"))
        m->HEADING1 = value;
    else if (Is(k, "HEADING2"))
        m->HEADING2 = value;
    else if (Is(k, "AUTOSHOW"))
        m->AUTOSHOW = value;
    else if (Is(k, "KORVEXQUERY"))
        m->KORVEXQUERY = value;
    else if (Is(k, "GENKORVEXQUERY") || Is(k, "BUILDSQL"))
        m->GENKORVEXQUERY = value;
    else if (Is(k, "FRAMENAME"))
        m->FRAMENAME = FindFrameByName(value);
}

void TfrmProperties::SetGenMapProperty(TDesignerLED *m, const QString &k, const QString &value)
{
    if (SetMapPosition(m, k, value))
        return;
    // The value is a document's description, turned into its id before it is stored. MASTERID in
    // the next setter is treated the same way.
    if (Is(k, "TARGETTRANSID"))
        m->TARGETTRANSID = DocumentId(value);
    else if (Is(k, "COMPANYFIELDNAME"))
        m->COMPANYFIELDNAME = value;
    else if (Is(k, "ACTIVE"))
        m->ACTIVE = value;
    else if (Is(k, "POSTCONTROLFIELD") || Is(k, "CONTROLFIELDNAME"))
        m->POSTCONTROLFIELD = value;
    else if (Is(k, "MAPDETAIL") || Is(k, "MAPFIELDS"))
        m->MAPDETAIL = value;
    else if (Is(k, "BASEDONFRAME"))
        m->BASEDONFRAME = FindFrameByName(value);
}

void TfrmProperties::SetMDMapProperty(TDesignerUpdateDetails *m, const QString &k, const QString &value)
{
    // After the shared keys, MASTERID and UPDATETYPE are translated from the text shown into the
    // id or code that is stored; the others are kept as given.
    if (SetMapPosition(m, k, value))
        return;
    if (Is(k, "MASTERID"))
        m->MASTERID = DocumentId(value);
    else if (Is(k, "UPDATETYPE"))
        m->UPDATETYPE = UpdateTypeCode(value);
    else if (Is(k, "SOURCEUPDATEFIELD"))
        m->SOURCEUPDATEFIELD = value;
    else if (Is(k, "FIELDTOBEUPDATED"))
        m->FIELDTOBEUPDATED = value;
    else if (Is(k, "MASTERTABLE"))
        m->MASTERTABLE = value;
    else if (Is(k, "TARGETSEARCHFIELD"))
        m->TARGETSEARCHFIELD = value;
    else if (Is(k, "SOURCESEARCHFIELD"))
        m->SOURCESEARCHFIELD = value;
    else if (Is(k, "TREEUPDATE"))
        m->TREEUPDATE = value;
    else if (Is(k, "CONTROLFIELD"))
        m->CONTROLFIELD = value;
}

// True when no normal frame comes after the given one in the document's order. With frames A
// normal, B dynamic and C normal, C is allowed because it is met first from the end, while B and A
// are not, because C is met before them. An empty list allows the frame.
bool TfrmProperties::SpecialFrameAllowed(TDesignerFrame *frame) const
{
    const QList<TDesignerFrame *> frames = DocumentFrames();
    // The index must be signed: it counts down to -1 to end the loop, and an empty list starts
    // there.
    for (qsizetype i = frames.size() - 1; i >= 0; --i) {
        if (frames[i] == frame)
            return true;
        if (frames[i]->FRAMETYPE == FrameKind::Normal)
            return false;
    }
    return true;
}

// A match field type belongs to one field at a time, compared without regard to case. It goes to
// the first selected object, so with several fields selected, the repeated calls from
// ApplyPropertyValue still leave it on the first one only.
void TfrmProperties::SetMatchFieldType(const QString &value)
{
    const QString u = value.toUpper();
    // The old holders are cleared before the new one is set; the other way round, the value just
    // given would be wiped again.
    for (const InspectedObject &o : All())
        if (o.Doc && o.Doc->Kind() == DesignKind::Field) {
            auto *field = static_cast<TDesignerField *>(o.Doc);
            if (field->MATCHFIELDTYPE.toUpper() == u)
                field->MATCHFIELDTYPE.clear();
        }
    const QList<InspectedObject> selection = Selected();
    if (!selection.isEmpty() && selection.first().Doc && selection.first().Doc->Kind() == DesignKind::Field)
        static_cast<TDesignerField *>(selection.first().Doc)->MATCHFIELDTYPE = value;
}

// ---- Checks of typed and chosen values

namespace {

// The saved value of a field that a typed number may not fall below, or empty when the typed value is allowed. A
// field counts as saved while its saved width is not 0.
QString SavedMinimum(const QList<InspectedObject> &selection, bool several, const QString &typed,
                     qint32 TDesignerField::*saved)
{
    // With several objects selected, an empty box is accepted. For a single field, empty text
    // counts as 0 below.
    if (several && typed.isEmpty())
        return {};
    // The number is kept as qint64, so a long typed number is compared at that width and not cut
    // to the field's 32 bits.
    const qint64 n = LeadingDigitsToInt(typed.isEmpty() ? QStringLiteral("0") : typed);
    if (selection.isEmpty() || !selection.first().Doc || selection.first().Doc->Kind() != DesignKind::Field)
        return {};
    const auto *field = static_cast<const TDesignerField *>(selection.first().Doc);
    // With a saved width of 20, typing 15 returns "20", while 20 or 25 returns an empty string.
    // The saved width decides whether a minimum applies even when decimals are compared. Only the
    // first selected field is looked at.
    return field->OldWidth != 0 && n < field->*saved ? QString::number(field->*saved) : QString();
}

} // namespace

QString TfrmProperties::MinimumWidth(const QString &typed) const
{
    return SavedMinimum(Selected(), SeveralSelected, typed, &TDesignerField::OldWidth);
}

QString TfrmProperties::MinimumDecimals(const QString &typed) const
{
    // A field saved with 0 decimals sets no lower limit in practice, since the typed number would
    // have to be below 0.
    return SavedMinimum(Selected(), SeveralSelected, typed, &TDesignerField::OldDecimals);
}

// Frames may share a table only if they are all grids or all not grids. If a grid uses STOCK, a
// frame that is not a grid cannot take "stock" as well. When the first selected object is not a
// frame, there is nothing to compare and the name passes.
bool TfrmProperties::CheckFrameTable(const QString &tableName) const
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty() || !selection.first().Doc || selection.first().Doc->Kind() != DesignKind::Frame)
        return true;
    const auto *frame = static_cast<const TDesignerFrame *>(selection.first().Doc);
    // The frame is told apart from the others by its name, ignoring case, so it is not compared
    // with itself.
    for (const TDesignerFrame *other : DocumentFrames())
        if (other->Name.compare(frame->Name, Qt::CaseInsensitive) != 0
            && other->TABLENAME.compare(tableName, Qt::CaseInsensitive) == 0 && other->AsGrid() != frame->AsGrid())
            return false;
    return true;
}

// Returns the value to go on with: the typed text, the previous value after a refusal, or the
// saved minimum for a width or decimals that are too small. Each key returns from its own branch,
// and what no branch rejects is accepted as typed.
QString TfrmProperties::CheckEditValue(const QString &key, const QString &text)
{
    const QString k = key.toUpper();
    const QList<InspectedObject> selection = Selected();
    // With nothing selected the kind is empty, so the branches that depend on a class are skipped
    // and first() is not called.
    const QString kind = selection.isEmpty() ? QString() : ClassNameOf(selection.first());
    QString value = text;
    if (Is(k, "TRANSDESC") && kind == QLatin1String("TDesignerEDoc")) {
        // The description is checked before any mode of entry is re-pointed to it.
        if (!ValidateTransDesc(value))
            return refuse(QStringLiteral("Invalid Property Value."));
        // The document still has its old description at this point, and that is what finds the
        // modes to re-point. Passing false limits the change to the open fields; no table is
        // written.
        if (TDesignerEDoc *doc = DocumentObject())
            RenameSourceDocument(doc->TRANSDESC, value, false);
        return value;
    }
    if (Is(k, "DATAWIDTH")) {
        const QString type = GetPropertyValue(QStringLiteral("DATATYPE")).toUpper();
        const qint64 width = LeadingDigitsToInt(value);
        // The limits are inclusive: 4000 passes for Character and 4001 does not, 38 passes for
        // Numeric, 10 for Date/Time.
        if (type == QLatin1String("CHARACTER") && width > 4000)
            return refuse(QStringLiteral("For Character datatype maximum datawidth is 4000."));
        if (type == QLatin1String("NUMERIC") && width >= 39)
            return refuse(QStringLiteral("For Numeric datatype maximum datawidth is 38."));
        if (type == QLatin1String("DATE/TIME") && width > 10)
            return refuse(QStringLiteral("For Date/Time datatype maximum datawidth is 10."));
        // An emptied width goes back to the previous one, which then still has to pass the minimum
        // below.
        if (value.isEmpty()) {
            value = ValueBeforeEdit;
            edtValue->setText(value);
        }
        // A width that is too small is raised to the saved one and does not return to the value
        // before the edit. With 20 saved and 30 shown before, typing 15 ends at 20.
        const QString minimum = MinimumWidth(value);
        if (!minimum.isEmpty() && !value.isEmpty()) {
            ShowMessage(QStringLiteral("Current DataWidth should not be less than old DataWidth : ") + minimum);
            edtValue->setText(minimum);
            return minimum;
        }
        return value;
    }
    if (Is(k, "DECIMALS")) {
        // Empty text skips the minimum here and brings back the previous decimals further down.
        const QString minimum = MinimumDecimals(value);
        if (!minimum.isEmpty() && !value.isEmpty()) {
            ShowMessage(QStringLiteral("Current Decimal place should not be less than old Decimal Place : ") + minimum);
            edtValue->setText(minimum);
            return minimum;
        }
        if (value.isEmpty()) {
            value = ValueBeforeEdit;
            edtValue->setText(value);
        }
        return value;
    }
    if (Is(k, "TRANSID")) {
        // The id has to be one valid identifier without spaces. These tests come first, so
        // ValidateTransId is asked only about text that is already well formed.
        const QString id = value.trimmed();
        if (id.isEmpty() || HasSpace(id) || !SqlDialect::IsValidIdent(id) || !ValidateTransId(value))
            return refuse(QStringLiteral("Invalid name or name already exists."));
        return value;
    }
    // Blank text is let through, so an expression can be removed.
    if (TypedExpressionKey(key) && !value.trimmed().isEmpty()) {
        // Typed as the "...." window would take it: an expression the designer cannot evaluate is refused.
        TEVAL *evaluator = Evaluator();
        // Without an evaluator the expression is accepted untested.
        if (evaluator && !evaluator->Evaluate(value))
            return refuse(QStringLiteral("Invalid Expression"));
        return value;
    }
    if (Is(k, "TABLENAME")) {
        const QString table = value.trimmed();
        // The space test looks at the text before trimming, so "STOCK " is refused even though its
        // trimmed form is a valid identifier.
        if (table.isEmpty() || value.contains(u' ') || !SqlDialect::IsValidIdent(table))
            return refuse(QStringLiteral("Invalid name or name already exists."));
        if (!CheckFrameTable(value))
            return refuse(QStringLiteral("Invalid TableName."));
        return value;
    }
    if (Is(k, "NAME")) {
        // RememberedName is the name the object has now. FailureText is shown as the reason when
        // the check fails.
        if (!ValidateObjectName(RememberedName, value))
            return refuse(FailureText);
        return value;
    }
    // A report is known by its caption, so the caption has to pass the same check as an object
    // name.
    if (Is(k, "CAPTION") && kind == QLatin1String("TReport")) {
        if (!ValidateObjectName(RememberedName, value))
            return refuse(FailureText);
        return value;
    }
    if (Is(k, "CAPTION") && kind == QLatin1String("TReportButton")) {
        // The class name tested above is what permits this cast.
        auto *button = static_cast<TReportButton *>(selection.first().View);
        const bool standard = button->SystemButton || IsDefaultButtonCaption(button->Caption)
                              || button->Caption.trimmed().toLower() == QLatin1String("&load transaction");
        // A standard button may change only the case or outer spaces of its caption: "Save" to
        // "save" goes on to the next check, "Save" to "Store" is refused.
        if (standard && value.trimmed().toLower() != RememberedName.trimmed().toLower())
            return refuse(QStringLiteral("Default button caption cannot be changed"));
        if (!ValidateButtonCaption(RememberedName, value))
            return refuse(FailureText);
        return value;
    }
    if (Is(k, "QUERYNAME") && kind == QLatin1String("TSQL")) {
        if (!ValidateSQLName(RememberedName, value))
            return refuse(FailureText);
        return value;
    }
    if (Is(k, "CAPTION") && kind == QLatin1String("TDesignerFrame") && value.trimmed().isEmpty())
        return refuse(QStringLiteral("Invalid Property Value."));
    return value;
}

// The list counterpart of CheckEditValue: it returns the value to apply, which may be a
// replacement or empty when the choice is turned down.
QString TfrmProperties::CheckListValue(const QString &key, const QString &text)
{
    const QString k = key.toUpper();
    QString value = text;
    if (!value.isEmpty()) {
        int at = -1;
        // The condition on at ends the loop at the first entry with the same text, ignoring case.
        for (int i = 0; i < cmbList->count() && at < 0; ++i)
            if (cmbList->itemText(i).compare(value, Qt::CaseInsensitive) == 0)
                at = i;
        // Text that is not in the list is replaced by the first entry, whose text is returned. An
        // empty list gets index -1, which gives an empty string.
        if (at < 0) {
            ShowMessage(QStringLiteral("Invalid Property Value."));
            cmbList->setCurrentIndex(cmbList->count() > 0 ? 0 : -1);
            return cmbList->currentText();
        }
        // Folder entries can share a text, and the search finds the first of them. With "Sales" at
        // positions 2 and 5 and the user on 5, selecting the found entry would jump to 2, and
        // SetDocumentProperty would then store the wrong id.
        if (!Is(k, "FOLDER"))
            cmbList->setCurrentIndex(at);
    }
    // An automatically generated value needs a Character field, so another type is replaced both
    // in the row and in the returned value.
    if (Is(k, "DATATYPE") && GetPropertyValue(QStringLiteral("MODEOFENTRY")).toUpper() == QLatin1String("AUTOGENERATE")
        && value.toUpper() != QLatin1String("CHARACTER")) {
        ShowMessage(QStringLiteral("For Autogenerate Field datatype should be Character only."));
        SetRowValue(FindPropertyRow(QStringLiteral("DATATYPE")), QStringLiteral("Character"));
        cmbList->setCurrentIndex(cmbList->count() > 0 ? 0 : -1);
        return QStringLiteral("Character");
    }
    const QList<InspectedObject> selection = Selected();
    if (Is(k, "NEXTQUERYNAME") && !selection.isEmpty() && ClassNameOf(selection.first()) == QLatin1String("TReport")
        && !CheckNextQueryName(value)) {
        ShowMessage(QStringLiteral("Invalid NextQueryName.Parameters belongs to NextQueryName should be available as "
                                   "ReportColumn in current query."));
        // The row is cleared together with the empty return value, so that the rejected query name
        // does not stay on show.
        SetRowValue(CurrentRowNo, QString());
        return {};
    }
    return value;
}

// A query can follow the current report only if each of its parameters is supplied by a column.
// With parameters CUSTID and FROMDATE and columns CustId and Amount, the check fails at FROMDATE.
// A query without parameters passes.
bool TfrmProperties::CheckNextQueryName(const QString &name) const
{
    TQuery q(nullptr, m_databaseName);
    // Both sides are compared in capitals, so the case of the typed name does not matter.
    q.SetSQL(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE UPPER(QUERYNAME)=:name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(name.toUpper());
    q.Open();
    // An unknown query name fails here, before an id is read.
    if (q.Eof())
        return false;
    const QVariant id = q.Fields(0).AsFloat();
    TQuery params(nullptr, m_databaseName);
    params.SetSQL(QStringLiteral("SELECT PARAMNAME FROM QUERYPARAMS WHERE QUERYMASTERID=:id"));
    params.ParamByName(QStringLiteral("id")).SetValue(id);
    params.Open();
    for (; !params.Eof(); params.Next()) {
        const QString param = params.Fields(0).AsString();
        bool found = false;
        // The columns are sought among all the inspected objects, not just the selected ones, and
        // their names are compared without regard to case.
        for (const InspectedObject &o : All())
            if (o.View && o.View->Kind() == ReportKind::Column
                && static_cast<TReportCol *>(o.View)->ColumnName.compare(param, Qt::CaseInsensitive) == 0)
                found = true;
        if (!found)
            return false;
    }
    return true;
}

// Points modes of entry from one document description to another. The open fields are changed
// whenever the window and its object list exist; stored parameters are changed only when
// writeThrough is set.
void TfrmProperties::RenameSourceDocument(const QString &oldDescription, const QString &newDescription,
                                          bool writeThrough, const QString &connectionName)
{
    const QString mode = QStringLiteral("From ") + newDescription;
    if (writeThrough) {
        // When the descriptions differ only in case or outer spaces, the stored modes still match,
        // because ModeNamesDocument ignores both. This return also skips the open fields.
        if (oldDescription.trimmed().compare(newDescription.trimmed(), Qt::CaseInsensitive) == 0)
            return;
        // An empty connection name stands for the inspector's own database.
        const QString connection = connectionName.isEmpty() ? m_databaseName : connectionName;
        // The candidates are read by their leading word; the one test of ModeNamesDocument picks the rows, as it
        // picks the open fields below.
        TQuery read(nullptr, connection);
        read.SetSQL(QStringLiteral("SELECT PARAMETERID,MODEOFENTRY FROM [PARAMETERS] WHERE UCASE(TRIM(MODEOFENTRY)) "
                                   "LIKE 'FROM %'"));
        read.Open();
        // The ids are collected first and the reading query is closed before the updates start, so
        // the table is not changed while it is being read.
        QVariantList ids;
        for (; !read.Eof(); read.Next())
            if (ModeNamesDocument(read.Fields(1).AsString(), oldDescription))
                ids << read.Fields(0).AsFloat();
        read.Close();
        TQuery update(nullptr, connection);
        update.SetSQL(QStringLiteral("UPDATE [PARAMETERS] SET MODEOFENTRY=:mode WHERE PARAMETERID=:id"));
        // One update statement serves all the rows, with both parameters set again before each
        // run. Rows are addressed by id, so other spellings of the old mode are brought to the
        // same new text.
        for (const QVariant &id : ids) {
            update.ParamByName(QStringLiteral("mode")).SetAsString(mode);
            update.ParamByName(QStringLiteral("id")).SetValue(id);
            update.ExecSQL();
        }
    }
    // There are open fields to change only when both the window and its list of objects exist.
    if (!m_ti.Window || !m_ti.AllObjects)
        return;
    for (DesignObject *o : *m_ti.AllObjects)
        if (o->Kind() == DesignKind::Field) {
            auto *field = static_cast<TDesignerField *>(o);
            // When "Sales Order" becomes "Purchase Order", a mode of "from sales order" turns into
            // "From Purchase Order", while "From List" stays as it is.
            if (ModeNamesDocument(field->ModeOfEntry, oldDescription))
                field->ModeOfEntry = mode;
        }
}

void TfrmProperties::LoadReservedWords()
{
    // The string is cut at the commas without trimming, so a space added after a comma would
    // become part of the word. "ORDER BY" is one entry that contains a space. Words listed twice
    // stay in the result twice.
    ReservedWords = QStringLiteral(
        "ADD,ALTER,AND,ANY,AS,ASC,AUDIT,BETWEEN,BY,CHAR,CHECK,CLUSTER,COLUMN,COMMENT,COMPRESS,CONNECT,CREATE,CURRENT,"
        "DATE,DECIMAL,DEFAULT,DELETE,DESC,DISTINCT,DROP,ELSE,EXCLUSIVE,EXISTS,FILE,FLOAT,FOR,FROM,GRANT,GROUP,HAVING,"
        "IDENTIFIED,IMMEDIATE,IN,INCREMENT,INDEX,INITIAL,INSERT,INTEGER,INTERSECT,INTO,IS,LEVEL,LIKE,LOCK,LONG,"
        "MAXEXTENTS,MINUS,MODE,MODIFY,NOAUDIT,NOCOMPRESS,NOT,NOWAIT,NULL,NUMBER,OF,OFFLINE,OPTION,OR,ORDER,PCTFREE,"
        "PRIOR,PRIVILEGES,PUBLIC,RAW,RENAME,RESOURCE,REVOKE,ROW,ROWID,ROWLABEL,ROWNUM,ROWS,SELECT,SESSION,SET,SHARE,"
        "SIZE,SMALLINT,START,SUCCESSFUL,SYNONYM,SYSDATE,TABLE,THEN,TO,TRIGGER,UID,UNION,UNIQUE,USER,VALIDATE,VALUES,"
        "VARCHAR,VARCHAR2,VIEW,WHENEVER,WHERE,WITH,SIZE,SELECT,DROP,AS,IN,ADD,UPDATE,ALTER,FIELD,COLUMN,ORDER,VIEW,"
        "TABLE,TAB,FROM,DATABASE,VALUES,ORDER BY,DEFAULT,VALUE,JOINT,PASSWORD,ITEMNAME,GROUP,NO,NOT,TO,FieldChanged,"
        "GetRCell,Upper,Lower,DTOC,CTOD,RND,ROUND,STUFF,IIF,AmtWord,Val,STR,SUBSTR,Convert,RevConvert,Encode,Decode,"
        "HashChar,MandY,DaysElapsed,TimeElapsed,AddToTime,AddToDate,AddToMonth,IsEmptyValue,LastDayOfMonth,"
        "ValidEncodeDate,Eval,IsEmpty,Abs,MakeDate,Date,FormatDateTime,Time,DayofDate,MonthofDate,YearofDate,Gen_id,"
        "Total,Sum,GetMax,GetValue,GetId,GetRow,GetRowCount,GetCostRate,GetAdjustedAmount,SumTill,GetCell,GETINTEGER,"
        "Power").split(u',');
}

void TfrmProperties::LoadButtonCaptions()
{
    // The captions are listed without "&", because IsDefaultButtonCaption removes that sign before
    // it looks here.
    ButtonCaptions = QStringList{"New", "Save", "Edit", "Prior", "Next", "Cancel", "Delete", "Sequence",
                                 "Add Account", "Voucher Type", "Close", "Approval", "Reject", "Keep Pending",
                                 "Control", "Journal", "Credit Note", "Debit Note", "Purchases", "Sales",
                                 "Receipts", "Payments"};
}

bool TfrmProperties::IsDefaultButtonCaption(const QString &caption) const
{
    // The "&" that marks a shortcut key is dropped and case is ignored, so "&Save" is found as
    // "Save". Outer spaces are not trimmed. Until LoadButtonCaptions has filled the list, no
    // caption counts as a default one.
    return ButtonCaptions.contains(ReplaceAll(caption, QStringLiteral("&"), QString()).toUpper(), Qt::CaseInsensitive);
}
