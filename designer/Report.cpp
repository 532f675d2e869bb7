/*
 * Gives the design model's header, output columns and sub-total blocks their behaviour, and looks
 * up a parameter's typed value. Most setters take the same path: compare with the stored value,
 * store the new one, then fire the bound event. A listener therefore finds the new value already
 * in the model, and a view that writes the same value back causes no second event. Flags and type
 * words are judged by their first letter, while the change test compares whole texts. Most column
 * events carry just ColumnNo, so that number has to be current when a setter runs.
 */
#include "designer/Report.h"

#include "designer/PrmField.h"
#include "platform/Dialogs.h"

namespace {

// Stores value into field when it differs; answers whether it did.
template <typename T>
bool Assign(T &field, const T &value)
{
    // Texts compare exactly: going from "True" to "true" is a change and fires, though both read
    // as on.
    if (field == value)
        return false;
    field = value;
    return true;
}

template <typename Event, typename... Args>
void FireIfSet(const Event &event, Args &&...args)
{
    // Calling an empty std::function throws std::bad_function_call, so this test lets the model
    // work with no views bound.
    if (event)
        event(std::forward<Args>(args)...);
}

}  // namespace

bool ReportFlagOn(const QString &flag)
{
    // A blank flag yields a null QChar, which is not 't', so it counts as off.
    return ReportLetter(flag) == u't';
}

QChar ReportLetter(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QChar() : trimmed.front().toLower();
}

QString TypedParameterValue(const QList<TReportComponent *> &components, const QString &name)
{
    const QString wanted = name.trimmed().toLower();
    for (TReportComponent *component : components) {
        // The Kind test comes before the downcast below, which is valid for parameters only.
        if (!component || component->Kind() != ReportKind::Parameter
            || component->Name.trimmed().toLower() != wanted)
            continue;
        const auto *parameter = static_cast<const TPrmField *>(component);
        switch (ReportLetter(parameter->DataType).unicode()) {
        case u'c':
            return u'C' + parameter->ParamValue;
        case u'd':
            return u'D' + parameter->ParamValue;
        case u'n':
            // Blank becomes "N0" and "12.5" becomes "N12.5". Trimming serves the blank test only;
            // the value itself is passed on with its spaces.
            return parameter->ParamValue.trimmed().isEmpty() ? QStringLiteral("N0") : u'N' + parameter->ParamValue;
        // The first parameter with the name decides: an unknown type ends the search, even if a
        // later component has the same name.
        default:
            return {};
        }
    }
    return {};
}

TReport::TReport()
{
    ResetPrintDefaults();
}

void TReport::ResetPrintDefaults()
{
    LineSpace = false;
    HeadingLineSpace = false;
    AbsoluteCheck = false;
    OnDoubleClick = 0;
    OrientationNew = QStringLiteral("Portrait");
    PaperSizeNew = QStringLiteral("A4 Sheet, 210- by 297-millimeters");
    Source = QStringLiteral("Auto sheet feeder");
    ShowDialog = QStringLiteral("False");
}

void TReport::SetCaption(const QString &name)
{
    if (!Assign(Caption, name))
        return;
    FireIfSet(TreeNode, QStringLiteral("IView - ") + name);
    FireIfSet(CaptionEdit, name);
}

void TReport::SetHeading1(const QString &text)
{
    if (Assign(Heading1, text))
        FireIfSet(Heading1Edit, text);
}

void TReport::SetHeading2(const QString &text)
{
    if (Assign(Heading2, text))
        FireIfSet(Heading2Edit, text);
}

void TReport::SetHeading3(const QString &text)
{
    if (Assign(Heading3, text))
        FireIfSet(Heading3Edit, text);
}

void TReport::SetFactor(const QString &text)
{
    if (Assign(Factor, text))
        FireIfSet(OnFactorChange);
}

void TReport::SetFilterExpression(const QString &text)
{
    // Clearing the filter is stored without a re-run.
    if (Assign(FilterExpression, text) && !text.trimmed().isEmpty())
        FireIfSet(OnRunNeeded);
}

void TReport::SetGroupColumn(TReportCol *column)
{
    // Compares pointers, so going back to no group column (null) is also a change and asks for a
    // re-run.
    if (Assign(GroupColumn, column))
        FireIfSet(OnRunNeeded);
}

void TReport::SetShowWithRecord(const QString &text)
{
    if (text == ShowWithRecord)
        return;
    // Must be read before the new text is stored. After the field has been emptied, the next value
    // counts as a first one again and fires nothing.
    const bool fresh = ShowWithRecord.isEmpty();
    ShowWithRecord = text;
    if (fresh)
        return;
    const QChar letter = ReportLetter(text);
    if (letter == u'f')
        FireIfSet(OnShowWithRecordOff);
    else if (letter == u't')
        FireIfSet(OnShowReport);
}

void TReport::Notify(TReportComponent *sender, int code)
{
    FireIfSet(OnSelect, sender, code);
}

void TReportCol::Fire(const ColumnEvent &event) const
{
    FireIfSet(event, ColumnNo);
}

void TReportCol::SetColumnHeading(const QString &value)
{
    if (Assign(ColumnHeading, value))
        Fire(OnHeadingChange);
}

void TReportCol::SetDataType(const QString &value)
{
    if (value == DataType)
        return;
    const QChar oldLetter = ReportLetter(DataType);
    const bool numeric = ReportLetter(value) == u'n';
    if (oldLetter == u'n' && !numeric) {
        // DisplayTotal is among the options, and becoming numeric turns it on below, so a numeric
        // column normally asks unless its total was switched off.
        const bool options = ReportFlagOn(RunningTotal) || ReportFlagOn(DisplayTotal) || ReportFlagOn(SetFactor)
                             || Decimals != 0 || ReportFlagOn(ZeroOff);
        if (options
            && MessageDlg(QStringLiteral("Some integer properties are applied on this column. Are you sure you want "
                                         "to convert the datatype?"),
                          TMsgDlgType::mtWarning, mbYes | mbNo)
                   != mrYes)
            return;
        // Reached only once the change is agreed; a refusal above returns with the column
        // untouched.
        ApplySum = QStringLiteral("False");
        ApplyComma = false;
        if (options) {
            const QString off = QStringLiteral("False");
            // Decimals go first: with them at 0, SetDisplayTotal does not fire OnDecimalsChange as
            // well. These setters fire while DataType still holds the old type.
            SetDecimals(0);
            SetRunningTotal(off);
            SetDisplayTotal(off);
            SetZeroOff(off);
            SetSetFactor(off);
        }
    } else if ((oldLetter == u'c' || oldLetter == u'd') && numeric) {
        // Fires before the first assignment, so a listener that throws leaves the column as it
        // was. A column with no type yet skips this event.
        Fire(OnBecameNumeric);
    }
    DataType = value;
    // Also runs when only the spelling changes, such as "Numeric" to "numeric": the total and the
    // commas are switched on again.
    if (numeric) {
        Alignment = QStringLiteral("Right");
        SetDisplayTotal(QStringLiteral("True"));
        ApplyComma = true;
    } else {
        Alignment = QStringLiteral("Left");
    }
    Fire(OnDataTypeChange);
    // The width stays the same; the call is made for its OnWidthChange, which fires even for an
    // equal width.
    SetColumnWidth(ColumnWidth);
}

void TReportCol::SetDecimals(qint32 value)
{
    if (Assign(Decimals, value))
        Fire(OnDecimalsChange);
}

void TReportCol::SetZeroOff(const QString &value)
{
    if (Assign(ZeroOff, value))
        Fire(OnZeroOffChange);
}

void TReportCol::SetColor(const QString &value)
{
    if (Assign(Color, value))
        Fire(OnColorChange);
}

void TReportCol::SetHidden(const QString &value)
{
    if (Assign(Hidden, value))
        Fire(OnHiddenChange);
}

void TReportCol::SetColSeparator(const QString &value)
{
    if (Assign(ColSeparator, value))
        Fire(OnColSeparatorChange);
}

void TReportCol::SetNoRepeat(const QString &value)
{
    if (Assign(NoRepeat, value))
        Fire(OnNoRepeatChange);
}

void TReportCol::SetRunningTotal(const QString &value)
{
    if (Assign(RunningTotal, value))
        Fire(OnRunningTotalChange);
}

void TReportCol::SetDisplayTotal(const QString &value)
{
    if (!Assign(DisplayTotal, value) || !OnDisplayTotalChange)
        return;
    OnDisplayTotalChange(ColumnNo, ReportFlagOn(value));
    if (Decimals > 0)
        Fire(OnDecimalsChange);
}

void TReportCol::SetExpression(const QString &value)
{
    if (Assign(Expression, value))
        Fire(OnExpressionChange);
}

void TReportCol::SetSetFactor(const QString &value)
{
    if (!Assign(SetFactor, value))
        return;
    const QChar letter = ReportLetter(value);
    if (letter == u't')
        Fire(OnFactorOn);
    else if (letter == u'f')
        Fire(OnFactorOff);
}

void TReportCol::SetRowSeparator(const QString &value)
{
    if (Assign(RowSeparator, value))
        Fire(OnRowSeparatorChange);
}

void TReportCol::SetColumnWidth(qint32 width)
{
    // Only a shown width is kept: a hidden column set to 0 again keeps the width it gets back.
    if (width >= 0 && ColumnWidth > 0)
        PreviousWidth = ColumnWidth;
    // Example: from width 80, setting 0 keeps 80 as PreviousWidth, a second 0 leaves it at 80, and
    // setting 80 again leaves it too. A negative width is stored without touching PreviousWidth.
    ColumnWidth = width;
    Fire(OnWidthChange);
}

void TReportCol::SetColumnName(const QString &value)
{
    if (Assign(ColumnName, value))
        FireIfSet(TreeNode, value);
}

void TReportCol::SetColumnNo(qint32 value)
{
    if (Assign(ColumnNo, value))
        FireIfSet(OnColumnNoChange, value);
}

void TReportCol::FontChanged(TReportComponent *sender)
{
    FireIfSet(OnFontChange, sender);
}

void TReportBlock::SetCaption(const QString &text)
{
    if (text == Caption)
        return;
    // The label comes before the field, so if its listener throws, Caption keeps the old text and
    // a repeated call is not dropped as equal.
    FireIfSet(CaptionLabel, text);
    Caption = text;
}

void TReportBlock::SetTop(qint32 value)
{
    if (!Assign(Top, value))
        return;
    // Top 10 puts the label at 16 + 10 + 2 = 28. It is computed before the event, which passes
    // both places.
    LabelTop = IconHeight + value + 2;
    FireIfSet(OnTopChange, Top, LabelTop);
}

void TReportBlock::SetLeft(qint32 value)
{
    if (!Assign(Left, value))
        return;
    LabelLeft = value - 5;
    FireIfSet(OnLeftChange, Left, LabelLeft);
}

void TReportBlock::SetParentControl(QObject *container)
{
    ParentControl = container;
    FireIfSet(OnParentControlChange, container);
    // IconImage is read after the container listener has returned, so an image set by that
    // listener is the one passed on.
    FireIfSet(OnLoadPicture, IconImage, QStringLiteral("TReportBlock"));
}

void TReportBlock::IconClick()
{
    FireIfSet(OnSelect, this);
}

QString TReportBlock::BalanceDetailsText() const
{
    // One list can speak for all three, because they grow and empty together.
    return BalanceColumns.isEmpty() ? QString() : QStringLiteral("[Balanced Details]");
}

void TReportBlock::AddBalance(const QString &opening, const QString &closing, const QString &column)
{
    OpeningExpressions << opening;
    ClosingExpressions << closing;
    BalanceColumns << column;
}

void TReportBlock::ClearBalances()
{
    OpeningExpressions.clear();
    ClosingExpressions.clear();
    BalanceColumns.clear();
}
