/*
 * Maps the fields of a DOS screen table onto the fields of the document held by the text
 * interface. LoadConversionMap fills Records in step with the rows of sgFields and pairs them with
 * document fields that already carry a DOS name. Selecting a row makes its record m_current; a
 * pick in the frame or field lists then changes that record and the "Mapped To" texts, while
 * m_updating keeps the code's own list changes from counting as picks. The document's fields are
 * written in bbtnOkClick, which creates the new ones, translates formulas and stores the DOS
 * names. Loading has to come before showing, because the first showing selects the first row.
 */
#include "admin/ui/uDosToKorvexMap.h"

#include "admin/DosSources.h"
#include "admin/DsnSettings.h"
#include "designer/DesignObjects.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/TSelection.h"
#include "inspector/uKorvexTI.h"
#include "inspector/uParseAndReplace.h"
#include "platform/Dialogs.h"
#include "platform/DosConnection.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SqlDialect.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// LoadConversionMap opens the connection and the destructor closes it under this one name.
const QString ConnectionName = QString::fromLatin1(DosMapConnection);

// Narrower than Flag: "T" and " t " count, "true" and "1" do not.
bool IsT(const QString &flag)
{
    return flag.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

QTreeWidget *List(QWidget *parent, const char *name, const QStringList &headers, const QList<int> &widths)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

QRadioButton *Option(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // The three buttons share a parent, where Qt's own exclusiveness would keep one of them
    // checked. With it off, the dialog's setChecked does the excluding and can also clear all
    // three.
    b->setAutoExclusive(false);
    return b;
}

// A column of the screen definition's row by name (case ignored); empty when the table has no such column.
QVariant Column(const QSqlQuery &q, const char *name)
{
    const int i = q.record().indexOf(QString::fromLatin1(name));
    return i < 0 ? QVariant() : q.value(i);
}

QString Text(const QSqlQuery &q, const char *name)
{
    return Column(q, name).toString();
}

// Takes a logical value in the forms "true", "T" (any case) and "1". Everything else is false,
// including the empty value Column returns for a column the table lacks.
bool Flag(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")
           || text.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

// Turns the type letter into the word a designer field stores; any other letter gives an empty
// word. The grid shows the stored letter, not this word.
QString DataTypeWord(const QString &stored)
{
    const QString t = stored.trimmed().toUpper();
    if (t == QLatin1String("C"))
        return QStringLiteral("Character");
    if (t == QLatin1String("D"))
        return QStringLiteral("Date/Time");
    if (t == QLatin1String("N"))
        return QStringLiteral("Numeric");
    return {};
}

QColor RowColour(const DosFieldInfo &r)
{
    // Tested first, so a system mapping keeps its own colour although its MapState is
    // ExistingField as well.
    if (IsT(r.SystemMap))
        return QColor(237, 143, 146);
    switch (r.MapState) {
    case DosFieldInfo::NewField:
        return QColor(238, 237, 215);
    case DosFieldInfo::ExistingField:
        return QColor(192, 220, 192);
    default:
        return Qt::white;
    }
}

} // namespace

TfrmDosToKorvexMap::TfrmDosToKorvexMap(const DosMasterInfo &master, const QString &programFolder,
                                       TfrmKorvexTI &textInterface, QWidget *parent)
    : QDialog(parent), m_master(master), m_programFolder(programFolder), m_ti(textInterface)
{
    setObjectName(QStringLiteral("frmDosToKorvexMap"));
    setWindowTitle(QStringLiteral("Conversion Map"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);

    lblDosFields = new QLabel(QStringLiteral(" DOS Fields"), this);
    lblDosFields->setObjectName(QStringLiteral("lblDosFields"));
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    sgFields = new QTableWidget(0, 8, Splitter1);
    sgFields->setObjectName(QStringLiteral("sgFields"));
    sgFields->setHorizontalHeaderLabels({QStringLiteral("S.No."), QStringLiteral("Name"), QStringLiteral("Description/Caption"),
                                         QStringLiteral("Data Type"), QStringLiteral("Width"), QStringLiteral("Decimal"),
                                         QStringLiteral("Mode of Entry"), QStringLiteral("Formula/Expression")});
    const int widths[8] = {64, 150, 262, 57, 53, 64, 132, 117};
    for (int i = 0; i < 8; ++i)
        sgFields->setColumnWidth(i, widths[i]);
    sgFields->verticalHeader()->hide();
    sgFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFields->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFields->setEditTriggers(QAbstractItemView::NoEditTriggers);

    pnlOptions = new QWidget(Splitter1);
    pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    const QStringList frameHeaders{QStringLiteral("Frame Name"), QStringLiteral("Caption")};
    const QStringList fieldHeaders{QStringLiteral("Field Name"), QStringLiteral("Caption"), QStringLiteral("Mapped To")};
    lvwNonGridFrames = List(pnlOptions, "lvwNonGridFrames", frameHeaders, {80, 125});
    lvwGridFrames = List(pnlOptions, "lvwGridFrames", frameHeaders, {80, 125});
    lvwNonGridFields = List(pnlOptions, "lvwNonGridFields", fieldHeaders, {80, 125, 80});
    lvwGridFields = List(pnlOptions, "lvwGridFields", fieldHeaders, {80, 125, 80});
    oIgnore = Option(pnlOptions, "oIgnore", QStringLiteral("Ignore"));
    oIgnore->setChecked(true);
    oNewField = Option(pnlOptions, "oNewField", QString());
    // This button and oExistingField only display the state, which a pick in the frame or field
    // lists sets. Their captions are separate labels, so disabling the buttons does not dim them.
    oNewField->setEnabled(false);
    lblNewField = new QLabel(QStringLiteral("New Field"), pnlOptions);
    oExistingField = Option(pnlOptions, "oExistingField", QString());
    oExistingField->setEnabled(false);
    lblExistingField = new QLabel(QStringLiteral("Existing Field"), pnlOptions);
    bbtnOk = new QPushButton(QStringLiteral("OK"), pnlOptions);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));

    auto *options = new QVBoxLayout(pnlOptions);
    options->addWidget(lvwNonGridFrames);
    options->addWidget(lvwGridFrames);
    options->addWidget(oIgnore);
    for (auto [button, label] : {std::pair{oNewField, lblNewField}, std::pair{oExistingField, lblExistingField}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        row->addWidget(label);
        row->addStretch();
        options->addLayout(row);
    }
    options->addWidget(lvwNonGridFields);
    options->addWidget(lvwGridFields);
    options->addWidget(bbtnOk, 0, Qt::AlignRight);
    // Matches visibleFrames and visibleFields, which name the non-grid lists as long as no row is
    // current.
    lvwGridFrames->hide();
    lvwGridFields->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblDosFields);
    layout->addWidget(Splitter1);
    resize(1100, 560);
    Splitter1->setSizes({700, 400});

    // The signal also comes when only the column changes; the options are then set up again from
    // the same record.
    connect(sgFields, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { sgFieldsSelectCell(row); });
    connect(oIgnore, &QRadioButton::clicked, this, &TfrmDosToKorvexMap::oIgnoreClick);
    for (QTreeWidget *frames : {lvwNonGridFrames, lvwGridFrames})
        connect(frames, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *item) { lvwFramesSelectItem(item); });
    for (QTreeWidget *fields : {lvwNonGridFields, lvwGridFields})
        connect(fields, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *item) { lvwFieldsSelectItem(item); });
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmDosToKorvexMap::bbtnOkClick);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos, int) { Splitter1Moved(pos); });
}

TfrmDosToKorvexMap::~TfrmDosToKorvexMap()
{
    // The database handle and the queries are locals of LoadConversionMap, so they are gone by
    // now, also when loading ended in an exception.
    CloseDosConnection(ConnectionName);
}

// Finds a record by DOS name, ignoring case and outer spaces; with duplicate names the first row
// wins. Null means that no row carries the name. The pointer stays good while Records grows,
// because the vector holds the records by unique_ptr.
DosFieldInfo *TfrmDosToKorvexMap::recordOf(const QString &dosName) const
{
    for (const auto &r : Records)
        if (r->Name.trimmed().compare(dosName.trimmed(), Qt::CaseInsensitive) == 0)
            return r.get();
    return nullptr;
}

void TfrmDosToKorvexMap::LoadConversionMap()
{
    QSqlDatabase dos = OpenDosSource(m_programFolder, ConnectionName);
    const QString screen = m_master.ScreenTable.trimmed();
    bool known = false;
    for (const QString &table : dos.tables())
        known = known || table.compare(screen, Qt::CaseInsensitive) == 0;
    // A table name cannot be bound as a query parameter and goes into the SELECT text below, so it
    // has to be a valid identifier and one of the tables the source reports.
    if (!SqlDialect::IsValidIdent(screen) || !known)
        throw Exception(QStringLiteral("The DOS screen table %1 does not exist").arg(screen));

    // The pick lists, by list id.
    QHash<QString, QStringList> lists;
    {
        QSqlQuery q(dos);
        // Rows with the same WID collect under one key in the order read. If the query fails,
        // loading goes on and "From List" rows simply have no values.
        if (q.exec(QStringLiteral("SELECT * FROM WNDFILE")))
            while (q.next())
                lists[Text(q, "WID").trimmed().toUpper()] << Text(q, "WVALUE");
    }

    const QString saveTable = m_master.MasterSaveTable.trimmed().toUpper();
    const QString gridTable = m_master.MasterGridTable.trimmed().toUpper();
    const bool itemMaster = m_master.DosKind.trimmed() == QLatin1String("IM");

    // Containers and fields: every non-grid one, and those of the master's grid table.
    auto offered = [&](const TDesignerFrame *frame, QTreeWidget *&list, QTreeWidget *nonGrid, QTreeWidget *grid) {
        if (!frame)
            return false;
        // Frames and fields both pass through here, so a field is offered exactly when its frame
        // is. Any AsGrid text other than FalseText counts as a grid, and such a frame has to
        // belong to the master's grid table.
        if (frame->AsGrid().trimmed().compare(FalseText, Qt::CaseInsensitive) == 0) {
            list = nonGrid;
            return true;
        }
        list = grid;
        return frame->TABLENAME.trimmed().toUpper() == gridTable;
    };
    for (TDesignerFrame *frame : m_ti.DocumentFrames) {
        QTreeWidget *list = nullptr;
        if (!offered(frame, list, lvwNonGridFrames, lvwGridFrames))
            continue;
        auto *item = new QTreeWidgetItem(list, QStringList{frame->Name, frame->Caption()});
        // The maps lead from a list item back to its design object; the selection slots ignore an
        // item that is not in them.
        m_frames.insert(item, frame);
    }
    QList<QTreeWidgetItem *> mapped;
    for (DesignObject *object : m_ti.AllObjects) {
        if (object->Kind() != DesignKind::Field)
            continue;
        auto *field = static_cast<TDesignerField *>(object);
        QTreeWidget *list = nullptr;
        if (!offered(field->Frame(), list, lvwNonGridFields, lvwGridFields))
            continue;
        auto *item = new QTreeWidgetItem(list, QStringList{field->Name, field->LabelCaption(), field->DosFieldName});
        m_fields.insert(item, field);
        // Only fields that already have a DOS name wait here for the row they belong to.
        if (!field->DosFieldName.isEmpty())
            mapped << item;
    }

    QSqlQuery q(dos);
    q.setForwardOnly(true);
    // This order gives the rows their serial numbers and Records its indexes.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY FRAME_NO,ORD_NO").arg(SqlDialect::quoteIdent(screen))))
        throw Exception(QStringLiteral("The DOS screen table %1 cannot be read: %2").arg(screen, q.lastError().text()));
    while (q.next()) {
        const DosScreenField screenField{Text(q, "BROW_TYPE"), Flag(Column(q, "DELETED")), Text(q, "FLD_NAME")};
        if (!DosFieldTaken(screenField))
            continue;
        auto r = std::make_unique<DosFieldInfo>();
        r->Name = screenField.FldName;
        r->FixId = Text(q, "Fix_Id");
        r->Description = Text(q, "Fld_Desc");
        r->Grid = DosFieldInGrid(screenField, itemMaster);
        r->StoredType = Text(q, "Data_Type");
        r->DataType = DataTypeWord(r->StoredType);
        r->Width = Column(q, "Width").toInt();
        r->Decimals = Column(q, "Decimal").toInt();
        r->Formula = Text(q, "Formula");
        const QString post = Text(q, "POST_FUNC").trimmed().toUpper();
        const QString pre = Text(q, "PRE_FUNC").trimmed().toUpper();
        // The order of the tests decides when several apply: a row with a formula and POSTITEM is
        // "To Be Calculated", not "From Item Master". Only the POSTWND branch fetches list values.
        if (!r->Formula.isEmpty())
            r->ModeOfEntry = QStringLiteral("To Be Calculated");
        else if (post == QLatin1String("POSTITEM") || pre == QLatin1String("PREITEM"))
            r->ModeOfEntry = QStringLiteral("From Item Master");
        else if (pre == QLatin1String("PREPARTY"))
            r->ModeOfEntry = QStringLiteral("From Party Master");
        else if (post == QLatin1String("POSTWND")) {
            r->ModeOfEntry = QStringLiteral("From List");
            r->ListValues = lists.value(Text(q, "WINDOW_ID").trimmed().toUpper());
        } else
            r->ModeOfEntry = QStringLiteral("To Be Entered");
        r->EmptyFlag = Text(q, "EMPTY_FLG");
        // SHOW says visible while the record keeps hidden, hence the swap: "1" gives FalseText,
        // and an empty or absent SHOW gives TrueText.
        r->HiddenFlag = Flag(Column(q, "SHOW")) ? FalseText : TrueText;
        // A field mapped to this DOS field serves it, and no other row.
        for (QTreeWidgetItem *item : mapped) {
            TDesignerField *field = m_fields.value(item);
            if (field->DosFieldName.trimmed().toUpper() != r->Name.trimmed().toUpper())
                continue;
            r->MapState = DosFieldInfo::ExistingField;
            r->Field = field;
            r->FieldItem = item;
            r->SystemMap = field->SystemMap;
            // The list being walked changes here, so the loop has to end at once. Taking the item
            // out also means that a second DOS row of the same name does not get this field.
            mapped.removeOne(item);
            break;
        }
        // OldFixIds, OldNames and later m_newNames hold one entry per record in the order of
        // Records; TranslateFormula relies on equal indexes.
        OldFixIds << r->FixId.toUpper();
        OldNames << r->Name;

        const int row = sgFields->rowCount();
        sgFields->insertRow(row);
        // Width and decimals appear as the table's text, not as the numbers kept in the record.
        // The last column is filled for calculated rows only.
        const QString cells[8] = {QString::number(row + 1), r->Name, r->Description, r->StoredType,
                                  Text(q, "Width"), Text(q, "Decimal"), r->ModeOfEntry,
                                  r->ModeOfEntry == QLatin1String("To Be Calculated") ? r->Formula : QString()};
        for (int c = 0; c < 8; ++c)
            sgFields->setItem(row, c, new QTableWidgetItem(cells[c]));
        // The record has to be in Records before its row is coloured, since sgFieldsDrawCell skips
        // rows that have no record. r is empty from here on.
        Records.push_back(std::move(r));
        sgFieldsDrawCell(row);
    }
}

void TfrmDosToKorvexMap::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once; only the first showing selects the first row, so a
    // later one keeps the user's place.
    if (!m_armed)
        FormShow();
}

void TfrmDosToKorvexMap::FormShow()
{
    // Has to precede the selection below, because sgFieldsSelectCell ignores rows until the dialog
    // is armed. That also kept it idle while the grid was being filled.
    m_armed = true;
    if (sgFields->rowCount() == 0)
        return;
    // If row 0 is already current, setting the cell might change nothing and send no signal, so
    // the slot is called directly. Otherwise the signal of setCurrentCell runs it.
    if (sgFields->currentRow() == 0)
        sgFieldsSelectCell(0);
    else
        sgFields->setCurrentCell(0, 1);
}

void TfrmDosToKorvexMap::sgFieldsDrawCell(int row)
{
    if (row < 0 || row >= int(Records.size()))
        return;
    const QColor colour = RowColour(*Records[row]);
    // Starts at 1, so the serial number column keeps its plain look. The text is set to black to
    // stay readable on these light colours under any palette.
    for (int c = 1; c < sgFields->columnCount(); ++c)
        if (QTableWidgetItem *item = sgFields->item(row, c)) {
            item->setBackground(colour);
            item->setForeground(Qt::black);
        }
}

void TfrmDosToKorvexMap::clearLists()
{
    for (QTreeWidget *list : {lvwNonGridFrames, lvwGridFrames, lvwNonGridFields, lvwGridFields}) {
        list->clearSelection();
        // Clearing the selection alone would leave the item current, and clicking it again would
        // then send no currentItemChanged.
        list->setCurrentItem(nullptr);
    }
}

void TfrmDosToKorvexMap::setChecked(QRadioButton *button)
{
    // Null matches no button and so unchecks all three.
    for (QRadioButton *b : {oIgnore, oNewField, oExistingField})
        b->setChecked(b == button);
}

QTreeWidget *TfrmDosToKorvexMap::visibleFrames() const
{
    return m_current && m_current->Grid ? lvwGridFrames : lvwNonGridFrames;
}

QTreeWidget *TfrmDosToKorvexMap::visibleFields() const
{
    return m_current && m_current->Grid ? lvwGridFields : lvwNonGridFields;
}

void TfrmDosToKorvexMap::sgFieldsSelectCell(int row)
{
    // Before arming, and while the code itself changes the lists, a selection has no effect. The
    // range check covers -1, which Qt sends when no cell is current.
    if (!m_armed || m_updating || row < 0 || row >= int(Records.size()))
        return;
    // Setting the current items below triggers the list slots. Without this flag they would take
    // the display of a record for a new pick and rewrite it. The rollback restores the flag on
    // every way out.
    const QScopedValueRollback<bool> updating(m_updating, true);
    m_current = Records[row].get();
    setChecked(nullptr);
    lvwGridFrames->setVisible(m_current->Grid);
    lvwGridFields->setVisible(m_current->Grid);
    lvwNonGridFrames->setVisible(!m_current->Grid);
    lvwNonGridFields->setVisible(!m_current->Grid);
    clearLists();
    switch (m_current->MapState) {
    case DosFieldInfo::NewField:
        setChecked(oNewField);
        // A record can be a new field without a frame item; its button is then checked and no
        // frame is marked.
        if (m_current->FrameItem) {
            visibleFrames()->setCurrentItem(m_current->FrameItem);
            visibleFrames()->scrollToItem(m_current->FrameItem);
        }
        break;
    case DosFieldInfo::ExistingField:
        setChecked(oExistingField);
        if (m_current->FieldItem) {
            visibleFields()->setCurrentItem(m_current->FieldItem);
            visibleFields()->scrollToItem(m_current->FieldItem);
        }
        break;
    default:
        setChecked(oIgnore);
    }
    // A system mapping is not to be changed here, so the lists and Ignore take no input while such
    // a row is selected.
    pnlOptions->setEnabled(!IsT(m_current->SystemMap));
}

void TfrmDosToKorvexMap::oIgnoreClick()
{
    if (m_updating || !m_current)
        return;
    const QScopedValueRollback<bool> updating(m_updating, true);
    // With Qt's exclusiveness off, clicking Ignore when it is already checked unchecks it; this
    // checks it again.
    setChecked(oIgnore);
    // The text has to go along with the mapping, because lvwFieldsSelectItem reads this column to
    // tell whether a field is taken.
    if (m_current->FieldItem)
        m_current->FieldItem->setText(2, QString());
    m_current->Forget();
    clearLists();
    sgFieldsDrawCell(sgFields->currentRow());
}

// Switches the current record to a new field. lvwFramesSelectItem calls it with m_updating set and
// a frame already current, so the default below is not taken. Called without that flag, choosing
// the first frame runs lvwFramesSelectItem, which stores the frame in the record.
void TfrmDosToKorvexMap::oNewFieldClick()
{
    if (!m_current)
        return;
    m_current->MapState = DosFieldInfo::NewField;
    setChecked(oNewField);
    for (QTreeWidget *list : {lvwNonGridFields, lvwGridFields}) {
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
    QTreeWidget *frames = visibleFrames();
    if (!frames->currentItem() && frames->topLevelItemCount() > 0)
        frames->setCurrentItem(frames->topLevelItem(0));
    sgFieldsDrawCell(sgFields->currentRow());
}

// The counterpart of oNewFieldClick for existing fields: it empties the frame lists and, if no
// field is current, picks the first one, which lvwFieldsSelectItem stores unless m_updating is
// set.
void TfrmDosToKorvexMap::oExistingFieldClick()
{
    if (!m_current)
        return;
    m_current->MapState = DosFieldInfo::ExistingField;
    setChecked(oExistingField);
    for (QTreeWidget *list : {lvwNonGridFrames, lvwGridFrames}) {
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
    QTreeWidget *fields = visibleFields();
    if (!fields->currentItem() && fields->topLevelItemCount() > 0)
        fields->setCurrentItem(fields->topLevelItem(0));
    sgFieldsDrawCell(sgFields->currentRow());
}

void TfrmDosToKorvexMap::lvwFramesSelectItem(QTreeWidgetItem *item)
{
    // Clearing a list also sends this signal, with a null item, which must not count as a pick.
    if (m_updating || !m_current || !item || !m_frames.contains(item))
        return;
    const QScopedValueRollback<bool> updating(m_updating, true);
    // A record has either a frame or a field. Choosing a frame releases the field it had,
    // including that field's "Mapped To" text.
    if (m_current->FieldItem)
        m_current->FieldItem->setText(2, QString());
    m_current->Field = nullptr;
    m_current->FieldItem = nullptr;
    if (!oNewField->isChecked())
        oNewFieldClick();
    m_current->MapState = DosFieldInfo::NewField;
    m_current->Frame = m_frames.value(item);
    m_current->FrameItem = item;
    sgFieldsDrawCell(sgFields->currentRow());
}

void TfrmDosToKorvexMap::lvwFieldsSelectItem(QTreeWidgetItem *item)
{
    if (m_updating || !m_current || !item || !m_fields.contains(item))
        return;
    const QScopedValueRollback<bool> updating(m_updating, true);
    TDesignerField *field = m_fields.value(item);
    const QString mappedTo = item->text(2);
    // Undoes a refused pick by going back to the record's own field, or to none if that field is
    // missing or sits in the other list. m_updating is set, so moving the current item does not
    // run this slot's work again.
    auto restore = [&] {
        QTreeWidget *fields = item->treeWidget();
        fields->clearSelection();
        fields->setCurrentItem(m_current->FieldItem && m_current->FieldItem->treeWidget() == fields ? m_current->FieldItem
                                                                                                      : nullptr);
    };
    // The record's own name is no conflict: for the row QTY, a field mapped to "qty" is taken
    // without a question.
    if (!mappedTo.isEmpty() && mappedTo.compare(m_current->Name, Qt::CaseInsensitive) != 0) {
        if (IsT(field->SystemMap)) {
            ShowMessage(QStringLiteral("Already mapped to system field."));
            restore();
            return;
        }
        if (MessageDlg(QStringLiteral("This field is already mapped to ") + mappedTo
                           + QStringLiteral(".  Do you want to remove that mapping?"),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo)
            != mrYes) {
            restore();
            return;
        }
        // Frees the row that held the field and repaints it. No row is found when the old DOS name
        // is not on this screen. The item's text needs no clearing: if RATE held the field and AMT
        // is current, the text goes from "RATE" straight to "AMT" below.
        if (DosFieldInfo *other = recordOf(mappedTo)) {
            other->Forget();
            for (int row = 0; row < int(Records.size()); ++row)
                if (Records[row].get() == other)
                    sgFieldsDrawCell(row);
        }
    }
    // Moving from one field to another leaves the old field free, so its text is removed; picking
    // the same item again must not clear it.
    if (m_current->FieldItem && m_current->FieldItem != item)
        m_current->FieldItem->setText(2, QString());
    if (!oExistingField->isChecked())
        oExistingFieldClick();
    m_current->MapState = DosFieldInfo::ExistingField;
    // Gives up a frame chosen earlier, so that the record does not point to both.
    m_current->Frame = nullptr;
    m_current->FrameItem = nullptr;
    m_current->Field = field;
    m_current->FieldItem = item;
    item->setText(2, m_current->Name);
    sgFieldsDrawCell(sgFields->currentRow());
}

void TfrmDosToKorvexMap::Splitter1Moved(int pos)
{
    // The grid panel takes the width up to the splitter, the options panel the rest.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    // With a total of 1095 and the splitter at 700 the panels get 700 and 395; qMax keeps the rest
    // from going below 0.
    Splitter1->setSizes({pos, qMax(0, total - pos)});
}

void TfrmDosToKorvexMap::LoadKeyWords()
{
    // Emptied first, so pressing OK again does not add the words twice. A missing or unreadable
    // file leaves the list empty, and no name is then avoided as a key word.
    KeyWords.clear();
    QFile file(IniFile::resolveFileName(m_programFolder, QStringLiteral("KeyWords.txt")));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    bool latin1 = false, bom = false;
    // Trimming also removes a carriage return that splitting at the line feed would leave.
    for (const QString &line : IniFile::decode(file.readAll(), &latin1, &bom).split(u'\n'))
        if (!line.trimmed().isEmpty())
            KeyWords << line.trimmed();
}

// Returns a name the list does not contain, ignoring case, by adding the first free number from 1
// to 999: with QTY and qty1 in the list, QTY becomes QTY2.
QString TfrmDosToKorvexMap::MakeUniqueName(const QString &name, const QStringList &list)
{
    if (!list.contains(name, Qt::CaseInsensitive))
        return name;
    for (int i = 1; i <= 999; ++i) {
        const QString candidate = name + QString::number(i);
        if (!list.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
    return name;
}

QString TfrmDosToKorvexMap::FieldNameFor(const QString &dosName)
{
    // Letters, digits and "_" only, not beginning with a digit, short enough for the numbers of MakeUniqueName.
    QString name;
    // Each other character becomes "_", one for one: "2ND RATE%" turns into "2ND_RATE_" and,
    // because of its leading digit, into "F2ND_RATE_" below. An empty name ends as "F".
    for (const QChar c : dosName.trimmed())
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' ? c : QChar(u'_');
    if (name.isEmpty() || name.front().isDigit())
        name.prepend(u'F');
    return name.left(60);
}

// Passes the three parallel lists by address, index i of each standing for row i. m_newNames
// therefore has to be complete before the first call, which is why bbtnOkClick works in two
// passes.
QString TfrmDosToKorvexMap::TranslateFormula(const QString &formula)
{
    TParseAndReplace renamer;
    renamer.FirstNames = &OldFixIds;
    renamer.SecondNames = &OldNames;
    renamer.Replacements = &m_newNames;
    return renamer.Rename(formula);
}

void TfrmDosToKorvexMap::ApplyDosAttributes(TDesignerField &field, DosFieldInfo &record)
{
    // Without a DOS formula the field keeps the expression it has.
    if (!record.Formula.trimmed().isEmpty())
        field.Expression = TranslateFormula(record.Formula);
    field.ModeOfEntry = record.ModeOfEntry;
    field.DataType = record.DataType;
    field.DataWidth = record.Width;
    field.Decimals = record.Decimals;
    // Moves the values out and leaves the record's list empty. A row without values does not touch
    // those the field already has.
    if (!record.ListValues.isEmpty())
        field.FromListValues = std::exchange(record.ListValues, {});
    field.AllowEmpty = record.EmptyFlag;
    field.SetHidden(record.HiddenFlag);
}

void TfrmDosToKorvexMap::bbtnOkClick()
{
    try {
        LoadKeyWords();
        for (DesignObject *object : m_ti.AllObjects)
            if (object->Kind() == DesignKind::Field) {
                auto *field = static_cast<TDesignerField *>(object);
                // The old name is kept for the comparison in the second pass. A field that no row
                // claims there ends without a DOS name, which is how removed mappings reach the
                // document.
                field->PreviousDosFieldName = field->DosFieldName;
                field->DosFieldName.clear();
            }

        // Every row's new name first, so that a formula may name any row's field.
        m_newNames.clear();
        for (const auto &r : Records) {
            if (r->MapState == DosFieldInfo::NewField && r->Frame) {
                // The cleaned name is first moved past the key words, then past the names in use.
                // Adding it to UsedNames at once lets the next rows see it: two DOS fields QTY
                // become QTY and QTY1.
                const QString name = MakeUniqueName(MakeUniqueName(FieldNameFor(r->Name), KeyWords), m_ti.UsedNames);
                // The text interface takes ownership here; the plain pointers serve to fill in the
                // field and its label.
                auto *field = m_ti.Adopt(std::make_unique<TDesignerField>(name, &m_ti.Doc));
                m_ti.UsedNames << name;
                auto *label = m_ti.Adopt(std::make_unique<TDesignerLabel>(MakeUniqueName(QStringLiteral("lbl") + name, m_ti.UsedNames)));
                m_ti.UsedNames << label->Name;
                field->Label = label;
                // Field and label refer to each other, so both links have to be set.
                label->LinkedField = field;
                field->SetBounds(QRect(0, 0, m_ti.Defaults.FieldWidth, m_ti.Defaults.FieldHeight));
                field->SavedWidth = m_ti.Defaults.FieldWidth;
                field->SavedHeight = m_ti.Defaults.FieldHeight;
                label->Bounds = QRect(0, 0, m_ti.Defaults.LabelWidth, m_ti.Defaults.LabelHeight);
                m_ti.Selection->SetDefaults(field);
                m_ti.Selection->SetDefaults(label);
                field->SetLabelCaption(r->Description);
                label->CAPTION = r->Description;
                field->IsNew = label->IsNew = true;
                // Frame numbers count from 1: the first frame gives 1, and one that is not in the
                // list would give 0.
                const int frameNo = int(m_ti.DocumentFrames.indexOf(r->Frame)) + 1;
                field->Parent = label->Parent = r->Frame;
                field->ParentFrameNo = frameNo;
                label->FrameNo = frameNo;
                field->DeletedTableName = r->Frame->TABLENAME;
                m_ti.AllObjects << field << label;
                r->Field = field;
            } else if (r->MapState == DosFieldInfo::NewField) {
                // A new field without a frame has no place in the document, so its row is treated
                // as ignored.
                r->MapState = DosFieldInfo::Ignore;
            }
            // Ignored rows add their own DOS name, so the list keeps one entry per record and a
            // formula naming such a row still finds a name.
            m_newNames << (r->MapState == DosFieldInfo::Ignore || !r->Field ? r->Name : r->Field->Name);
        }

        for (const auto &r : Records) {
            if (r->MapState == DosFieldInfo::Ignore || !r->Field) {
                r->ListValues.clear();
                continue;
            }
            TDesignerField &field = *r->Field;
            // An existing mapping that has not changed keeps the attributes set in the designer. A
            // field that was mapped to "qty" and still belongs to QTY is left alone; one moved
            // from RATE to QTY takes over the DOS attributes.
            if (r->MapState == DosFieldInfo::NewField
                || r->Name.trimmed().toUpper() != field.PreviousDosFieldName.trimmed().toUpper())
                ApplyDosAttributes(field, *r);
            // Written for unchanged mappings too, since the first pass cleared the name of every
            // field.
            field.DosFieldName = r->Name;
            // A field of a system mapping keeps the physical name it has.
            if (field.SystemMap.trimmed().toUpper() != QLatin1String("T"))
                field.DosPhyfieldName = r->Name;
            field.DosTableName = r->Grid ? m_master.DosGridTable : m_master.DosTable;
        }
    } catch (const Exception &e) {
        // Returning before accept leaves the window open after the message.
        ShowMessage(e.Message());
        return;
    }
    m_ti.RefreshGrid();
    accept();
}

void ShowDosToKorvexMap(QWidget *mainWindow, const QString &, const TDosConversionContext &context, const TDesignLists &,
                        QWidget *textInterface)
{
    // Gives null for a widget of another class; without the text interface or the data module
    // nothing is opened.
    auto *ti = qobject_cast<TfrmKorvexTI *>(textInterface);
    TFormwrightDM *dm = TFormwrightDM::Instance();
    if (!ti || !dm)
        return;
    // Filled by position, so the values have to follow the order of DosMasterInfo's members.
    DosMasterInfo master{context.MasterKind,      context.TargetMaster1, context.TargetMaster2,
                         context.DosTable1,       context.DosTable2,     context.DosScreenTable};
    TfrmDosToKorvexMap window(master, dm->ProgramFolder(), *ti, mainWindow);
    try {
        // Loading fills the grid before exec shows the window. If it throws, the message appears,
        // the window is never shown, and its destructor closes the connection.
        window.LoadConversionMap();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    window.exec();
}
