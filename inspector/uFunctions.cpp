/*
 * Lets the user pick a function from the catalogue by category, read its help and hand its name to
 * the expression window. A catalogue entry is a category letter followed by the name, and the
 * first letter of a category's text is the key to it. Filling the name list strips that letter,
 * and the help search puts it back to find the entry, so the selected category and the listed
 * names must stay in step. The default category is static: closing one dialog writes it and
 * showing the next reads it.
 */
#include "inspector/uFunctions.h"

#include "inspector/uExpWindow.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

TfrmFunctions::TfrmFunctions(TfrmExpWindow *expWindow) : QDialog(expWindow), m_expWindow(expWindow)
{
    setObjectName(QStringLiteral("TfrmFunctions"));
    setWindowTitle(QStringLiteral("Functions !"));
    setModal(true);
    lstCategories = new QListWidget(this);
    lstCategories->setObjectName(QStringLiteral("lstCategories"));
    // The initial of each text is matched against the entries, so a new category needs an initial
    // of its own; "A" is taken for all.
    lstCategories->addItems({QStringLiteral("All"), QStringLiteral("String"), QStringLiteral("Math"),
                             QStringLiteral("Date"), QStringLiteral("Logical"), QStringLiteral("Financial")});
    lstNames = new QListWidget(this);
    lstNames->setObjectName(QStringLiteral("lstNames"));
    lblFunctionName = new QLabel(this);
    lblFunctionName->setObjectName(QStringLiteral("lblFunctionName"));
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chkDefault = new QCheckBox(QStringLiteral("Default"), this);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(lstCategories, &QListWidget::itemClicked, this,
            Guarded([this](QListWidgetItem *item) { ShowCategory(lstCategories->row(item)); }));
    connect(lstNames, &QListWidget::itemClicked, this, Guarded([this](QListWidgetItem *item) { ShowHelp(item->text()); }));
    connect(lstNames, &QListWidget::itemDoubleClicked, this, Guarded([this] { OkClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 360);
    if (expWindow) {
        // Centred on the expression window.
        const QRect over = expWindow->geometry();
        // Uses the size set just above. With the parent at left 100 and 600 wide, the dialog of
        // 480 goes to 100 + 121 / 2 = 160; the + 1 rounds an odd difference up.
        move(over.left() + (over.width() - width() + 1) / 2, over.top() + (over.height() - height() + 1) / 2);
    }
}

TfrmFunctions::~TfrmFunctions() = default;

// For the entries "Sleft" and "Mabs", the letter 's' gives "Left" and 'A' gives "Abs", "Left". An
// empty entry is skipped under a specific letter but yields an empty name under 'A'.
QStringList TfrmFunctions::FunctionsOfCategory(const QStringList &entries, QChar letter)
{
    QStringList names;
    const QChar wanted = letter.toUpper();
    for (const QString &entry : entries)
        if (wanted == u'A' || (!entry.isEmpty() && entry.at(0).toUpper() == wanted)) {
            QString name = entry.mid(1);
            // An entry of just the category letter leaves an empty name, which has no first
            // character to change.
            if (!name.isEmpty())
                name[0] = name.at(0).toUpper();
            names << name;
        }
    // Stable, so names that differ only in case or outer blanks keep their catalogue order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.trimmed().toUpper() < b.trimmed().toUpper();
    });
    return names;
}

QChar TfrmFunctions::categoryLetter() const
{
    const QListWidgetItem *item = lstCategories->currentItem();
    // With no category selected, the search treats the names as coming from all of them.
    return item ? item->text().at(0) : QChar(u'A');
}

void TfrmFunctions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        // The range check also covers -1, which leaves the lists as they are.
        if (DefaultCategory >= 0 && DefaultCategory < lstCategories->count()) {
            lstCategories->setCurrentRow(DefaultCategory);
            ShowCategory(DefaultCategory);
        }
    });
}

void TfrmFunctions::ShowCategory(int index)
{
    if (index < 0 || index >= lstCategories->count())
        return;
    // ShowHelp takes its letter from the current row, so the row must match the names listed, also
    // when the call does not come from a click.
    lstCategories->setCurrentRow(index);
    lstNames->clear();
    lstNames->addItems(FunctionsOfCategory(FunctionCatalogue().Entries, lstCategories->item(index)->text().at(0)));
}

void TfrmFunctions::ShowHelp(const QString &name)
{
    const TFunctionCatalogue &catalogue = FunctionCatalogue();
    const QChar letter = categoryLetter().toUpper();
    lblFunctionName->clear();
    lblDescription->clear();
    // Entries and Helps are parallel lists joined by the index. Under "S" the name "Left" is
    // sought as "SLEFT"; under "All" the letter is ignored, so of equal names in two categories
    // the first one's help is shown. An unknown name leaves both labels blank.
    for (qsizetype i = 0; i < catalogue.Entries.size(); ++i) {
        const QString &entry = catalogue.Entries[i];
        const bool found = letter == u'A' ? entry.mid(1).toUpper() == name.toUpper()
                                          : entry.toUpper() == (QString(letter) + name).toUpper();
        if (found) {
            lblFunctionName->setText(name.toUpper());
            lblDescription->setText(QString(catalogue.Helps[i]).replace(u'"', u'\''));
            return;
        }
    }
}

void TfrmFunctions::OkClick()
{
    const QListWidgetItem *item = lstNames->currentItem();
    if (item && m_expWindow)
        m_expWindow->InsertFunction(item->text());
    // Closes even when no name is selected; then nothing is inserted.
    accept();
}

void TfrmFunctions::done(int result)
{
    // Accept and reject both end in done, so Cancel stores the choice too, and an unchecked box
    // clears an earlier default.
    DefaultCategory = chkDefault->isChecked() ? lstCategories->currentRow() : -1;
    QDialog::done(result);
}

void TfrmFunctions::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // At 480 by 360, half is (480 - 24) / 2 = 228 and the lists are 360 * 55 / 100 = 198 high; the
    // second list runs from 244 to 472, leaving the margin of 8.
    const int margin = 8, half = (width() - 3 * margin) / 2, listHeight = height() * 55 / 100;
    lstCategories->setGeometry(margin, margin, half, listHeight);
    lstNames->setGeometry(2 * margin + half, margin, half, listHeight);
    lblFunctionName->setGeometry(margin, listHeight + 2 * margin, width() - 2 * margin, 18);
    // At height 360 the help starts at 234 and is 85 high, ending 8 above the buttons at 327. In a
    // low window it keeps at least 20.
    lblDescription->setGeometry(margin, listHeight + 2 * margin + 20, width() - 2 * margin,
                                qMax(20, height() - listHeight - 4 * margin - 45));
    const int y = height() - margin - 25;
    chkDefault->setGeometry(margin, y, 100, 25);
    btnCancel->setGeometry(width() - margin - 75, y, 75, 25);
    btnOk->setGeometry(btnCancel->x() - 80, y, 75, 25);
}
