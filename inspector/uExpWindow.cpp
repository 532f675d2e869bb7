/*
 * Lets the user build an expression from offered fields, functions and operators, checks it and
 * hands it back to the inspector. On showing, CallContext decides which text the box starts with
 * and which fields are listed. Insertions share one path: insertionPoint picks the place, the
 * Insert method checks the neighbouring character, and inserted puts the new text in the box and
 * in the undo history. OkClick runs the checks, writes the text to the inspected property where
 * the context asks for it, and leaves it in ResultExpression. The inspector and the evaluator may
 * be null, and the code tests for that.
 */
#include "inspector/uExpWindow.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "expr/UParse.h"
#include "foundation/uGeneralFunctions.h"
#include "inspector/uFunctions.h"
#include "inspector/uProperties.h"
#include "platform/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>

namespace {

// One function of the catalogue. The first character of the entry is a category letter and the
// rest is the name: "SUpper" stands for Upper. The help strings are the separate lines of its
// description.
struct CatalogueEntry
{
    const char *entry;
    std::initializer_list<const char *> help;
};

// The order of the rows is the order of the catalogue's entries. The name behind the category
// letter is what ShowFunctionHelp compares, so a changed spelling here makes the help of that
// function unreachable.
const CatalogueEntry Rows[] = {
        {"SCMonthYear", {"This function will return the month name with year.", "Syntax : MonthYear(D:TDateTime):String", "Example : MonthYear(01/01/2002) Will Return January 2002"}},
        {"MPower", {"This function will return the Power of a given no.", "Syntax : Power(Const:Extended,Exponent:Integer):Extended", "Example : Power(2,3) Will Return 8"}},
        {"SFieldChanged", {"This function will return whether the field value changed or not.", "Syntax : FieldChanged(FieldName,RowID)", "Example : FieldChanged(\"CustomerName\",1) Will Return T/F"}},
        {"MGetRCell", {"No Help Available", " "}},
        {"SUpper", {"Converts  the given value into UPPER case", "Example :  Upper(\"abcxYZ\") => ABCXYZ"}},
        {"SLower", {"CONVERTS  THE GIVEN VALUE INTO lower CASE", "Example :  Lower(\"ABCxyZ\")  => abcxyz"}},
        {"DDTOC", {"Converts the Date into Character", "Example :  DTOC(date())   =>  15/01/2001(in Character)"}},
        {"DCTOD", {"Converts the formatted characters into DATE", "Example :  CTOD(\"15/01/2001\")  =>  15/01/2001 (in date)"}},
        {"MRND", {"Rounded off based on the given paise", "Example :  RND(15.65,100)  =>  16.00"}},
        {"MROUND", {"Rounded off for numbers based on the digits given", "Example :  ROUND(15.652,0)  => 16ROUND(15.652,1)   => 15.7ROUND(15.652,2)   => 15.65"}},
        {"SSTUFF", {"The second string to be inserted into the primary string from the given position", "Example :  STUFF(\"Sunrise Traders\",9,\"Star \")  =>  Sunrise Star Traders"}},
        {"LIIF", {"When the expression is True then the value given in True part should be executed else the False part should be executed", "Example :  IIF( (1+2) > (3+4), 5,6) => 6IIF( (10+20) > (3+4), 50,60) => 50"}},
        {"FAmtWord", {"Should convert the given numeric into words", "Example :  Amtword( 200) => Rupees Two hundred"}},
        {"MVal", {"Converts the given characters into its numeric equivalent", "Example :  Val(456)+val(2) =>  458Val(456+2) => 4562"}},
        {"SSTR", {"Converts the given value into its characters", "Example :  STR(45)   =>  45STR(4)+STR(5)  => 45"}},
        {"SSUBSTR", {"Gives a part of the string starting from given position and the no. of characters", "Example :  SUBSTR(\"Sunrise Traders\",10,4)  =>  rade"}},
        {"OConvert", {"Syntax :Convert(IValue:Extended;Base:Integer):Extended."}},
        {"ORevConvert", {"No help available."}},
        {"OEncode", {"No help available."}},
        {"ODecode", {"Syntax :Decode(strCode:String;Code:String):Extemded."}},
        {"OHashChar", {"No help available."}},
        {"DMandY", {"Gives the value of Month and Year of the given Date", "Example :  MandY(date()) => 082001"}},
        {"DDaysElapsed", {"Gives the no. of days over/completed", "Example :  DaysElapsed(10/08/2001,12/08/2001) => 2"}},
        {"DTimeElapsed", {"Gives the no. of hours over/completed", "Example :  TimeElapsed(11:30:10,12:40:20) =>   1.10"}},
        {"DAddToTime", {"Adds the given value to the time and gives the added time", "Example :  AddToTime(11:30:10,1:10) => 12.40"}},
        {"DAddToDate", {"Adds the given no of  days and gives the added date", "Example :  AddToDate(10/08/2001,2) => 12/08/2001"}},
        {"DAddToMonth", {"Gives the date after the given no. of months", "Example :  AddToMonth(10/08/2001,2) => 10/10/2001"}},
        {"LIsEmptyValue", {"Gives the predfined output in case of empty", "Example :  IsEmptyValue(Vchdte, \"d\") => True"}},
        {"DLastDayOfMonth", {"Gives the last day of the given month", "Syntax :LastDayOfMonth(Dt:TDateTime):TDateTime", "Example :LastDayOfMonth(10/01/2001)=>31/01/2001"}},
        {"DValidEncodeDate", {"Gives the valid encoded DATE", "Syntax :ValidEDocDate(Year,Month,Day:Word):TDateTime"}},
        {"MEval", {"Gives the evaluated value", "Syntax :EVal(Expression:String):String"}},
        {"LIsEmpty", {"Checks the value, gives the output based on empty and non-empty", "Syntax :IsEmpty(Value:String):String"}},
        {"MAbs", {"Gives the absolute(unsigned) value of the given numeric", "Syntax:Abs(n:Integer);Integer", "Abs(-10)=>10"}},
        {"DMakeDate", {"Brings the output in Date format based on the given valid inputs", "Syntax :MakeDate(nDay,nMonth,nYear:Integer):TDateTime"}},
        {"DDate", {"Gives System (machine) date", "Syntax :Date():TdateTime"}},
        {"DFormatDateTime", {"Gives the formatted date output from the given character of strings", "Syntax :FormatDateTime(cDateTime):TDateTime"}},
        {"DTime", {"Gives the current time from machine", "Syntax :Time():String"}},
        {"DDayofDate", {"Gives the day  of the given date", "Syntax :DayOfDate(dDate:TDateTime):Integer."}},
        {"DMonthofDate", {"Month of the given Date", "Syntax :MonthOfDate(dDate:TDateTime):Integer"}},
        {"DYearofDate", {"The year of the given date", "Syntax :YearOfDate(dDate:TDateTime):Integer"}},
        {"OGen_id", {"Generate the unique Id", "Syntax :Gen_ID():Integer"}},
        {"MTotal", {"Calculates the total of the given field", "Syntax :Total(pFieldName:String):Real"}},
        {"MSum", {"Finds the total of certain category in a given set of values", "Syntax :ClassificationFld,ClassicificationValue:String"}},
        {"MGetMax", {"Gets the maximum value from the given field", "Syntax :GetMax(pFieldName:String):Integer"}},
        {"MGetValue", {"Gets the value from the given row", "Syntax :GetValue(pFieldName:String;RowNo:Integer):String"}},
        {"OGetId", {"Gets the Id of the given row", "Syntax :GetID(pFieldName:String;RowNo:Integer):Integer"}},
        {"OGetRow", {"Gives the row no , based on the given value and its field name", "Syntax :GetRow(pFieldName,FieldValue:String):Integer"}},
        {"OGetRowCount", {"Gives the total no of rows in the given field", "Syntax :GetRowCount(pFieldName:String):Integer"}},
        {"FGetCostRate", {"Gets cost value of the selected item depends upon the valuation method set for", "Syntax :GetCostRate(ItemID:Integer;DocDate:TDateTime;IssueQty:Extended;VMethod:String):Extended"}},
        {"FGetAdjustedAmount", {"Gives the adjusted amount in a particular adjustment", "GetAdjustedAmount():Integer"}},
        {"MSumTill", {"SumTill(FieldName,FieldValue,SumColumn,TollRow"}},
        {"MGetCell", {"GetCell(FieldName1,FieldName2,FieldNameValue):String"}},
        {"MGetInteger", {"No Help Available"}},
        {"MFormatSQLResult", {"FormatSQLResult(FunctionSQLName:String,FormatString:String)", "eg :- FormatSQLResult({functionQuery},{Account Name :%|l50|mname%~Amount : %|r15|dbamount%})", "Mname carries 50 char length which is left aligned.", "Amount carries 15 char length which is right aligned."}},
        {"MIncludes", {"Inclues(FieldName,Set Of FieldValue)", "eg :- Includes({MID},{1~2~3~1232~8745})", "Set of values separated by tild ~.", "This function returns T if the Mid contains any of the given value."}},
        {"MExcludes", {"Exclues(FieldName,Set Of FieldValue)", "eg :- Excludes({MID},{1~2~3~1232~8745})", "Set of values separated by tild ~.", "This function returns T if the Mid does not contains any of the given value."}},
        {"MChildOf", {"ChildOf(TableName,FieldName,FieldLevel,FieldValue:String)", "eg :- ChiledOf({Master},{MID},{1~1~2~3~2},{1~2~96875~75658})", "Set of values separated by tild ~.", "This function returns T if the Mid present as child in any of the given group."}},
        {"MFindAndReplace", {"FindAndReplace(SourceString,FindWhat,ReplaceWith:String)", "eg :- FindAndReplace({ADC},{D},{B})", "Set of values separated by tild ~.", "This function returns the replace string (ABC) as a return value."}},
};

// Counted in characters of the box's plain text, and applied by eventFilter to typed keys only.
constexpr int TypingLimit = 250;

} // namespace

// Built once, at the first call, and shared from then on. Entries and Helps run in parallel, so
// the help for entry i is at index i; both must be filled in the same pass.
const TFunctionCatalogue &FunctionCatalogue()
{
    static const TFunctionCatalogue catalogue = [] {
        TFunctionCatalogue c;
        for (const CatalogueEntry &row : Rows) {
            c.Entries << QString::fromUtf8(row.entry);
            QStringList lines;
            for (const char *line : row.help)
                lines << QString::fromUtf8(line);
            // A carriage return separates the help lines within the one string; a function with a
            // single help line gets none.
            c.Helps << lines.join(u'\r');
        }
        return c;
    }();
    return catalogue;
}

// Places the window below the main window over the full width of the work area, with 30 pixels
// left free at the bottom. A 1920 by 1040 work area at the origin and a main window 300 high give
// y 300 and a height of 710. If the main window is too tall for that, the height becomes 0 instead
// of negative.
QRect ExpWindowPlace(const QRect &workArea, const QRect &mainWindow)
{
    const int top = workArea.top() + mainWindow.height();
    return QRect(workArea.left(), top, workArea.width(), qMax(0, workArea.height() - mainWindow.height() - 30));
}

TfrmExpWindow::TfrmExpWindow(TfrmProperties *inspector, QWidget *parent)
    : QDialog(parent), m_inspector(inspector)
{
    setObjectName(QStringLiteral("TfrmExpWindow"));
    setWindowTitle(QStringLiteral("Expression Window"));
    setModal(true);
    grpExpression = new QGroupBox(this);
    grpExpression->setObjectName(QStringLiteral("grpExpression"));
    // The two hidden columns carry data for each field: column 2 its type letter and column 3 its
    // sample value. Only whole rows can be selected, so any cell of a row stands for its field.
    sgdFields = new QTableWidget(1, 4, grpExpression);
    sgdFields->setObjectName(QStringLiteral("sgdFields"));
    sgdFields->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Description"), QString(), QString()});
    sgdFields->setColumnHidden(2, true);
    sgdFields->setColumnHidden(3, true);
    sgdFields->verticalHeader()->hide();
    sgdFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdFields->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFunctions = new QListWidget(grpExpression);
    lstFunctions->setObjectName(QStringLiteral("lstFunctions"));
    // The texts of these items are passed on unchanged, both to ShowFunctionHelp and to
    // InsertFunction.
    lstFunctions->addItems(TfrmFunctions::FunctionsOfCategory(FunctionCatalogue().Entries, u'A'));
    lstOperators = new QListWidget(grpExpression);
    lstOperators->setObjectName(QStringLiteral("lstOperators"));
    for (QChar c : OperatorChars)
        lstOperators->addItem(QString(c));
    lblFunctionName = new QLabel(grpExpression);
    lblFunctionName->setObjectName(QStringLiteral("lblFunctionName"));
    lblDescription = new QLabel(grpExpression);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    memExpression = new QPlainTextEdit(grpExpression);
    memExpression->setObjectName(QStringLiteral("memExpression"));
    // The filter notes when the box gets the focus and enforces the typing limit.
    memExpression->installEventFilter(this);
    memExpression->setContextMenuPolicy(Qt::CustomContextMenu);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Enter in the lists or the table could press a button of the dialog instead
        // of only activating the item.
        b->setAutoDefault(false);
        return b;
    };
    btnIIF = button("btnIIF", "IIF");
    btnTotal = button("btnTotal", "Total");
    btnAmtWord = button("btnAmtWord", "AmtWord");
    btnEVal = button("btnEVal", "EVal");
    btnGetCostRate = button("btnGetCostRate", "GetCostRate");
    btnInsertFunction = button("btnInsertFunction", "Insert &Function");
    btnOperator = button("btnOperator", "O&perator");
    btnUndo = button("btnUndo", "&Undo");
    btnRedo = button("btnRedo", "&Redo");
    btnClear = button("btnClear", "C&lear");
    chkDontValidate = new QCheckBox(QStringLiteral("Don't Validate."), this);
    chkDontValidate->setObjectName(QStringLiteral("chkDontValidate"));
    btnOk = button("btnOk", "&Ok");
    btnCancel = button("btnCancel", "&Cancel");

    mnuOperators = new QMenu(this);
    mnuOperators->setObjectName(QStringLiteral("mnuOperators"));
    // Each pair is a menu caption and the operator to insert. The ampersand is doubled in its
    // caption because a single one would mark the next character as a shortcut key.
    const std::pair<const char *, const char *> items[] = {{"+", "+"}, {"--", "-"}, {"*", "*"}, {"&&", "&"},
                                                           {"#", "#"}, {"|", "|"}, {">", ">"}, {"<", "<"}};
    for (const auto &[caption, op] : items) {
        // Copied into the handler by value, as the action is triggered long after this loop has
        // ended.
        const QString text = QString::fromLatin1(op);
        connect(mnuOperators->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                Guarded([this, text] { InsertOperator(text); }));
    }

    connect(btnIIF, &QPushButton::clicked, this, Guarded([this] { InsertFunction(QStringLiteral("IIF")); }));
    connect(btnTotal, &QPushButton::clicked, this, Guarded([this] { InsertFunction(QStringLiteral("Total")); }));
    connect(btnAmtWord, &QPushButton::clicked, this, Guarded([this] { InsertFunction(QStringLiteral("AmtWord")); }));
    connect(btnEVal, &QPushButton::clicked, this, Guarded([this] { InsertFunction(QStringLiteral("EVal")); }));
    connect(btnGetCostRate, &QPushButton::clicked, this,
            Guarded([this] { InsertFunction(QStringLiteral("GetCostRate")); }));
    connect(btnInsertFunction, &QPushButton::clicked, this, Guarded([this] { OpenFunctionPicker(); }));
    connect(btnOperator, &QPushButton::clicked, this, Guarded([this] { ShowOperatorMenu(); }));
    connect(btnUndo, &QPushButton::clicked, this, Guarded([this] { Undo(); }));
    connect(btnRedo, &QPushButton::clicked, this, Guarded([this] { Redo(); }));
    connect(btnClear, &QPushButton::clicked, this, Guarded([this] { Clear(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click only shows the help; activating the item, by double click or Enter depending on the
    // platform, inserts it.
    connect(lstFunctions, &QListWidget::itemClicked, this,
            Guarded([this](QListWidgetItem *item) { ShowFunctionHelp(item->text()); }));
    connect(lstFunctions, &QListWidget::itemActivated, this,
            Guarded([this](QListWidgetItem *item) { InsertFunction(item->text()); }));
    connect(lstOperators, &QListWidget::itemActivated, this,
            Guarded([this](QListWidgetItem *item) { InsertOperator(item->text()); }));
    connect(sgdFields, &QTableWidget::cellActivated, this, Guarded([this](int row, int) { fieldActivated(row); }));
    // The menu opens without blocking. The signal gives the position relative to the box, while
    // popup needs it on the screen.
    connect(memExpression, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { mnuOperators->popup(memExpression->mapToGlobal(at)); });
    resize(800, 500);
}

TfrmExpWindow::~TfrmExpWindow() = default;

// ---- Showing and the offered fields

void TfrmExpWindow::showEvent(QShowEvent *event)
{
    // The order of the steps matters. The date sample and the evaluator are needed for registering
    // the variables, and the samples are also needed when the fields are listed. The result is
    // taken from the box after the opening text is in, so a cancelled dialog leaves that text in
    // ResultExpression.
    QDialog::showEvent(event);
    RunGuarded([this] {
        m_dateSample = ShortDateText(QDate::currentDate());
        m_evaluator = m_inspector ? m_inspector->Evaluator() : nullptr;
        RegisterOfferedVariables();
        btnUndo->setEnabled(false);
        btnRedo->setEnabled(false);
        arrange();
        setOpeningTextAndFields();
        ResultExpression = memExpression->toPlainText();
    });
}

void TfrmExpWindow::RegisterOfferedVariables()
{
    if (!m_evaluator)
        return;
    // The first character is the type and the rest the variable's name: "NActiveRow" registers
    // ActiveRow as type N with the number sample, and "DFinYrst" registers FinYrst as type D with
    // the date sample.
    for (const char *v : {"NActiveRow", "NDbRow", "DFinYred", "DFinYrst"}) {
        const QString entry = QString::fromLatin1(v);
        const QChar type = entry.at(0);
        m_evaluator->RegisterVariable(entry.mid(1), type, type == u'N' ? m_numberSample : m_dateSample);
    }
}

void TfrmExpWindow::setOpeningTextAndFields()
{
    // The rows of an earlier showing are dropped first, so that fields are not listed twice.
    sgdFields->setRowCount(0);
    if (!m_inspector)
        return endFields();
    const QList<InspectedObject> selection = m_inspector->Selected();
    const InspectedObject first = selection.isEmpty() ? InspectedObject{} : selection.first();
    // The first selected object decides. Its kind is tested before each cast, and both pointers
    // stay null when nothing is selected or it is of another kind, in which case the box gets no
    // text from them.
    auto *column = first.View && first.View->Kind() == ReportKind::Column ? static_cast<TReportCol *>(first.View) : nullptr;
    auto *parameter = first.View && first.View->Kind() == ReportKind::Parameter ? static_cast<TPrmField *>(first.View)
                                                                                 : nullptr;
    const QString context = CallContext.toUpper();
    // Fills the box only while it is empty, so a text put there before the dialog is shown is
    // kept.
    auto open = [this](const QString &text) {
        if (memExpression->toPlainText().isEmpty())
            memExpression->setPlainText(text);
    };
    const bool subForm = !context.isEmpty() && context == TermSubForm.toUpper();
    if (context.isEmpty() || subForm) {
        // A sub-form call names its property in ContextProperty; a call without a context takes
        // the key of the inspector's current row. The key is in upper case because it is compared
        // with upper-case names below.
        const QString key = subForm ? ContextProperty.toUpper()
                                    : m_inspector->CellText(m_inspector->KeyColumn(), m_inspector->CurrentRow()).toUpper();
        open(m_inspector->GetObjectProperty(key));
        // The two checks made on whole forms get the normal-form fields, a filter gets the SQL
        // columns, and other properties get the fields that come before the edited one.
        if (key == QLatin1String("VALIDATEEXPRESSION") || key == QLatin1String("CONTROLEXPRESSION"))
            ListNormalFrameFields();
        else if (key == QLatin1String("FILTEREXPRESSION"))
            ListSQLColumnFields();
        else
            ListPrecedingFields(key);
    } else if (context == QLatin1String("REPORT")) {
        open(m_inspector->GetPropertyValue(QStringLiteral("FILTEREXPRESSION")));
        ListReportFields();
    } else if (context == QLatin1String("REPORTCOL") || context == QLatin1String("REPORTCOLDISPLAY")
               || context == QLatin1String("OPENINGBALANCEEXPRESSION")
               || context == QLatin1String("CLOSINGBALANCEEXPRESSION")) {
        // The two balance contexts get the same list of columns, but no opening text from here.
        if (column && context == QLatin1String("REPORTCOL"))
            open(column->Expression);
        else if (column && context == QLatin1String("REPORTCOLDISPLAY"))
            open(column->DisplayExpression);
        ListColumnFields();
    } else if (context == QLatin1String("PARAMFIELD") || context == QLatin1String("PARAMFIELDVALIDATE")) {
        const bool validation = context == QLatin1String("PARAMFIELDVALIDATE");
        if (parameter)
            open(validation ? parameter->ValidateExpression : parameter->Expression);
        ListParameterFields(validation);
    } else if (context == QLatin1String("APPROVALDEF")) {
        // An approval definition may refer to all fields of the document; its text is not loaded
        // from the inspector.
        ListAllFields();
    } else {
        // An unknown context offers nothing but the empty row.
        endFields();
    }
}

// Appends a field with its type reduced to one upper-case letter, which selects the sample: a type
// starting with n gives N and the number sample, d gives the date sample, and anything else, an
// empty type included, the text sample. With sample false the value stays empty.
void TfrmExpWindow::addField(const QString &name, const QString &description, const QString &type, bool sample)
{
    const QString letter = type.left(1).toUpper();
    const int row = sgdFields->rowCount();
    sgdFields->insertRow(row);
    const QString value = !sample                  ? QString()
                          : letter == QLatin1String("N") ? m_numberSample
                          : letter == QLatin1String("D") ? m_dateSample
                                                        : m_textSample;
    const QString cells[] = {name, description, letter, value};
    for (int c = 0; c < 4; ++c)
        sgdFields->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// Closes a list with an empty row. Readers of the table must expect it: OfferedFields skips it and
// InsertField ignores its empty name.
void TfrmExpWindow::endFields()
{
    const int row = sgdFields->rowCount();
    sgdFields->insertRow(row);
    for (int c = 0; c < 4; ++c)
        sgdFields->setItem(row, c, new QTableWidgetItem(QString()));
}

QStringList TfrmExpWindow::OfferedFields() const
{
    QStringList names;
    // The item pointer is tested first, since a cell that was never set has no item.
    for (int row = 0; row < sgdFields->rowCount(); ++row)
        if (const QTableWidgetItem *item = sgdFields->item(row, 0); item && !item->text().isEmpty())
            names << item->text();
    return names;
}

namespace {

QList<TDesignerField *> FieldsOf(const QList<InspectedObject> &objects)
{
    QList<TDesignerField *> fields;
    for (const InspectedObject &o : objects)
        if (o.Doc && o.Doc->Kind() == DesignKind::Field)
            fields << static_cast<TDesignerField *>(o.Doc);
    return fields;
}

// Collects the views of one kind in the order of the input. T must be the class that belongs to
// the kind, because the cast is not checked: TReportCol with Column, TPrmField with Parameter,
// TSQL with SQL.
template <typename T>
QList<T *> ViewsOf(const QList<InspectedObject> &objects, ReportKind kind)
{
    QList<T *> list;
    for (const InspectedObject &o : objects)
        if (o.View && o.View->Kind() == kind)
            list << static_cast<T *>(o.View);
    return list;
}

} // namespace

void TfrmExpWindow::ListNormalFrameFields()
{
    for (TDesignerField *f : FieldsOf(m_inspector->All())) {
        const DesignObject *parent = f->Parent;
        // Only the direct parent counts, and it must be a frame whose kind word equals the term
        // for a normal form, without regard to case. Fields in other frames or without a parent
        // are left out.
        if (parent && parent->Kind() == DesignKind::Frame
            && FrameKindWord(static_cast<const TDesignerFrame *>(parent)->FRAMETYPE).toUpper() == TermNormalForm.toUpper())
            addField(f->Name, f->LabelCaption(), f->DataType);
    }
    endFields();
}

void TfrmExpWindow::ListSQLColumnFields()
{
    // The two lists run in parallel; types.value gives an empty type where the second one is
    // shorter.
    QStringList names, types;
    m_inspector->CollectSQLColumns(true, names, types);
    const QList<InspectedObject> selection = m_inspector->Selected();
    const bool parameter = !selection.isEmpty() && selection.first().View
                           && selection.first().View->Kind() == ReportKind::Parameter;
    for (qsizetype i = 0; i < names.size(); ++i) {
        addField(names[i], QString(), types.value(i));
        // The values below matter only when an IView parameter is being edited; for other objects
        // the sample that addField chose stays.
        if (!parameter)
            continue;
        // The column takes the value of the IView parameter of its name.
        const InspectedObject named = m_inspector->FindObjectByName(names[i]);
        const QString value = named.View && named.View->Kind() == ReportKind::Parameter
                                  ? static_cast<TPrmField *>(named.View)->ParamValue
                                  : QString();
        // A column without a known type is registered as type c. If no parameter has the column's
        // name, the value is registered as empty.
        if (m_evaluator)
            m_evaluator->RegisterVariable(names[i], types.value(i).isEmpty() ? QChar(u'c') : types.value(i).at(0), value);
        // The row just added is the last one; its sample is replaced so that the table shows the
        // same value the evaluator was given.
        sgdFields->item(sgdFields->rowCount() - 1, 3)->setText(value);
    }
}

// Offers the document's fields up to the edited object, found by its name without regard to case.
// With A, B and C in this order and B edited, EXPRESSION offers A only, as the loop stops before
// B, while other keys offer A and B. If no object has that name, all fields are listed.
void TfrmExpWindow::ListPrecedingFields(const QString &key)
{
    const QString edited = m_inspector->GetPropertyValue(QStringLiteral("NAME")).toUpper();
    for (const InspectedObject &o : m_inspector->All()) {
        const bool last = o.Doc && o.Doc->Name.toUpper() == edited;
        if (last && key == QLatin1String("EXPRESSION"))
            break;
        if (o.Doc && o.Doc->Kind() == DesignKind::Field) {
            auto *f = static_cast<TDesignerField *>(o.Doc);
            addField(f->Name, f->LabelCaption(), f->DataType);
        }
        if (last)
            break;
    }
    endFields();
}

// Columns and parameters appear mixed, in the inspector's own order, and without a description.
void TfrmExpWindow::ListReportFields()
{
    for (const InspectedObject &o : m_inspector->All()) {
        if (o.View && o.View->Kind() == ReportKind::Column) {
            auto *c = static_cast<TReportCol *>(o.View);
            addField(c->ColumnName, QString(), c->DataType);
        } else if (o.View && o.View->Kind() == ReportKind::Parameter) {
            auto *p = static_cast<TPrmField *>(o.View);
            addField(p->Name, QString(), p->DataType);
        }
    }
    endFields();
}

void TfrmExpWindow::ListColumnFields()
{
    const QList<InspectedObject> selection = m_inspector->Selected();
    const auto *edited = !selection.isEmpty() && selection.first().View
                                 && selection.first().View->Kind() == ReportKind::Column
                             ? static_cast<TReportCol *>(selection.first().View)
                             : nullptr;
    const QList<InspectedObject> all = m_inspector->All();
    // The edited column is left out of its own list, so it is not offered as part of its own
    // expression. With no column selected, all are offered.
    for (TReportCol *c : ViewsOf<TReportCol>(all, ReportKind::Column))
        if (!edited || c->ColumnName.compare(edited->ColumnName, Qt::CaseInsensitive) != 0)
            addField(c->ColumnName, QString(), c->DataType);
    // Queries marked as function SQL can be named inside an expression too. They have no type, and
    // false keeps their sample value empty.
    for (TSQL *s : ViewsOf<TSQL>(all, ReportKind::SQL))
        if (s->FunctionSQL.toUpper() == QLatin1String("TRUE"))
            addField(s->QueryName, QString(), QString(), false);
    endFields();
}

void TfrmExpWindow::ListParameterFields(bool validation)
{
    const QList<InspectedObject> selection = m_inspector->Selected();
    const auto *edited = !selection.isEmpty() && selection.first().View
                                 && selection.first().View->Kind() == ReportKind::Parameter
                             ? static_cast<TPrmField *>(selection.first().View)
                             : nullptr;
    // With no parameter selected the order is 0, so only parameters with a lower order are listed,
    // or also those at 0 for a validation.
    const qint32 order = edited ? edited->PrmOrder : 0;
    // An expression may use earlier parameters only, whereas a validation also sees the edited
    // one. With orders 1, 2 and 3 and the second edited, the expression gets 1 and the validation
    // gets 1 and 2.
    for (TPrmField *p : ViewsOf<TPrmField>(m_inspector->All(), ReportKind::Parameter))
        if (p->PrmOrder < order || (validation && p->PrmOrder == order))
            addField(p->Name, QString(), p->DataType);
    endFields();
}

void TfrmExpWindow::ListAllFields()
{
    for (TDesignerField *f : FieldsOf(m_inspector->All()))
        addField(f->Name, f->LabelCaption(), f->DataType);
    endFields();
}

// ---- Insertions

int TfrmExpWindow::insertionPoint(bool forOperator) const
{
    // Once the box has had the focus since the last insertion, its cursor decides. Otherwise
    // insertions continue where the last one ended, so that items picked one after another from
    // the lists join up although the cursor was moved to the end.
    if (m_caret)
        return memExpression->textCursor().position();
    const int size = int(memExpression->toPlainText().size());
    const int at = m_lastEnd + (forOperator && m_lastKind == QLatin1String("Function") ? 1 : 0);
    // The remembered end can lie beyond the text after Undo or Clear, which do not reset it: an
    // end of 6 in an emptied box becomes 0.
    return qBound(0, at, size);
}

namespace {

// The character before a count of characters: the one at that count from 1, the first one for 0.
QChar Before(const QString &text, int count)
{
    if (text.isEmpty())
        return {};
    // For "Qty", a count of 3 gives y, 0 gives Q and 4 gives the null character.
    return count <= 0 ? text.at(0) : count <= text.size() ? text.at(count - 1) : QChar();
}

// The null character that Before returns for an empty text or a place past the end counts as no
// operator.
bool IsOperator(QChar c) { return !c.isNull() && TfrmExpWindow::OperatorChars.contains(c); }

} // namespace

// The common last step of the three insertions. The history stores the whole text after each
// insertion, so typed changes enter it only as part of the next one. Resetting m_caret makes the
// following insertion start from m_lastEnd unless the box gets the focus again.
void TfrmExpWindow::inserted(const QString &text, const QString &kind, int end)
{
    memExpression->setPlainText(text);
    m_lastKind = kind;
    m_lastEnd = end;
    m_caret = false;
    m_history << text;
    btnUndo->setEnabled(true);
    memExpression->moveCursor(QTextCursor::End);
}

// Inserts a field name where an operand may stand: in an empty text, behind an opening bracket, a
// comma or an operator, or right before a closing bracket. In "Upper( )" at place 6 the bracket
// before it allows Name, which gives "Upper(Name )" and a new end of 10. In "Qty" at place 3 there
// is no such neighbour, so a message appears and the text stays as it is.
void TfrmExpWindow::InsertField(const QString &name)
{
    if (name.isEmpty())
        return;
    const QString text = memExpression->toPlainText();
    const int at = insertionPoint(false);
    const QString trimmed = text.trimmed();
    const QChar before = Before(trimmed, at);
    const QChar after = at < trimmed.size() ? trimmed.at(at) : QChar();
    if (!(trimmed.isEmpty() || before == u'(' || after == u')' || IsOperator(before) || before == u',')) {
        ShowMessage(QStringLiteral("Invalid place for field.Please place the cursor at right place."));
        return;
    }
    inserted(text.left(at) + name + text.mid(at), QStringLiteral("Field"), at + int(name.size()));
}

// An operator needs something to its left, so it is refused at the very start and behind another
// operator or a comma; a leading sign can be typed but not inserted this way.
void TfrmExpWindow::InsertOperator(const QString &op)
{
    const QString text = memExpression->toPlainText();
    const int at = insertionPoint(true);
    const QChar before = Before(text, at);
    if (at == 0 || IsOperator(before) || before == u',') {
        ShowMessage(QStringLiteral("Invalid place for operator entry.Please place the cursor at right place"));
        return;
    }
    // The end moves by one, which relies on operators being a single character: "Qty" with + at
    // place 3 becomes "Qty+" with the end at 4.
    inserted(text.left(at) + op + text.mid(at), QStringLiteral("Operator"), at + 1);
}

// A function may start the text or follow an opening bracket, a comma or an operator. The end is
// set right behind its opening bracket, so the next field picked from the list becomes its
// argument.
void TfrmExpWindow::InsertFunction(const QString &name)
{
    const QString text = memExpression->toPlainText();
    const int at = insertionPoint(false);
    const QChar before = Before(text, at);
    if (!text.isEmpty() && !(at == 0 || before == u'(' || IsOperator(before) || before == u',')) {
        ShowMessage(QStringLiteral("Invalid function entry.Please place the cursor at perfect place"));
        return;
    }
    // The rest of the text behind the place becomes the argument, unless the function follows an operator.
    const QString result = IsOperator(before) ? text.left(at) + name + QStringLiteral("( )") + text.mid(at)
                                              : text.left(at) + name + u'(' + text.mid(at) + QStringLiteral(" )");
    inserted(result, QStringLiteral("Function"), at + int(name.size()) + 1);
}

void TfrmExpWindow::fieldActivated(int row)
{
    const QTableWidgetItem *item = sgdFields->item(row, 0);
    // The closing row and a cell without an item both give an empty name, which InsertField
    // ignores.
    InsertField(item ? item->text() : QString());
}

// ---- Undo, Redo, Clear

void TfrmExpWindow::Undo()
{
    // The last history entry is the text of the latest insertion, so it moves to the redo list and
    // the entry before it is shown. With the history A, AB the box goes back to A and AB waits in
    // the redo list; undoing the only entry empties the box.
    if (m_history.isEmpty())
        return;
    btnRedo->setEnabled(true);
    m_redo << m_history.takeLast();
    if (m_history.isEmpty()) {
        memExpression->clear();
        btnUndo->setEnabled(false);
    } else {
        memExpression->setPlainText(m_history.last());
    }
}

void TfrmExpWindow::Redo()
{
    if (m_redo.isEmpty())
        return;
    btnUndo->setEnabled(true);
    // The mirror of Undo: the text goes back to the end of the history, so Undo can take it off
    // again. The entries come back in reverse order of their undoing.
    m_history << m_redo.takeLast();
    memExpression->setPlainText(m_history.last());
    btnRedo->setEnabled(!m_redo.isEmpty());
}

void TfrmExpWindow::Clear()
{
    memExpression->clear();
    // Both lists are dropped with the text, so the Undo button cannot bring a cleared expression
    // back.
    m_history.clear();
    m_redo.clear();
    btnUndo->setEnabled(false);
    btnRedo->setEnabled(false);
}

// ---- Checking and handing back

QString TfrmExpWindow::FlattenExpression(const QString &text)
{
    // Outer blanks and line breaks go first, then each inner break character becomes a space,
    // which keeps the words on two lines apart. A carriage return followed by a line feed gives
    // two spaces.
    QString flat = text.trimmed();
    flat.replace(u'\r', u' ');
    flat.replace(u'\n', u' ');
    return flat;
}

bool TfrmExpWindow::ValidateExpression(const QString &text)
{
    // Without an evaluator the answer is false, so OkClick then accepts only an empty text or one
    // with the validation switched off.
    return m_evaluator && m_evaluator->Evaluate(text);
}

// Checks the flattened text but stores the text as typed, with its line breaks. The checks come
// first and return with the dialog still open, so a refused expression reaches neither the
// inspector nor ResultExpression.
void TfrmExpWindow::OkClick()
{
    const QString text = memExpression->toPlainText();
    const QString flat = FlattenExpression(text);
    const QString context = CallContext.toUpper();
    if (context == QLatin1String("REPORTCOL") && m_inspector) {
        const QString upper = flat.toUpper();
        const qsizetype word = upper.indexOf(QLatin1String("FORMATSQLRESULT"));
        if (word >= 0) {
            // The query name is what stands between the first pair of braces behind the word: in
            // FormatSQLResult({Q1},{x}) it is Q1. If a brace is not found, the name stays empty
            // and the text is refused. Only the first use of the function in the text is looked
            // at.
            const qsizetype open = flat.indexOf(u'{', word);
            const qsizetype close = open < 0 ? -1 : flat.indexOf(u'}', open + 1);
            const QString name = close < 0 ? QString() : flat.mid(open + 1, close - open - 1);
            bool known = false;
            // The name must belong to one of the inspector's queries, without regard to case; this
            // check is made even when the validation is switched off.
            for (TSQL *s : ViewsOf<TSQL>(m_inspector->All(), ReportKind::SQL))
                known = known || (!name.isEmpty() && s->QueryName.compare(name, Qt::CaseInsensitive) == 0);
            if (!known) {
                ShowMessage(QStringLiteral("Invalid use of FormatSQLResult function."));
                return;
            }
        }
    }
    // An empty text is accepted without evaluation, so that an expression can be removed.
    if (!flat.isEmpty() && !chkDontValidate->isChecked() && !ValidateExpression(flat)) {
        ShowMessage(QStringLiteral("Invalid Expression"));
        return;
    }
    // For an approval definition nothing is written to the inspector; the caller has to take the
    // text from ResultExpression.
    if (context != QLatin1String("APPROVALDEF") && m_inspector) {
        if (!context.isEmpty() && context == TermSubForm.toUpper()) {
            m_inspector->ApplyPropertyValue(ContextProperty, text);
            // The callback is optional, and an empty one must not be called.
            if (m_inspector->SubFormExpressionAccepted)
                m_inspector->SubFormExpressionAccepted(ContextProperty, text);
        } else {
            // The key is read again from the current row, so that row must still be the one the
            // dialog was opened for; the window is modal, which keeps the user from choosing
            // another.
            const QString key = m_inspector->CellText(m_inspector->KeyColumn(), m_inspector->CurrentRow());
            m_inspector->ApplyPropertyValue(key, text);
            m_inspector->SetPropertyValue(key, text);
        }
    }
    ResultExpression = text;
    accept();
}

// ---- Help, menus, the picker

void TfrmExpWindow::ShowFunctionHelp(const QString &name)
{
    const TFunctionCatalogue &catalogue = FunctionCatalogue();
    // Cleared before the search, so that a function without a catalogue entry does not keep the
    // help of the one shown before.
    lblFunctionName->clear();
    lblDescription->clear();
    // The category letter is cut off and the case ignored, so upper finds the entry "SUpper". The
    // first match ends the search.
    for (qsizetype i = 0; i < catalogue.Entries.size(); ++i)
        if (catalogue.Entries[i].mid(1).toUpper() == name.toUpper()) {
            lblFunctionName->setText(name.toUpper());
            // Works on a copy, because replace changes the string in place and the catalogue is
            // shared.
            lblDescription->setText(QString(catalogue.Helps[i]).replace(u'"', u'\''));
            return;
        }
}

void TfrmExpWindow::ShowOperatorMenu()
{
    // The position is computed on the screen from the dialog's own position: with the dialog at x
    // 100 and a 60 wide button at x 300, the menu opens at x 430, under the button's middle.
    const QPoint at(x() + btnOperator->x() + btnOperator->width() / 2, btnOperator->y() + y() + 45);
    // Blocks until the menu closes; the chosen action inserts its operator through its own
    // handler, so the return value is not needed.
    mnuOperators->exec(at);
}

void TfrmExpWindow::OpenFunctionPicker()
{
    // Lives only for the call: exec returns before the picker is destroyed at the end of the
    // method.
    TfrmFunctions picker(this);
    picker.exec();
}

bool TfrmExpWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memExpression) {
        if (event->type() == QEvent::FocusIn) {
            // From now on the user's cursor decides where the next insertion goes, until inserted
            // resets the flag.
            m_caret = true;
        } else if (event->type() == QEvent::KeyPress) {
            // The typing limit; texts the program puts in are not cut to it.
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString typed = key->text();
            // At 249 characters one more can be typed, at 250 the key is swallowed. Keys without a
            // printable character, such as Backspace and the arrows, still pass, and so does
            // typing over a selection, since that does not lengthen the text.
            if (!typed.isEmpty() && typed.at(0).isPrint() && !memExpression->textCursor().hasSelection()
                && memExpression->toPlainText().size() >= TypingLimit)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Arrangement

void TfrmExpWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

// Lays out the group box with its contents and the button row from the window's size. At 800 by
// 500 the group is 784 by 451, the lists are 278 high, and the box below them gets the remaining
// 70. The lower limits keep sizes from turning negative or vanishing in a very small window.
void TfrmExpWindow::arrange()
{
    const int margin = 8;
    const int buttonHeight = 25;
    grpExpression->setGeometry(margin, margin, qMax(0, width() - 2 * margin),
                               qMax(0, height() - 3 * margin - buttonHeight));
    const int w = grpExpression->width() - 30;
    const int h = grpExpression->height();
    const int listHeight = qMax(40, h * 6 / 8 - 60);
    // The operators take what the two divisions leave, so rounding loses no pixel: of 754, fields
    // get 430, functions 215 and operators 109. The gaps of 5 before each list come out of that
    // last share, so the right edges of the lists and the box meet at 769.
    const int fieldsWidth = w * 4 / 7, functionsWidth = w * 2 / 7, operatorsWidth = w - fieldsWidth - functionsWidth;
    sgdFields->setGeometry(15, 31, fieldsWidth, listHeight);
    lstFunctions->setGeometry(15 + fieldsWidth + 5, 31, functionsWidth, listHeight);
    lstOperators->setGeometry(15 + fieldsWidth + functionsWidth + 10, 31, qMax(10, operatorsWidth - 10), listHeight);
    sgdFields->setColumnWidth(0, fieldsWidth / 2);
    sgdFields->setColumnWidth(1, fieldsWidth / 2 - 20);
    const int labelsTop = 31 + listHeight + 4;
    lblFunctionName->setGeometry(15, labelsTop, w, 18);
    lblDescription->setGeometry(15, labelsTop + 18, w, 36);
    const int boxTop = labelsTop + 58;
    memExpression->setGeometry(15, boxTop, w, qMax(30, h - boxTop - 10));
    int x = margin;
    const int y = height() - margin - buttonHeight;
    // The row is set from left to right, each item as wide as its caption needs but at least 60,
    // with gaps of 4. The order in this list is the order on screen.
    for (QWidget *b : std::initializer_list<QWidget *>{btnIIF, btnTotal, btnAmtWord, btnEVal, btnGetCostRate,
                                                         btnInsertFunction, btnOperator, btnUndo, btnRedo, btnClear,
                                                         chkDontValidate}) {
        const int bw = qMax(60, b->sizeHint().width());
        b->setGeometry(x, y, bw, buttonHeight);
        x += bw + 4;
    }
    btnCancel->setGeometry(width() - margin - 75, y, 75, buttonHeight);
    // Ok is placed from Cancel's new position, so Cancel has to be set first. In a window 800 wide
    // Cancel is at 717 and Ok at 637, which leaves 5 pixels between them.
    btnOk->setGeometry(btnCancel->x() - 80, y, 75, buttonHeight);
}
