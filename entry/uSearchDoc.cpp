/*
 * Finds a document in BrowseSet by a value the user picks or types. Execute calls Prepare, which
 * reads the SEARCHDETAILS row for TransId and the caption and sets up either a list field or a
 * plain edit. m_valueMode records that choice, and showEvent and Search follow it. OK runs Search
 * and leaves the outcome in Found, so TransId, Manager and BrowseSet must be set before Execute.
 */
#include "entry/uSearchDoc.h"

#include "entry/DialogButtons.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/uICManager.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TfrmSearchDoc::TfrmSearchDoc(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSearchDoc"));
    setWindowTitle(QStringLiteral("Searching"));
    setModal(true);
    resize(320, 130);
    auto *layout = new QVBoxLayout(this);
    auto *pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    // Both search fields take the panel's width.
    auto *fields = new QVBoxLayout(pnlSearch);
    fields->setContentsMargins(0, 0, 0, 0);
    lblFieldCaption = new QLabel(QStringLiteral("Search Field"), pnlSearch);
    lblFieldCaption->setObjectName(QStringLiteral("lblFieldCaption"));
    fedtSearchValue = new TFromListEdit(pnlSearch);
    fedtSearchValue->setObjectName(QStringLiteral("fedtSearchValue"));
    fedtSearchValue->setMinimumHeight(24);
    pedtSearchValue = new TKorvexEdit(pnlSearch);
    pedtSearchValue->setObjectName(QStringLiteral("pedtSearchValue"));
    pedtSearchValue->hide();
    fields->addWidget(lblFieldCaption);
    fields->addWidget(fedtSearchValue);
    fields->addWidget(pedtSearchValue);
    layout->addWidget(pnlSearch);
    AddOkCancelButtons(this, layout, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSearchDoc::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSearchDoc::btnCancelClick);
    ScaleFormToSkin(this);
}

// Defined where TQuery is a complete type, which the owning pointers need to delete their queries.
TfrmSearchDoc::~TfrmSearchDoc() = default;

// Returns false when no search is defined for this type and caption, with Found already cleared.
// Both are matched in lower case.
bool TfrmSearchDoc::Prepare(const QString &caption)
{
    Found = false;
    const QString database = Manager ? Manager->DatabaseName : QString();
    m_searchTbl = std::make_unique<TQuery>(nullptr, database);
    m_searchTbl->SetSQL(QStringLiteral("Select * from SEARCHDETAILS where LCase(Transid) = :T and LCase(SearchCaption) = :SC"));
    m_searchTbl->ParamByName(QStringLiteral("T")).SetAsString(TransId.toLower());
    m_searchTbl->ParamByName(QStringLiteral("SC")).SetAsString(caption.toLower());
    m_searchTbl->Open();
    if (m_searchTbl->Eof()) {
        m_searchTbl->Close();
        return false;
    }
    // A column absent from the table reads as empty text, so a SEARCHDETAILS without SearchQuery
    // simply falls through to the next kind of search.
    auto text = [this](const char *column) {
        const QString name = QString::fromLatin1(column);
        return m_searchTbl->HasField(name) ? m_searchTbl->FieldByName(name).AsString() : QString();
    };
    SourceTable = text("SourceTable").trimmed();
    SourceField = text("Sourcefield").trimmed();
    FieldName = text("Fieldname").trimmed();
    DataType = text("DataType").trimmed();
    lblFieldCaption->setText(text("FieldCaption"));
    const QString searchQuery = text("SearchQuery").trimmed();

    m_valueMode = false;
    m_listQuery = std::make_unique<TQuery>(nullptr, database);
    // The first source that is filled wins: a designed query, then a list built from SourceField,
    // then free typing.
    if (!searchQuery.isEmpty()) {
        m_listQuery->SetSQL(searchQuery);
        if (Manager) {
            // Parameters get their types from the entry's fields before the values are bound, both
            // ahead of opening. Without a Manager the query is opened as designed.
            Manager->TypeQueryParams(m_listQuery.get());
            Manager->BindQueryParams(m_listQuery.get(), QString(), 1);
        }
        if (!m_listQuery->Active())
            m_listQuery->Open();
        // The field receives a bare pointer while m_listQuery keeps ownership, so the query must
        // live as long as the field uses it.
        fedtSearchValue->SetSearchQuery(m_listQuery.get());
    } else if (!SourceField.isEmpty()) {
        // Names from the design rows are checked and quoted, never pasted as written.
        const QString id = SqlDialect::quoteIdent(SourceTable + QStringLiteral("ID"));
        const QString field = SqlDialect::quoteIdent(SourceField);
        const QString table = SqlDialect::quoteIdent(SourceTable.toUpper());
        // Text lists are upper-cased and sorted. With SourceTable "Customer" and SourceField
        // "Name" this selects CustomerID and UCase(Name) AS AName from CUSTOMER, ordered by
        // UCASE(Name). Other types are listed as stored, in no set order.
        if (DataType.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0)
            m_listQuery->SetSQL(QStringLiteral("SELECT ") + id + QStringLiteral(", UCase(") + field + QStringLiteral(") AS ")
                                + SqlDialect::quoteIdent(QStringLiteral("A") + SourceField) + QStringLiteral(" FROM ") + table
                                + QStringLiteral(" ORDER BY UCASE(") + field + u')');
        else
            m_listQuery->SetSQL(QStringLiteral("SELECT ") + id + u',' + field + QStringLiteral(" FROM ") + table);
        m_listQuery->Open();
        fedtSearchValue->SetSearchQuery(m_listQuery.get());
    } else {
        m_valueMode = true;
        fedtSearchValue->hide();
        pedtSearchValue->show();
        pedtSearchValue->raise();
        // The first letter of DataType sets the edit's type; the test keeps at(0) off an empty
        // string.
        if (!DataType.isEmpty())
            pedtSearchValue->SetDataType(DataType.at(0));
    }
    return true;
}

// Does not open the dialog when Prepare finds no definition; Found is then false, as after a
// cancel.
void TfrmSearchDoc::Execute(const QString &caption)
{
    if (!Prepare(caption))
        return;
    exec();
}

void TfrmSearchDoc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ApplyFormColours(this);
    if (m_valueMode)
        pedtSearchValue->setFocus(Qt::OtherFocusReason);
    else
        fedtSearchValue->setFocus(Qt::OtherFocusReason);
}

// Typed text is compared with FieldName, trimmed and ignoring case. A list choice is looked up by
// its id instead, so BrowseSet needs a column named after SourceTable plus "ID", such as
// CustomerID.
bool TfrmSearchDoc::Search()
{
    if (!BrowseSet)
        return false;
    if (!BrowseSet->Active())
        BrowseSet->Open();
    if (m_valueMode)
        return BrowseSet->Locate(FieldName, pedtSearchValue->text().trimmed(), TQuery::CaseInsensitive);
    return LocateFloat(*BrowseSet, SourceTable + QStringLiteral("ID"), fedtSearchValue->SelectedId());
}

void TfrmSearchDoc::btnOkClick()
{
    try {
        Found = Search();
        // Rereading the set is kept for a miss, so a value found at once costs no second read.
        if (!Found && BrowseSet) {
            // Documents saved since the browse set was read become visible.
            BrowseSet->Close();
            BrowseSet->Open();
            Found = Search();
        }
    } catch (const Exception &e) {
        // An error leaves the dialog open with Found false, so the user can change the value and
        // try again.
        Found = false;
        ShowMessage(e.Message());
        return;
    }
    // The definition was copied into members by Prepare, so its query can close. m_listQuery stays
    // open because after a miss the user may choose again.
    if (m_searchTbl)
        m_searchTbl->Close();
    if (Found)
        accept();
    else
        ShowMessage(QStringLiteral("Given value not found"));
}

void TfrmSearchDoc::btnCancelClick()
{
    Found = false;
    reject();
}

#include "moc_uSearchDoc.cpp"
