/*
 * Offers a list of items with a find box and hands back the chosen row. The caller fills lstList
 * and Tag before showing; showEvent then selects the item remembered under that Tag. From there
 * the find box and the list drive each other: typing looks for a prefix match, and a click writes
 * the item into the box. The buttons set Result and Status and end in done(), which reads Status
 * to tell a button from any other way of closing.
 */
#include "designer/ui/uOpen.h"

#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmOpen::TfrmOpen(QWidget *parent)
    : QDialog(parent)
    , IniFolder(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("TfrmOpen"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(314, 391);

    lblCaption = new QLabel(QStringLiteral("&Select an Item"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    // Lets eventFilter see the Down key before the edit box does.
    edtFind->installEventFilter(this);
    lblCaption->setBuddy(edtFind);
    lstList = new QListWidget(this);
    lstList->setObjectName(QStringLiteral("lstList"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    connect(edtFind, &QLineEdit::textChanged, this, &TfrmOpen::edtFindChange);
    connect(lstList, &QListWidget::itemClicked, this, &TfrmOpen::lstListClick);
    connect(lstList, &QListWidget::itemDoubleClicked, this, &TfrmOpen::btnOKClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOpen::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOpen::btnCancelClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(lblCaption);
    all->addWidget(edtFind);
    all->addWidget(lstList, 1);
    all->addLayout(buttons);
}

QString TfrmOpen::KeyOfTag(int tag)
{
    switch (tag) {
    case 1: return QStringLiteral("LastEDoc");
    case 2: return QStringLiteral("LastReport");
    case 3: return QStringLiteral("BLastLogin");
    default: return QStringLiteral("NewModule");
    }
}

// An item shorter than text cannot match: "in" finds "Invoice", but "invoices" does not. The first
// hit in list order wins.
int TfrmOpen::FindPrefix(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < lstList->count(); ++i)
        if (lstList->item(i)->text().left(text.size()).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TfrmOpen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example after minimising; they must not
    // reset the choice in progress.
    if (event->spontaneous())
        return;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Status.clear();
    const QString last = ReadIniValue(IniFolder, KeyOfTag(Tag));
    if (last.isEmpty())
        return;
    for (int i = 0; i < lstList->count(); ++i) {
        if (lstList->item(i)->text().compare(last, Qt::CaseInsensitive) != 0)
            continue;
        // Setting the text runs edtFindChange, which may select an earlier item with the same
        // prefix. With "Sales Order" above "Sales" and "Sales" remembered, it lands on row 0; the
        // setCurrentRow after it corrects that to row 1.
        edtFind->setText(lstList->item(i)->text());
        lstList->setCurrentRow(i);
        return;
    }
}

void TfrmOpen::edtFindChange()
{
    const int index = FindPrefix(edtFind->text());
    // No match gives row -1, so OK would then return Result -1.
    lstList->setCurrentRow(index);
    if (index < 0)
        lstList->clearSelection();
}

bool TfrmOpen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtFind && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        // With no current row (-1) this goes to row 0; on the last row only the focus moves.
        if (lstList->currentRow() < lstList->count() - 1)
            lstList->setCurrentRow(lstList->currentRow() + 1);
        lstList->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmOpen::lstListClick(QListWidgetItem *item)
{
    if (item)
        edtFind->setText(item->text());
}

void TfrmOpen::btnOKClick()
{
    Result = lstList->currentRow();
    // Set before accept(), because done() treats an empty Status as a close without a choice. It
    // is "Ok" even when no row is selected, so Result decides.
    Status = QStringLiteral("Ok");
    if (Result >= 0) {
        // A failed write only loses the remembered item; the choice itself still goes back to the
        // caller.
        try {
            WriteIniValue(IniFolder, KeyOfTag(Tag), lstList->item(Result)->text());
        } catch (const std::exception &e) {
            ShowMessage(QString::fromStdString(e.what()));
        }
    }
    accept();
}

void TfrmOpen::btnCancelClick()
{
    Result = -1;
    Status = QStringLiteral("Close");
    reject();
}

void TfrmOpen::done(int r)
{
    // Closed by the system menu or Escape: nothing chosen.
    if (Status.isEmpty())
        Result = -1;
    QDialog::done(r);
}

#include "moc_uOpen.cpp"
