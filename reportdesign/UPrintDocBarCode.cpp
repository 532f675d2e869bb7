/*
 * Lets the user write the bar-code template line by line, picking placeholders from the field
 * names of the format it was given. The constructor fills the controls from the PrintFormat, and
 * from then on the edits live in the controls alone. Double clicks and the two table buttons go
 * through InsertLine, which writes at the caret of the memo. Ok() checks the folder first and then
 * copies lines, folder and extension back together, so a cancelled or refused dialog leaves the
 * format as it was.
 */
#include "reportdesign/UPrintDocBarCode.h"

#include "platform/Dialogs.h"
#include "platform/ui/Guard.h"
#include "reportdesign/PrintFormat.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Keeps a reference to the format, not a copy, so the format must outlive the dialog.
TPrintDocBarCodefrm::TPrintDocBarCodefrm(PrintFormat &format, QWidget *parent) : QDialog(parent), m_format(format)
{
    setObjectName(QStringLiteral("TPrintDocBarCodefrm"));
    setWindowTitle((format.IsFormReport() ? QStringLiteral("Form Report Designer") : QStringLiteral("Print Format Designer"))
                   + QStringLiteral(" - Bar Code Specifications"));

    ListBoxFieldName = new QListWidget(this);
    ListBoxFieldName->setObjectName(QStringLiteral("ListBoxFieldName"));
    MemoBarCode = new QPlainTextEdit(this);
    MemoBarCode->setObjectName(QStringLiteral("MemoBarCode"));
    MemoBarCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Sends the key presses of Edit2 through eventFilter() before the line edit handles them.
    Edit2->installEventFilter(this);

    auto *table = new QGroupBox(this);
    table->setObjectName(QStringLiteral("grpTable"));
    btnTableStart = new QPushButton(QStringLiteral("Table &Start"), table);
    btnTableStart->setObjectName(QStringLiteral("btnTableStart"));
    btnTableEnd = new QPushButton(QStringLiteral("Table &End"), table);
    btnTableEnd->setObjectName(QStringLiteral("btnTableEnd"));
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->addWidget(btnTableStart);
    tableLayout->addWidget(btnTableEnd);

    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(ListBoxFieldName, 1);
    top->addWidget(MemoBarCode, 2);
    auto *files = new QFormLayout;
    files->addRow(QStringLiteral("File Save Path"), Edit1);
    files->addRow(QStringLiteral("File Extension"), Edit2);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(files, 1);
    bottom->addWidget(table);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    layout->addLayout(buttons);
    resize(560, 400);

    // Every field of the owner, then every column of every SQL field.
    ListBoxFieldName->addItems(format.FieldNames);
    for (const auto &sql : format.SqlFields)
        ListBoxFieldName->addItems(sql->ColumnNames);
    // The line end added after the last line is the one Ok() takes off again: lines A and B load
    // as "A\nB\n", split into A, B and an empty string, and are stored as A and B.
    if (!format.BarCodeLines.isEmpty())
        MemoBarCode->setPlainText(format.BarCodeLines.join(u'\n') + u'\n');
    if (!format.BarCodeSavePath.isEmpty())
        Edit1->setText(format.BarCodeSavePath);
    if (!format.BarCodeFileExt.isEmpty())
        Edit2->setText(format.BarCodeFileExt);

    // A double click on the field QTY writes the line {QTY}.
    connect(ListBoxFieldName, &QListWidget::itemDoubleClicked, this,
            Guarded([this](QListWidgetItem *item) { InsertLine(u'{' + item->text() + u'}'); }));
    connect(btnTableStart, &QPushButton::clicked, this, Guarded([this] { InsertLine(QStringLiteral("{TableStart}")); }));
    connect(btnTableEnd, &QPushButton::clicked, this, Guarded([this] { InsertLine(QStringLiteral("{TableEnd}")); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { Ok(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintDocBarCodefrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit1->setFocus();
}

bool TPrintDocBarCodefrm::eventFilter(QObject *watched, QEvent *event)
{
    // The extension takes at most three characters: once it holds three, only Backspace gets through.
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        // Keys without printable text, such as the arrows and Tab, pass at any length. With "txt"
        // in the box a typed letter is swallowed by returning true.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Backspace && !key->text().isEmpty() && key->text().at(0).isPrint()
            && Edit2->text().size() > 2)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Inserts at the caret, replacing a selection if there is one, and adds a line end so that the
// placeholder closes its line. The focus goes back to the memo so that typing can go on there.
void TPrintDocBarCodefrm::InsertLine(const QString &text)
{
    MemoBarCode->textCursor().insertText(text + u'\n');
    MemoBarCode->setFocus();
}

void TPrintDocBarCodefrm::Ok()
{
    QString path = Edit1->text().trimmed();
    // The blank test comes first because QDir takes an empty path as the current directory, which
    // exists.
    if (path.isEmpty() || !QDir(path).exists()) {
        ShowMessage(QStringLiteral("Invalid Path ...  Please Check the Path"));
        Edit1->setFocus();
        return;
    }
    // The stored folder ends in a separator. A forward slash already there counts as one, even
    // where the platform's own separator is a backslash.
    const QChar separator = QDir::separator();
    if (!path.endsWith(separator) && !path.endsWith(u'/'))
        path += separator;
    // An empty memo splits into one empty string, which is removed below, so no lines are stored.
    QStringList lines = MemoBarCode->toPlainText().split(u'\n');
    // The memo's last line end closes the last line; it starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    m_format.BarCodeLines = lines;
    m_format.BarCodeSavePath = path;
    m_format.BarCodeFileExt = Edit2->text().trimmed();
    accept();
}
