/*
 * Two modal-style editors load a list from the last selected field into a grid and, on Ok, write
 * the edited rows into all the selected fields. Loading happens in showEvent; nothing reaches a
 * field before OkClick, which first commits the open cell editor, then checks, clears and refills
 * the lists, and accepts last. The sequence dialog also watches keys, both on its grid and on the
 * cell editors its delegate creates, so that the Active column holds True in one prefixed row at a
 * time. The field pointers are borrowed from the caller and must stay valid while a dialog is
 * open.
 */
#include "inspector/uDefineSequence.h"

#include "designer/DesignObjects.h"
#include "inspector/uListGrid.h"
#include "platform/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace {

// A dialog grid begins with four data rows; a longer list gets one empty row after its entries.
void SizeForEntries(TPropertyListGrid *grid, qsizetype entries)
{
    // Four entries fill the four rows exactly, while five entries give six rows, the last one free
    // for a new entry.
    grid->setRowCount(entries > 4 ? int(entries) + 1 : 4);
}

// The sequence grid's editors: the length of each column, digits only for the starting number.
class SequenceDelegate : public QStyledItemDelegate
{
public:
    SequenceDelegate(QObject *keyWatcher, QObject *parent)
        : QStyledItemDelegate(parent), m_keyWatcher(keyWatcher) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // The base class picks the editor by the cell's data, so the cast below may give null;
        // such an editor is still watched for keys but gets no limits.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            switch (index.column()) {
            case TfrmDefineSequence::Prefix: line->setMaxLength(4); break;
            case TfrmDefineSequence::Description: line->setMaxLength(20); break;
            case TfrmDefineSequence::StartingNo:
                line->setMaxLength(6);
                // The pattern also matches empty text, so a number can be erased again. The line
                // edit owns the validator, which therefore goes away with the editor.
                line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
                break;
            default: break;
            }
        }
        // While a cell is being edited the key events go to the editor and not to the grid, so the
        // watcher has to be installed on each new editor as well.
        editor->installEventFilter(m_keyWatcher);
        return editor;
    }

private:
    QObject *m_keyWatcher;
};

QPushButton *AddButton(QDialog *dialog, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, dialog);
    button->setObjectName(QString::fromLatin1(name));
    // With auto-default off on both buttons, Enter pressed in the grid does not trigger one of
    // them and close the dialog in the middle of an entry.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// ---- Sequences

TfrmDefineSequence::TfrmDefineSequence(const QList<TDesignerField *> &fields, QWidget *parent)
    : QDialog(parent), m_fields(fields)
{
    setObjectName(QStringLiteral("TfrmDefineSequence"));
    setWindowTitle(QStringLiteral("Define Sequence"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(632, 340);
    sgdSequence = new TPropertyListGrid({QStringLiteral("Prefix"), QStringLiteral("Description"),
                                         QStringLiteral("Starting No"), QStringLiteral("Active")},
                                        this);
    sgdSequence->setObjectName(QStringLiteral("sgdSequence"));
    sgdSequence->setRowCount(4);
    sgdSequence->setGeometry(8, 8, 616, 280);
    const int widths[] = {108, 219, 180, 78};
    for (int c = 0; c < 4; ++c)
        sgdSequence->setColumnWidth(c, widths[c]);
    // The view does not take ownership of a delegate, so the grid is passed as its parent. The
    // dialog itself is the key watcher.
    sgdSequence->setItemDelegate(new SequenceDelegate(this, sgdSequence));
    sgdSequence->installEventFilter(this);
    // True only in the last column of a row that has a prefix, so rows without a prefix do not
    // lead to more rows.
    sgdSequence->AddsRowOnTab = [this](int row, int column) {
        return column == Active && !sgdSequence->Cell(row, Prefix).isEmpty();
    };
    btnOk = AddButton(this, "btnOk", QStringLiteral("&Ok"));
    btnCancel = AddButton(this, "btnCancel", QStringLiteral("&Cancel"));
    btnOk->setGeometry(456, 300, 80, 28);
    btnCancel->setGeometry(544, 300, 80, 28);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDefineSequence::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        // The list of the last selected field.
        if (m_fields.isEmpty())
            return;
        // The other three lists are read with value(), which gives an empty text past their end; a
        // field with three prefixes and two descriptions still loads, with the third description
        // empty.
        const TDesignerField *field = m_fields.last();
        SizeForEntries(sgdSequence, field->SequencePrefixes.size());
        for (qsizetype i = 0; i < field->SequencePrefixes.size(); ++i) {
            const int row = int(i);
            sgdSequence->SetCell(row, Prefix, field->SequencePrefixes.value(i));
            sgdSequence->SetCell(row, Description, field->SequenceDescriptions.value(i));
            sgdSequence->SetCell(row, StartingNo, field->SequenceLastNumbers.value(i));
            sgdSequence->SetCell(row, Active, field->SequenceActive.value(i));
        }
        sgdSequence->setCurrentCell(0, 0);
        sgdSequence->setFocus();
    });
}

// Acts on the release of a key, when the editor has already taken the typed character, so the text
// set afterwards replaces it. Cell editors are recognised by their parent, the grid's viewport.
// The event is passed on in either case.
bool TfrmDefineSequence::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && sgdSequence->currentColumn() == Active
        && (watched == sgdSequence || watched->parent() == sgdSequence->viewport())) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Characters and the deleting keys; moving and confirming keys leave the cell.
        const bool character = !key->text().isEmpty() && key->text().at(0).isPrint();
        // Tab and Enter carry control characters and the arrow keys no text, so they fail the
        // print test. Backspace and Delete fail it too, hence the test by key code.
        if (character || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
            RunGuarded([&] { activeKeyReleased(key->key()); });
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDefineSequence::activeKeyReleased(int key)
{
    const int row = sgdSequence->currentRow();
    if (row < 0 || sgdSequence->Cell(row, Prefix).isEmpty())
        return;
    // Any other accepted key means False, so one key press is enough to fill the cell and free
    // text does not remain in it.
    const QString text = key == Qt::Key_T ? QStringLiteral("True") : QStringLiteral("False");
    // Keeps at most one prefixed row at True. With A at True and B at False, T in row B turns A to
    // False and B to True; rows whose Active cell is still empty are left empty.
    if (key == Qt::Key_T)
        for (int r = 0; r < sgdSequence->rowCount(); ++r)
            if (r != row && !sgdSequence->Cell(r, Prefix).isEmpty() && !sgdSequence->Cell(r, Active).isEmpty())
                sgdSequence->SetCell(r, Active, QStringLiteral("False"));
    // An open editor would write its typed text back over the cell when it closes.
    if (auto *editor = qobject_cast<QLineEdit *>(sgdSequence->indexWidget(sgdSequence->currentIndex())))
        editor->setText(text);
    sgdSequence->SetCell(row, Active, text);
}

void TfrmDefineSequence::OkClick()
{
    // Text in an editor that is still open is not yet in the cell, so it is committed before the
    // rows are read.
    sgdSequence->CommitEditor();
    int invalid = 0;
    // Finds rows that have a description but a blank prefix. The last such row wins and is counted
    // from 1: offending rows at index 1 and 3 report record 4. As this runs before the fields are
    // touched, a refused entry changes nothing.
    for (int row = 0; row < sgdSequence->rowCount(); ++row)
        if (sgdSequence->Cell(row, Prefix).trimmed().isEmpty() && !sgdSequence->Cell(row, Description).isEmpty())
            invalid = row + 1;
    if (invalid > 0) {
        ShowMessage(QStringLiteral("Invalid Sequence Entry In Record No : ") + QString::number(invalid));
        return;
    }
    // The four lists are cleared and filled in step, so one index means the same sequence in each
    // of them. Rows without a prefix are skipped and the rest move up; the prefix is stored as
    // typed, since trimming serves the test alone.
    for (TDesignerField *field : m_fields) {
        field->SequencePrefixes.clear();
        field->SequenceDescriptions.clear();
        field->SequenceLastNumbers.clear();
        field->SequenceActive.clear();
        for (int row = 0; row < sgdSequence->rowCount(); ++row) {
            if (sgdSequence->Cell(row, Prefix).trimmed().isEmpty())
                continue;
            field->SequencePrefixes << sgdSequence->Cell(row, Prefix);
            field->SequenceDescriptions << sgdSequence->Cell(row, Description);
            field->SequenceLastNumbers << sgdSequence->Cell(row, StartingNo);
            field->SequenceActive << sgdSequence->Cell(row, Active);
        }
    }
    accept();
}

// ---- Fixed values

TfrmFromList::TfrmFromList(const QList<TDesignerField *> &fields, QWidget *parent)
    : QDialog(parent), m_fields(fields)
{
    setObjectName(QStringLiteral("TfrmFromList"));
    setWindowTitle(QStringLiteral("From List Values !"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(379, 422);
    sgdFromList = new TPropertyListGrid({QStringLiteral("From List Values")}, this);
    sgdFromList->setObjectName(QStringLiteral("sgdFromList"));
    sgdFromList->setRowCount(4);
    sgdFromList->setGeometry(8, 8, 363, 362);
    sgdFromList->setColumnWidth(0, 260);
    sgdFromList->AddsRowOnTab = [this](int row, int) { return !sgdFromList->Cell(row, 0).isEmpty(); };
    btnOk = AddButton(this, "btnOk", QStringLiteral("&Ok"));
    btnCancel = AddButton(this, "btnCancel", QStringLiteral("&Cancel"));
    btnOk->setGeometry(203, 384, 80, 28);
    btnCancel->setGeometry(291, 384, 80, 28);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFromList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        if (m_fields.isEmpty())
            return;
        const TDesignerField *field = m_fields.last();
        SizeForEntries(sgdFromList, field->FromListValues.size());
        // Rows are filled from the top, one value per row, in the order of the field's list.
        for (qsizetype i = 0; i < field->FromListValues.size(); ++i)
            sgdFromList->SetCell(int(i), 0, field->FromListValues.at(i));
        sgdFromList->setCurrentCell(0, 0);
        sgdFromList->setFocus();
    });
}

void TfrmFromList::OkClick()
{
    sgdFromList->CommitEditor();
    // Blank rows are dropped without a message, so the rows "A", "", "B" become the two values "A"
    // and "B". Each value keeps its outer spaces. With no selected field the loop does nothing and
    // the dialog just closes.
    for (TDesignerField *field : m_fields) {
        field->FromListValues.clear();
        for (int row = 0; row < sgdFromList->rowCount(); ++row)
            if (!sgdFromList->Cell(row, 0).trimmed().isEmpty())
                field->FromListValues << sgdFromList->Cell(row, 0);
    }
    accept();
}
