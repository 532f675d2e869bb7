/*
 * Lets the user check print formats of a document type and hands the checked names back to the
 * caller. LoadFormats reads the DOCTABLE rows into the check list, showEvent resets the outcome
 * for each showing, and done copies the checked names into the caller's list when Accepted is set.
 * OptionName and AllowTextFormats shape the query, so they must be set before LoadFormats.
 * SaveSelection writes the current checks back to DOCTABLE without closing the dialog.
 */
#include "entry/uPrintDocSelection.h"

#include "entry/EntryGuard.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QPushButton>

TfrmPrintDocSelection::TfrmPrintDocSelection(const QString &databaseName, QWidget *parent)
    : QDialog(parent), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("TfrmPrintDocSelection"));
    setWindowTitle(QStringLiteral("Select Format"));
    resize(300, 260);
    auto *layout = new QVBoxLayout(this);
    Clist = new QListWidget(this);
    Clist->setObjectName(QStringLiteral("Clist"));
    layout->addWidget(Clist, 1);
    auto *buttons = new QHBoxLayout;
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSaveSelection = new QPushButton(QStringLiteral("Save Seletion"), this);
    btnSaveSelection->setObjectName(QStringLiteral("btnSaveSelection"));
    buttons->addWidget(btnSaveSelection);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    DocTable = new TQuery(this, m_databaseName);
    DocTable->setObjectName(QStringLiteral("DocTable"));
    qrySaveSelection = new TQuery(this, m_databaseName);
    qrySaveSelection->setObjectName(QStringLiteral("qrySaveSelection"));
    // Accepted must be set before accept(), because accept() runs done(), which reads it to decide
    // whether names are returned.
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        Accepted = true;
        accept();
    });
    // A dialog with a single format is already Accepted when shown, so the list is emptied first;
    // done then finds no checked item to return.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        Clist->clear();
        reject();
    });
    connect(btnSaveSelection, &QPushButton::clicked, this, Guarded([this] { SaveSelection(); }));
    ScaleFormToSkin(this);
}

void TfrmPrintDocSelection::LoadFormats(const QString &docType)
{
    // m_loaded tells a first load from a repeated one: DocType starts empty, so an empty type
    // would otherwise look loaded already. The comparison is case-sensitive, so "inv" after "INV"
    // reads the rows again.
    if (m_loaded && docType == DocType)
        return;
    DocType = docType;
    m_loaded = true;
    QString sql = QStringLiteral("SELECT * FROM DOCTABLE WHERE LCase(DOCTYPE)=:ft");
    // Formats with a blank or null OptionName suit every option and stay listed beside those of
    // the given one.
    if (!OptionName.isEmpty())
        sql += QStringLiteral(" and (Trim(OptionName)='' or OptionName is null or lCase(OptionName)=:opt)");
    if (!AllowTextFormats)
        sql += QStringLiteral(" and (PrintDocFormatText is null or Trim(PrintDocFormatText)='')");
    DocTable->Close();
    DocTable->SetSQL(sql);
    DocTable->ParamByName(QStringLiteral("ft")).SetAsString(docType.toLower());
    // The opt parameter is in the SQL only under this same condition, so both tests must change
    // together.
    if (!OptionName.isEmpty())
        DocTable->ParamByName(QStringLiteral("opt")).SetAsString(OptionName.trimmed().toLower());
    DocTable->Open();
    Clist->clear();
    for (DocTable->First(); !DocTable->Eof(); DocTable->Next()) {
        auto *item = new QListWidgetItem(DocTable->FieldByName(QStringLiteral("Docname")).AsString(), Clist);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool saved = DocTable->FieldByName(QStringLiteral("SaveSelection")).AsString().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
        item->setCheckState(saved ? Qt::Checked : Qt::Unchecked);
    }
    DocTable->First();
}

void TfrmPrintDocSelection::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Accepted = false;
    // A single format leaves nothing to choose, so it counts as accepted without a click on OK.
    if (Clist->count() == 1) {
        Clist->item(0)->setCheckState(Qt::Checked);
        Accepted = true;
    }
}

void TfrmPrintDocSelection::done(int result)
{
    // The caller's list is cleared on every close, so names from an earlier use never survive a
    // cancelled one.
    if (SelectedFormats) {
        SelectedFormats->clear();
        if (Accepted)
            for (int i = 0; i < Clist->count(); ++i)
                if (Clist->item(i)->checkState() == Qt::Checked)
                    *SelectedFormats << Clist->item(i)->text();
    }
    QDialog::done(result);
}

void TfrmPrintDocSelection::SaveSelection()
{
    const QString transId = DocType.trimmed().toUpper();
    try {
        qrySaveSelection->Close();
        // Resets every row of the type first; otherwise a format unchecked since the last save
        // would keep its 'T'.
        qrySaveSelection->SetSQL(QStringLiteral("UPDATE DOCTABLE SET SAVESELECTION='F' WHERE UCase(DOCTYPE)=:TransId"));
        qrySaveSelection->ParamByName(QStringLiteral("TransId")).SetAsString(transId);
        qrySaveSelection->ExecSQL();
    } catch (const Exception &) {
        ShowMessage(QStringLiteral("Error while saving the selection."));
        return;
    }
    QStringList names;
    for (int i = 0; i < Clist->count(); ++i)
        if (Clist->item(i)->checkState() == Qt::Checked)
            names << Clist->item(i)->text();
    // With nothing checked the reset is the whole result, and "in ()" would not be valid SQL.
    if (names.isEmpty())
        return;
    // One parameter per name: three checked formats give ":n0,:n1,:n2", so quotes in a format name
    // cannot break the statement.
    QStringList params;
    for (int i = 0; i < names.size(); ++i)
        params << QStringLiteral(":n%1").arg(i);
    try {
        qrySaveSelection->Close();
        qrySaveSelection->SetSQL(QStringLiteral("UPDATE DOCTABLE SET SAVESELECTION='T' WHERE Ucase(DOCTYPE)=UCase(:TransId) "
                                                "AND DOCNAME in (")
                                 + params.join(u',') + u')');
        qrySaveSelection->ParamByName(QStringLiteral("TransId")).SetAsString(transId);
        for (int i = 0; i < names.size(); ++i)
            qrySaveSelection->ParamByName(QStringLiteral("n%1").arg(i)).SetAsString(names.at(i));
        qrySaveSelection->ExecSQL();
    } catch (const Exception &) {
        ShowMessage(QStringLiteral("Unable to save selection."));
    }
}

#include "moc_uPrintDocSelection.cpp"
