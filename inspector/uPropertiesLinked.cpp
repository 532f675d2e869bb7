// The "...." rows: the dispatch of a key to the dialog that edits it, the expression window's contexts, the
// container details and the font editor.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "foundation/uDebugForm.h"
#include "foundation/uSkin.h"
#include "inspector/uApprovalDefinition.h"
#include "inspector/uApprovalType.h"
#include "inspector/uDefineExpressionSet.h"
#include "inspector/uDefineSequence.h"
#include "inspector/uEdocControl.h"
#include "inspector/uExpWindow.h"
#include "inspector/uFontChooser.h"
#include "inspector/uMapping.h"
#include "inspector/uSubFormDetails.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "repository/ui/uInputSQLWindow.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

namespace {

// The comparison is case-sensitive and covers the whole key, so the key has to be upper-cased
// before it gets here; EditLinkedProperty does that once for the entire dispatch.
bool Is(const QString &key, const char *name) { return key == QLatin1String(name); }

// An absent Doc answers false for each kind, as an absent View does in IsView. A true answer is
// what permits the static_casts further down.
bool IsDoc(const InspectedObject &o, DesignKind kind) { return o.Doc && o.Doc->Kind() == kind; }
bool IsView(const InspectedObject &o, ReportKind kind) { return o.View && o.View->Kind() == kind; }

// A sub-editor whose window is not there: the row keeps its value and the trace says why.
void Waits(const QString &key, const QString &dialog)
{
    Trace(QStringLiteral("Object Inspector: %1 waits for the %2").arg(key, dialog));
}

// Runs a dialog made for this one use; it is freed afterwards unless it went away while it ran.
template <class Dialog, class After>
void RunOnce(Dialog *made, After after)
{
    // exec() runs a nested event loop in which the dialog can be destroyed, for instance along
    // with its parent. The QPointer then turns null, so neither the callback nor the delete
    // touches freed memory.
    QPointer<Dialog> dialog(made);
    const int result = dialog->exec();
    if (!dialog)
        return;
    // The callback runs before the delete because it reads results out of the dialog's own
    // members.
    after(*dialog, result);
    delete dialog.data();
}

template <class Dialog>
void RunOnce(Dialog *made)
{
    // For dialogs that need nothing copied back here once they close; the exec() result is
    // dropped.
    RunOnce(made, [](Dialog &, int) {});
}

// The selected fields in selection order.
QList<TDesignerField *> SelectedFields(const QList<InspectedObject> &selection)
{
    // Objects of other kinds are skipped, so field, label, field gives two entries, and a
    // selection without fields gives an empty list.
    QList<TDesignerField *> fields;
    for (const InspectedObject &o : selection)
        if (IsDoc(o, DesignKind::Field))
            fields << static_cast<TDesignerField *>(o.Doc);
    return fields;
}

// The font values of the objects whose font the font editor sets.
struct FontValues
{
    // These point straight into the inspected object, so an assignment through them changes the
    // object at once, and they are valid only while it lives.
    QString *Name = nullptr;
    qint32 *Size = nullptr;
    QString *Bold = nullptr, *Italic = nullptr, *Underline = nullptr, *StrikeOut = nullptr;
    QString *Colour = nullptr;   // the font colour text of IView headers and columns only
    explicit operator bool() const { return Name != nullptr; }
};

// The braces fill FontValues by position. Bold, italic, underline and strikeout share one type, so
// a swapped pair would still compile; keep the order of the declaration.
FontValues FontOf(const InspectedObject &o)
{
    if (IsDoc(o, DesignKind::Field)) {
        auto *f = static_cast<TDesignerField *>(o.Doc);
        return {&f->Fontname, &f->Fontsize, &f->Fontbold, &f->Fontitalic, &f->Fontunderline, &f->Fontstrikeout,
                nullptr};
    }
    if (IsDoc(o, DesignKind::Label)) {
        auto *l = static_cast<TDesignerLabel *>(o.Doc);
        return {&l->FONTNAME, &l->FONTSIZE, &l->FONTBOLD, &l->FONTITALIC, &l->FONTUNDERLINE, &l->FONTSTRIKEOUT,
                nullptr};
    }
    if (IsView(o, ReportKind::Report)) {
        auto *r = static_cast<TReport *>(o.View);
        return {&r->FontName, &r->FontSize, &r->FontBold, &r->FontItalic, &r->FontUnderline, &r->FontStrikeOut,
                &r->FontColor};
    }
    if (IsView(o, ReportKind::Column)) {
        auto *c = static_cast<TReportCol *>(o.View);
        return {&c->FontName, &c->FontSize, &c->FontBold, &c->FontItalic, &c->FontUnderline, &c->FontStrikeOut,
                &c->FontColor};
    }
    // All pointers stay null, which makes the result false, and EditFont passes over the object.
    return {};
}

} // namespace

void TfrmProperties::EditLinkedProperty(const QString &key)
{
    const QString k = key.toUpper();
    const QList<InspectedObject> selection = Selected();
    // The last selected object decides the branch. With nothing selected all the kind flags are
    // false, and only branches that ask for no kind can still run.
    const InspectedObject o = selection.isEmpty() ? InspectedObject{} : selection.last();
    const bool root = IsDoc(o, DesignKind::EDoc);
    const bool header = IsView(o, ReportKind::Report);
    const bool groupMap = IsDoc(o, DesignKind::MatchForm);
    const bool fillGrid = IsDoc(o, DesignKind::FillGrid);
    const bool generatorMap = IsDoc(o, DesignKind::LED);
    // The document being edited: the text interface's or the designer's, else the selected root.
    const auto rootDocument = [&] {
        // The final fallback casts o.Doc without looking at its kind, so call this only where root
        // is true, as both uses below do.
        TDesignerEDoc *document = InspectorMode != QLatin1String("DESIGNER") ? m_ti.Document : m_surface.Document;
        return document ? document : static_cast<TDesignerEDoc *>(o.Doc);
    };

    // The order of the chain matters: a key tested together with a kind comes before the same key
    // tested alone. DETAILS on a button is taken early, while DETAILS on anything else falls to
    // the later container branch.
    if (Is(k, "EXPRESSIONSET") && (root || header)) {
        auto *dialog = new TfrmDefineExpressionSet(this);
        dialog->Text = GetObjectProperty(QStringLiteral("EXPRESSIONSET"));
        // Whether to store the text is read from the dialog's Cancelled flag, not from the exec()
        // result.
        RunOnce(dialog, [this](TfrmDefineExpressionSet &d, int) {
            if (!d.Cancelled)
                SetPropertyValue(QStringLiteral("EXPRESSIONSET"), d.Text);
        });
    } else if (Is(k, "HEADINGDETAILS") && header) {
        EditReportTexts();
    } else if (Is(k, "COLUMNCONDITION") && IsView(o, ReportKind::Column)) {
        // The condition is edited elsewhere.
    } else if (Is(k, "DETAILS") && IsView(o, ReportKind::Button)) {
        auto *button = static_cast<TReportButton *>(o.View);
        // Of the system buttons only these two open their properties. The ampersand belongs to the
        // match: " &Next " is trimmed and lowered to "&next" and passes, while "Next" does not.
        const QString caption = button->Caption.trimmed().toLower();
        if (button->SystemButton && caption != QLatin1String("&load transaction") && caption != QLatin1String("&next"))
            return;
        ShowButtonProperties();
    } else if (Is(k, "PRINTERSETTINGS") && header) {
        EditPrintSettings();
    } else if (Is(k, "BALANCEDDETAILS") && IsView(o, ReportKind::Block)) {
        // The callback may be unset, in which case the trace line is the only effect.
        if (m_report.ShowBalancedView)
            m_report.ShowBalancedView(static_cast<TReportBlock *>(o.View), m_databaseName);
        else
            Waits(k, QStringLiteral("balanced view settings"));
    } else if (Is(k, "USERCONTROL") && root) {
        // The dialog is handed the address of the document's FieldControl, so the document must
        // outlive it.
        RunOnce(new TfrmEdocControl(Objects(), DocumentFrames(), &rootDocument()->FieldControl, m_databaseName, this));
    } else if (Is(k, "APPROVALDEFINITION") && root) {
        TApprovalDefinition editor(this);
        editor.DatabaseName = m_databaseName;
        editor.Document = rootDocument();
        editor.AllObjects = Objects();
        editor.SelectedObjects = SelectedObjects();
        editor.Run();
    } else if (Is(k, "KORVEXQUERY") && groupMap) {
        openInputSQL(3, QStringLiteral("KORVEXQUERY"));
    } else if (Is(k, "SQLTEXT")) {
        // Unlike the other branches this one takes the first selected object. With an SQL and then
        // a column selected, it is the SQL that opens.
        const InspectedObject first = selection.isEmpty() ? InspectedObject{} : selection.first();
        if (!IsView(first, ReportKind::SQL))
            return;
        if (m_report.EditSQL)
            m_report.EditSQL(static_cast<TSQL *>(first.View));
        else
            Waits(k, QStringLiteral("SQL text dialog"));
    } else if (Is(k, "FILTEREXPRESSION") || Is(k, "CONTROLEXPRESSION") || Is(k, "EXPRESSION")
               || Is(k, "VISIBLEEXPRESSION") || Is(k, "VALIDATEEXPRESSION") || Is(k, "DISPLAYEXPRESSION")) {
        openExpressionWindow(k, o);
    } else if (Is(k, "SQL") && fillGrid) {
        // The row is spelt so in the catalogue's rules; no grid has it, so the dialog takes a new SQL.
        const bool generated = GetPropertyValue(QStringLiteral("MAODEOFENTRY")).toUpper() == QLatin1String("AUTOGENERATE");
        openInputSQL(generated ? 2 : 0, QStringLiteral("SQL"));
    } else if (Is(k, "SQL") && IsDoc(o, DesignKind::Field)) {
        // Only the start of the text counts: "From list" becomes "FROM LIST" and gives mode 2, and
        // a text with another beginning gives mode 0.
        const bool from = static_cast<TDesignerField *>(o.Doc)->ModeOfEntry.toUpper().startsWith(QLatin1String("FROM"));
        openInputSQL(from ? 2 : 0, QStringLiteral("SQL"));
    } else if (Is(k, "SQL")) {
        // No other kind has an SQL of its own.
    } else if (Is(k, "PURPOSE")) {
        openInputSQL(1, QStringLiteral("Purpose"));
    } else if (Is(k, "VALIDATEEXPR")) {
        // VALIDATEEXPR is a separate key from VALIDATEEXPRESSION. Its window opens directly, with
        // no context set and without the checks of openExpressionWindow.
        RunOnce(new TfrmExpWindow(this, this));
    } else if (Is(k, "FONT")) {
        EditFont();
    } else if ((Is(k, "MAPDETAIL") || Is(k, "MAPFIELDS")) && generatorMap) {
        // The mapping needs a target. While that is blank the user is sent to the row that sets
        // it, and the editor stays closed.
        if (GetPropertyValue(QStringLiteral("TARGETTRANSID")).trimmed().isEmpty())
            askForRow(QStringLiteral("Please Select TargetTransID from the property box."),
                      QStringLiteral("TARGETTRANSID"));
        else
            ShowMappingEditor(3);
    } else if ((Is(k, "MAPDETAIL") || Is(k, "MAPFIELDS")) && groupMap) {
        ShowMappingEditor(1);
    } else if ((Is(k, "MAPDETAIL") || Is(k, "MAPDETAILS")) && fillGrid) {
        // Same rule as for the generator map, but the target is a container and the second
        // accepted key is MAPDETAILS, not MAPFIELDS.
        if (GetPropertyValue(QStringLiteral("TARGETFRAME")).trimmed().isEmpty())
            askForRow(QStringLiteral("Please select Target Data Container Name throught property TargetFrame."),
                      QStringLiteral("TARGETFRAME"));
        else
            ShowMappingEditor(2);
    } else if (Is(k, "DETAILS")) {
        ShowFrameDetails();
    } else if (Is(k, "SEQUENCE")) {
        // The row shows the prefixes the dialog left.
        RunOnce(new TfrmDefineSequence(SelectedFields(selection), this), [this](TfrmDefineSequence &, int) {
            // This runs however the dialog was closed, and reads the value back from the object
            // instead of taking it from the dialog.
            const QString shown = GetObjectProperty(QStringLiteral("SEQUENCE"));
            SetRowValue(CurrentRowNo, shown);
            lblValue->setText(shown);
        });
    } else if (Is(k, "FROMLISTVALUES")) {
        RunOnce(new TfrmFromList(SelectedFields(selection), this));
    } else if (Is(k, "SUBTOTALDETAILS")) {
        ShowSubTotals(1);
    } else if (Is(k, "BALANCEDETAILS")) {
        // BALANCEDETAILS is not the BALANCEDDETAILS handled above, which has one more D and
        // applies to a report block.
        ShowSubTotals(2);
    }
}

void TfrmProperties::askForRow(const QString &message, const QString &key)
{
    ShowMessage(message);
    const int row = FindPropertyRow(key);
    // A negative row means the property is not listed; the user then gets the message alone.
    if (row >= 0) {
        sgdProperties->setCurrentCell(row, 1);
        MoveToRow(row);
    }
}

void TfrmProperties::openInputSQL(int mode, const QString &name)
{
    auto *dialog = new TfrmInputSQL(this, this);
    // The mode and the name must be set before RunOnce, which returns only after the dialog has
    // closed. The callers here pass 0 or 2 for SQL, 1 for Purpose and 3 for KORVEXQUERY.
    dialog->SetEditMode(mode, name);
    RunOnce(dialog);
}

void TfrmProperties::openExpressionWindow(const QString &key, const InspectedObject &subject)
{
    // A field's visible expression opens only when its frame is a dynamic form; with another
    // frame, or none, the call ends silently. Subjects that are not fields skip this test.
    if (Is(key, "VISIBLEEXPRESSION") && IsDoc(subject, DesignKind::Field)) {
        const TDesignerFrame *frame = static_cast<TDesignerField *>(subject.Doc)->Frame();
        if (!frame || FrameKindWord(frame->FRAMETYPE).toUpper() != TermDynamicForm.toUpper())
            return;
    }
    // The tests below overwrite context in turn, so the last match wins. For VALIDATEEXPRESSION on
    // a parameter it becomes PARAMFIELD first and PARAMFIELDVALIDATE after, which is why the tests
    // on the key come last.
    QString context, property;
    if (SubFormExpressionMode) {
        property = key;
        context = TermSubForm.toUpper();
    }
    if (IsView(subject, ReportKind::Report))
        context = QStringLiteral("REPORT");
    if (IsView(subject, ReportKind::Parameter))
        context = QStringLiteral("PARAMFIELD");
    if (IsView(subject, ReportKind::Column)) {
        auto *column = static_cast<TReportCol *>(subject.View);
        // Asked for any expression key on a column, DISPLAYEXPRESSION included. An answer other
        // than Yes leaves the condition as it is and opens no window; Yes clears it before the
        // window appears.
        if (!column->ConditionExpression.trimmed().isEmpty()) {
            if (MessageDlg(QStringLiteral("Condition expression set for this column. Do you want to overwrite it "
                                          "with normal Expression?"),
                           TMsgDlgType::mtWarning, mbYes | mbNo)
                != mrYes)
                return;
            column->ConditionExpression.clear();
        }
        context = QStringLiteral("REPORTCOL");
    }
    if (IsView(subject, ReportKind::Parameter) && Is(key, "VALIDATEEXPRESSION"))
        context = QStringLiteral("PARAMFIELDVALIDATE");
    if (IsView(subject, ReportKind::Column) && Is(key, "DISPLAYEXPRESSION"))
        context = QStringLiteral("REPORTCOLDISPLAY");
    auto *window = new TfrmExpWindow(this, this);
    window->CallContext = context;
    window->ContextProperty = property;
    RunOnce(window);
}

void TfrmProperties::ShowFrameDetails()
{
    const QString type = GetPropertyValue(QStringLiteral("FRAMETYPE")).toUpper();
    const auto details = [this](int mode) {
        auto *dialog = new TfrmSubFormDetails(this, this);
        dialog->SetMode(mode);
        RunOnce(dialog);
    };
    // The test for an empty term keeps a blank FRAMETYPE from matching a term that has no text.
    if (!TermDynamicForm.isEmpty() && type == TermDynamicForm.toUpper())
        details(TfrmSubFormDetails::Dynamic);
    else if (!TermSubForm.isEmpty() && type == TermSubForm.toUpper())
        details(TfrmSubFormDetails::SubGrid);
    else if (!TermApproval.isEmpty() && type == TermApproval.toUpper()) {
        // The dialog edits the first selected object, the approval container.
        const QList<DesignObject *> selected = SelectedObjects();
        // The type above came from the property value, not from this object, so its kind is
        // checked before the cast.
        if (!selected.isEmpty() && selected.first()->Kind() == DesignKind::Frame)
            RunOnce(new TfrmApprovalType(static_cast<TDesignerFrame *>(selected.first()), this));
    }
}

void TfrmProperties::ShowMappingEditor(int tag)
{
    auto *editor = new TfrmMapping(this, this);
    // The tag tells the editor which mapping it serves: 1 for a match form, 2 for a fill grid, 3
    // for a generator map. It has to be set before the editor runs.
    editor->Tag = tag;
    RunOnce(editor);
}

namespace {

// The (PARAMETERID, NAME) rows of the fields of the document of that description; a failure is shown.
QList<std::pair<QString, QString>> DocumentFieldList(const QString &databaseName, const QString &sql,
                                                     const QString &description)
{
    QList<std::pair<QString, QString>> list;
    try {
        TQuery q(nullptr, databaseName);
        // The statement must contain a :description parameter and return the id first and the name
        // second, since the columns are read by position.
        q.SetSQL(sql);
        // The statements compare with UCASE(TRANSDESC), so "Sales Order" is bound as "SALES
        // ORDER". Binding also lets a description contain quotes.
        q.ParamByName(QStringLiteral("description")).SetAsString(description.toUpper());
        q.Open();
        for (; !q.Eof(); q.Next())
            list << std::pair{q.Fields(0).AsString(), q.Fields(1).AsString()};
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        // Rows read before the failure are dropped, so the caller gets a whole list or an empty
        // one. An empty list can therefore also mean that nothing matched.
        list.clear();
    }
    return list;
}

} // namespace

QList<std::pair<QString, QString>> TfrmProperties::BuildMatchFieldList()
{
    // Parameters whose SYSTEM is 'T' are left out, and so are those where it is NULL, because the
    // comparison is then not true. No order is requested, so callers can't rely on one.
    return DocumentFieldList(m_databaseName,
        QStringLiteral("SELECT P.PARAMETERID,P.NAME FROM [PARAMETERS] P,TRANSDEFMASTER T WHERE "
                       "TRIM(P.TRANSID)=TRIM(T.TRANSID) AND UCASE(T.TRANSDESC)=:description AND P.SYSTEM <>'T'"),
        GetPropertyValue(QStringLiteral("MATCHTRANSID")));
}

QList<std::pair<QString, QString>> TfrmProperties::TargetFieldsSQL()
{
    // Unlike the match list this one keeps the system parameters and is sorted by name.
    return DocumentFieldList(m_databaseName,
        QStringLiteral("SELECT P.PARAMETERID,P.NAME FROM [PARAMETERS] P,TRANSDEFMASTER T WHERE "
                       "TRIM(P.TRANSID)=TRIM(T.TRANSID) AND UCASE(T.TRANSDESC)=:description ORDER BY P.NAME"),
        GetPropertyValue(QStringLiteral("TARGETTRANSID")));
}

void TfrmProperties::ShowSubTotals(int tag)
{
    // The tag is passed on unchanged; here it only selects the key named in the trace, 1 for
    // SUBTOTALDETAILS and otherwise BALANCEDETAILS.
    if (m_report.ShowSubTotals)
        m_report.ShowSubTotals(tag);
    else
        Waits(tag == 1 ? QStringLiteral("SUBTOTALDETAILS") : QStringLiteral("BALANCEDETAILS"),
              QStringLiteral("balanced view settings"));
}

// ---- Fonts

void TfrmProperties::EditFont()
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty())
        return;
    // Created at first use and kept, so the font and colour chosen last time are the starting
    // values for the loop below.
    if (!FontDialog)
        FontDialog = new FontChooser(this);
    QFont font = FontDialog->SelectedFont();
    QColor colour = FontDialog->SelectedColour();
    // Each object with a font replaces the running one, so the last of them sets what the dialog
    // shows. Gaps are filled from the running font: after Arial 10, an object with no name and
    // size 12 gives Arial 12.
    for (const InspectedObject &o : selection) {
        const FontValues v = FontOf(o);
        if (!v)
            continue;
        // A name or size the object does not hold keeps the dialog's.
        font = QFont(v.Name->isEmpty() ? font.family() : *v.Name, *v.Size > 0 ? *v.Size : font.pointSize());
        font.setBold(FlagOn(*v.Bold));
        font.setItalic(FlagOn(*v.Italic));
        font.setUnderline(FlagOn(*v.Underline));
        font.setStrikeOut(FlagOn(*v.StrikeOut));
        // Fields and labels have no colour pointer, and a blank text says nothing; either way the
        // colour found so far stands.
        if (v.Colour && !v.Colour->trimmed().isEmpty()) {
            try {
                const QColor read = VclTextToColor(*v.Colour);
                if (read.isValid())
                    colour = read;
            } catch (const Exception &) {
                // A colour text that is no colour leaves the dialog's colour.
            }
        }
    }
    const InspectedObject last = selection.last();
    // Only the last selected object decides this, even when the selection mixes kinds.
    FontDialog->SetEffectsShown(!IsDoc(last, DesignKind::Field) && !IsDoc(last, DesignKind::Label));
    FontDialog->SetSelectedFont(font);
    FontDialog->SetSelectedColour(colour);
    // Nothing has been written to the objects up to here, so cancelling leaves them all unchanged.
    if (FontDialog->exec() != QDialog::Accepted)
        return;
    font = FontDialog->SelectedFont();
    colour = FontDialog->SelectedColour();
    const QString colourText = VclColorToText(colour);
    // The complete font goes to every selected object that has one, not just the parts the user
    // changed. Sizes 8, 10 and 12 open the dialog at 12, and accepting it untouched makes all
    // three 12.
    for (const InspectedObject &o : selection) {
        const FontValues v = FontOf(o);
        if (!v)
            continue;
        *v.Name = font.family();
        *v.Size = font.pointSize();
        *v.Bold = FlagText(font.bold());
        *v.Italic = FlagText(font.italic());
        *v.Underline = FlagText(font.underline());
        *v.StrikeOut = FlagText(font.strikeOut());
        if (v.Colour)
            *v.Colour = colourText;
        // Design objects report the change through objectChanged and columns through their own
        // FontChanged; a report heading gets neither call.
        if (o.Doc)
            objectChanged(o.Doc);
        else if (IsView(o, ReportKind::Column))
            static_cast<TReportCol *>(o.View)->FontChanged(o.View);
    }
    RefreshValues();
    const QString text = FontSummary(font.family(), font.pointSize(), FlagText(font.bold()), FlagText(font.italic()),
                                     FlagText(font.underline()), FlagText(font.strikeOut()), colourText);
    // Written after RefreshValues, so the row and the label end up with the summary of the font
    // just applied.
    SetRowValue(FindPropertyRow(QStringLiteral("FONT")), text);
    SetValueLabel(text);
}
