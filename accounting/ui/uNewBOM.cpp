/*
 * Runs the "Open BOM" choice from first show to result. The first show reads the document's
 * look-up SQL and, when there is one, swaps the plain item box for a look-up edit. The BOM list is
 * filled late, when focus enters it or at OK, from whatever item is set then. A user's pick sets
 * m_bomPicked, which stops further refills. The outcome leaves through the callback, which runs
 * before the dialog closes.
 */
#include "accounting/ui/uNewBOM.h"

#include "entry/UFromListEdit.h"
#include "entry/UTDM.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNewBOM::TfrmNewBOM(const QString &mode, const QString &transId, const QString &databaseName, TTDM *dataModule,
                       Result result, QWidget *parent)
    : QDialog(parent), Mode(mode), m_transId(transId), m_databaseName(databaseName), m_tdm(dataModule),
      m_result(std::move(result))
{
    setObjectName(QStringLiteral("TfrmNewBOM"));
    setWindowTitle(QStringLiteral("Open BOM"));
    // Qt deletes the dialog once it closes, so it must be created with new and its fields must not
    // be read afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(320, 140);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QVBoxLayout(group);
    lblItem = new QLabel(QStringLiteral("&Item ID"), group);
    lblItem->setObjectName(QStringLiteral("lblItem"));
    cboItem = new QComboBox(group);
    cboItem->setObjectName(QStringLiteral("cboItem"));
    cboItem->setMinimumHeight(22);
    lblItem->setBuddy(cboItem);
    lblBom = new QLabel(QStringLiteral("&BOM Id"), group);
    lblBom->setObjectName(QStringLiteral("lblBom"));
    cboBom = new QComboBox(group);
    cboBom->setObjectName(QStringLiteral("cboBom"));
    // The filter lets eventFilter see focus arriving at the BOM box, which is when its list is
    // read.
    cboBom->installEventFilter(this);
    lblBom->setBuddy(cboBom);
    // activated fires only on a user's choice, so clear, addItem and setCurrentIndex in
    // FillBomList do not count as a pick.
    connect(cboBom, &QComboBox::activated, this, [this] { m_bomPicked = true; });
    grid->addWidget(lblItem);
    grid->addWidget(cboItem);
    grid->addWidget(lblBom);
    grid->addWidget(cboBom);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmNewBOM::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmNewBOM::Cancel);
    ScaleFormToSkin(this);
}

void TfrmNewBOM::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_prepared)
        return;
    // Set before the queries, so a later show neither repeats them nor builds a second look-up.
    m_prepared = true;
    TQuery *work = m_tdm->Query(QStringLiteral("workquery"));
    work->Close();
    work->SetSQL(QStringLiteral("SELECT SQLTEXT FROM INPUTSQL WHERE UPPER(TRANSID)=:t AND UPPER(FIELDNAME)=:f"));
    work->ParamByName(QStringLiteral("t")).SetAsString(m_transId.toUpper());
    work->ParamByName(QStringLiteral("f")).SetAsString(QStringLiteral("OPENBOM"));
    work->Open();
    const QString sql = work->Eof() ? QString() : work->FieldByName(QStringLiteral("SQLTEXT")).AsString();
    work->Close();
    // No row and a blank SQLTEXT end alike: ItemLookup stays null and ItemText reads cboItem.
    if (!sql.trimmed().isEmpty())
        CreateItemLookup(QStringLiteral("itemid"), sql);
    if (ItemLookup)
        ItemLookup->InnerEdit->setFocus();
}

void TfrmNewBOM::CreateItemLookup(const QString &fieldName, const QString &sql)
{
    // The query's name comes from the field, "bomq__itemid" for the call above. It is left open
    // because the look-up searches in it.
    TQuery *q = m_tdm->Query(QStringLiteral("bomq__") + fieldName);
    q->Close();
    q->SetSQL(sql);
    q->Open();
    auto *lookup = new TFromListEdit(cboItem->parentWidget());
    lookup->setObjectName(fieldName);
    lookup->DatabaseName = m_databaseName;
    lookup->DataType = u'C';
    lookup->SetSearchQuery(q);
    lookup->setGeometry(cboItem->geometry());
    lookup->setMinimumHeight(cboItem->height());
    lookup->SetListWidth(cboItem->width());
    lookup->setProperty("ModeOfEntry", QStringLiteral("FROM BOM MASTER"));
    // In the item list's place.
    if (auto *box = qobject_cast<QVBoxLayout *>(cboItem->parentWidget()->layout()))
        delete box->replaceWidget(cboItem, lookup); // the item list's layout item, which comes back to us
    // replaceWidget takes the box out of the layout but neither hides nor deletes it, so it is
    // hidden here and its pointer stays valid.
    cboItem->hide();
    lblItem->setBuddy(lookup->InnerEdit);
    setTabOrder(lookup->InnerEdit, cboBom);
    lookup->show();
    ItemLookup = lookup;
}

QString TfrmNewBOM::ItemText() const
{
    return ItemLookup ? ItemLookup->Text().trimmed() : cboItem->currentText().trimmed();
}

// Prefers the id the look-up resolved; otherwise it searches the typed code without regard to
// case, so " ab1 " is looked up as "AB1". An empty or unknown code gives 0.
double TfrmNewBOM::ItemId() const
{
    if (ItemLookup && ItemLookup->SelectedId() != 0)
        return ItemLookup->SelectedId();
    // A typed code the list did not resolve: its ITEMMASTERID.
    const QString code = ItemText();
    if (code.isEmpty())
        return 0;
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT ITEMMASTERID FROM ITEMMASTER WHERE UPPER(ITEMID) = :c"));
    q.ParamByName(QStringLiteral("c")).SetAsString(code.toUpper());
    q.Open();
    return q.Eof() ? 0 : q.FieldByName(QStringLiteral("ITEMMASTERID")).AsFloat();
}

// Replaces the whole list and clears the pick, so the next focus on the box reads it again.
void TfrmNewBOM::FillBomList(double itemId)
{
    cboBom->clear();
    m_bomPicked = false;
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT BOMID FROM BOMMASTER WHERE ITEMID = :i ORDER BY BOMID"));
    q.ParamByName(QStringLiteral("i")).SetAsFloat(itemId);
    q.Open();
    for (; !q.Eof(); q.Next())
        cboBom->addItem(q.FieldByName(QStringLiteral("BOMID")).AsString());
    if (cboBom->count() > 0)
        cboBom->setCurrentIndex(0);
}

bool TfrmNewBOM::eventFilter(QObject *watched, QEvent *event)
{
    // Until a BOM is picked, each arrival of focus reads the list again, so a changed item shows
    // its own BOMs. The event still goes on to the box.
    if (watched == cboBom && event->type() == QEvent::FocusIn && !m_bomPicked)
        FillBomList(ItemId());
    return QDialog::eventFilter(watched, event);
}

void TfrmNewBOM::Ok()
{
    // Covers OK pressed before the BOM box ever had focus: the list is filled now and its first
    // BOM is taken.
    if (!ItemText().isEmpty() && !m_bomPicked && cboBom->currentText().isEmpty())
        FillBomList(ItemId());
    const QString bom = cboBom->currentText(), item = ItemText();
    // An item without BOMs is reported with an empty BOM but its item text, which sets it apart
    // from Cancel's two empty texts.
    if (m_result)
        m_result(bom, item);
    accept();
}

void TfrmNewBOM::Cancel()
{
    if (m_result)
        m_result(QString(), QString());
    reject();
}
