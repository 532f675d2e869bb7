/*
 * Shows and edits the list values stored for one field name and document id. The opener sets
 * DatabaseName, FieldName and DocumentId and then calls OpenValueList, which hands them to the
 * model and loads the rows. The model writes a committed cell to the database at once, in a
 * transaction of its own, so there is no later save step. The grid reports the end of an edit to
 * the dialog, which removes a row left blank and goes back from edit mode to browse mode.
 */
#include "entry/ValueListDialog.h"

#include "entry/EntryGuard.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int ValueColumnWidth = 380;
} // namespace

// The rows of one list: key (0 while a new row is not written yet) and value. Writes go to the database when a
// cell's editing is committed.
class TValueListModel : public QAbstractTableModel
{
public:
    struct Row
    {
        qint64 id = 0;
        QString value;
    };

    QString DatabaseName, FieldName, DocumentId;
    bool CaseInsensitive = false;
    QVector<Row> Rows;

    void Load()
    {
        TQuery q(nullptr, DatabaseName);
        // The flag picks between a comparison in lower case and an exact one through the BINARY
        // collation.
        q.SetSQL(CaseInsensitive
                     ? QStringLiteral("SELECT FromListValueid, FromListValue FROM FROMLISTVALUES WHERE LCase(Name) = LCase(:name) "
                                      "AND LCase(TransType) = LCase(:transtype) ORDER BY FromListValueid")
                     : QStringLiteral("SELECT FromListValueid, FromListValue FROM FROMLISTVALUES WHERE Name = :name COLLATE BINARY "
                                      "AND TransType = :transtype COLLATE BINARY ORDER BY FromListValueid"));
        q.ParamByName(QStringLiteral("name")).SetAsString(FieldName);
        q.ParamByName(QStringLiteral("transtype")).SetAsString(DocumentId);
        q.Open();
        // The query is opened before the reset, so if it throws, the rows loaded earlier stay.
        beginResetModel();
        Rows.clear();
        for (; !q.Eof(); q.Next())
            Rows.append({q.Fields(0).AsInteger(), q.Fields(1).AsString()});
        endResetModel();
    }

    // Adds a blank row in memory only and returns its index; the record is inserted when setData
    // gets a text that is not blank.
    int AppendRow()
    {
        beginInsertRows(QModelIndex(), int(Rows.size()), int(Rows.size()));
        Rows.append(Row{});
        endInsertRows();
        return int(Rows.size()) - 1;
    }

    void RemoveRow(int row)
    {
        if (row < 0 || row >= Rows.size())
            return;
        // The record is deleted first: if that throws, the row stays in the grid as well. A row
        // with id 0 has no record, so it just leaves the list.
        if (Rows.at(row).id != 0)
            Write(QStringLiteral("DELETE FROM FROMLISTVALUES WHERE FromListValueid = :id AND Name = :name AND TransType = :transtype"),
                  Rows.at(row).id, QString());
        beginRemoveRows(QModelIndex(), row, row);
        Rows.removeAt(row);
        endRemoveRows();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(Rows.size()); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= Rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return Rows.at(index.row()).value;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
            return QStringLiteral("Value");
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    // Turns a committed text into the matching write: an insert for a row without a key, an update
    // for changed text, and none for blank or unchanged text. The row in memory takes a written
    // text after the write has succeeded, so a failure leaves the old one.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || index.row() >= Rows.size())
            return false;
        Row &row = Rows[index.row()];
        const QString text = value.toString();
        // Blank text touches only the row in memory. Clearing a stored value is thus a delete in
        // two steps: the blank is kept here, and RowEditEnded then removes the record.
        if (text.trimmed().isEmpty()) {
            row.value = text; // removed when its editing ends
        } else if (row.id == 0) {
            try {
                row.id = Insert(text);
                row.value = text;
            } catch (const Exception &) {
                ShowMessage(QStringLiteral("Error : During Addition Of New Value"));
                // The row is still blank with id 0, so it is dropped when its editing ends.
                return false;
            }
        } else if (text != row.value) {
            // Called by the view's editor: a failed write is shown here and the row keeps its stored value.
            const bool written = RunGuarded([&] {
                Write(QStringLiteral("UPDATE FROMLISTVALUES SET FromListValue = :value WHERE FromListValueid = :id AND Name = :name "
                                     "AND TransType = :transtype"),
                      row.id, text);
            });
            if (!written)
                return false;
            row.value = text;
        }
        emit dataChanged(index, index);
        return true;
    }

private:
    TDatabase &Database() const
    {
        TDatabase *db = TDatabase::Find(DatabaseName);
        if (!db)
            throw EDatabaseError(QStringLiteral("No database named %1").arg(DatabaseName));
        return *db;
    }

    // The next key is taken inside the transaction that writes the row, so no other workstation can take it too.
    qint64 Insert(const QString &value)
    {
        TransactionGuard guard(Database());
        TQuery max(nullptr, DatabaseName);
        max.SetSQL(QStringLiteral("SELECT MAX(FromListValueid) AS m FROM FROMLISTVALUES"));
        max.Open();
        // The maximum is taken over the whole table, not this list: with 41 as the highest key the
        // new row gets 42. If the record with the highest key is deleted, its key is given out
        // again.
        const qint64 id = max.Fields(0).AsInteger() + 1;
        TQuery insert(nullptr, DatabaseName);
        insert.SetSQL(QStringLiteral("INSERT INTO FROMLISTVALUES (FromListValueid, TransType, Name, FromListValue) "
                                     "VALUES (:id, :transtype, :name, :value)"));
        insert.ParamByName(QStringLiteral("id")).SetAsFloat(double(id));
        insert.ParamByName(QStringLiteral("transtype")).SetAsString(DocumentId);
        insert.ParamByName(QStringLiteral("name")).SetAsString(FieldName);
        insert.ParamByName(QStringLiteral("value")).SetAsString(value);
        insert.ExecSQL();
        guard.Commit();
        return id;
    }

    // Runs one UPDATE or DELETE in its own transaction. An exception leaves before Commit and goes
    // to the caller, which must then keep its row unchanged.
    void Write(const QString &sql, qint64 id, const QString &value)
    {
        TransactionGuard guard(Database());
        TQuery q(nullptr, DatabaseName);
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("id")).SetAsFloat(double(id));
        q.ParamByName(QStringLiteral("name")).SetAsString(FieldName);
        q.ParamByName(QStringLiteral("transtype")).SetAsString(DocumentId);
        // The DELETE text has no :value parameter, so the value is bound only where the statement
        // names it.
        if (q.ParamNames().contains(QStringLiteral("value")))
            q.ParamByName(QStringLiteral("value")).SetAsString(value);
        q.ExecSQL();
        guard.Commit();
    }
};

// The value grid tells its dialog when a row's editing ends, however it ends (Enter, Escape, another row).
class TValueGrid : public QTableView
{
public:
    using QTableView::QTableView;
    using QTableView::edit;
    std::function<void(int row)> OnEditEnded;
    bool Editing() const { return state() == EditingState; }

protected:
    // Notes the row when an editor really opens, because the current index may have moved on by
    // the time it closes. Overriding this overload would hide the one-argument edit, hence the
    // using line above.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        const bool started = QTableView::edit(index, trigger, event);
        if (started)
            m_editRow = index.row();
        return started;
    }
    // A committed text has reached setData before the editor is closed, so OnEditEnded finds the
    // new value in the model; after Escape it finds the old one. m_editRow is cleared before the
    // call, so an editor that closes during the callback does not report the same row twice.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTableView::closeEditor(editor, hint);
        const int row = m_editRow;
        m_editRow = -1;
        if (row >= 0 && OnEditEnded)
            OnEditEnded(row);
    }

private:
    int m_editRow = -1;
};

TValueListDialog::TValueListDialog(bool caseInsensitive, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_caseInsensitive(caseInsensitive)
{
    resize(310, 215);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("pnlHeader"));
    m_header->setFixedHeight(27);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setFrameShape(QFrame::Panel);
    layout->addWidget(m_header);

    m_model = new TValueListModel;
    m_grid = new TValueGrid(this);
    m_grid->setObjectName(QStringLiteral("grdValues"));
    m_grid->setModel(m_model);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setShowGrid(false);
    // Runs inside the view's own event handling, so an exception is dealt with here instead of
    // passing through Qt.
    m_grid->OnEditEnded = [this](int row) { RunGuarded([&] { RowEditEnded(row); }); };
    layout->addWidget(m_grid, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(4);
    auto button = [&](const char *name, const char *caption, std::function<void()> action) {
        auto *b = new QPushButton(QString::fromLatin1(caption), bottom);
        b->setObjectName(QString::fromLatin1(name));
        // Enter would press an auto-default button of a dialog, and Enter is also the key that
        // commits a cell.
        b->setAutoDefault(false);
        b->setFixedWidth(72);
        connect(b, &QPushButton::clicked, this, Guarded([action] { action(); }));
        buttons->addWidget(b);
        return b;
    };
    button("btnAdd", "&Add", [this] { Add(); });
    button("btnEdit", "&Edit", [this] { EditValue(); });
    button("btnDelete", "&Delete", [this] { DeleteValue(); });
    button("btnClose", "&Close", [this] { reject(); });
    layout->addWidget(bottom);

    BrowseMode();
    ScaleFormToSkin(this);
    ApplySkinColours();
}

TValueListDialog::~TValueListDialog()
{
    // The model has no parent and is deleted here, while the grid, a child widget, is destroyed
    // later by the base class; the grid therefore lets go of the model first.
    m_grid->setModel(nullptr);
    delete m_model;
}

QTableView *TValueListDialog::Grid() const
{
    return m_grid;
}

QStringList TValueListDialog::Values() const
{
    QStringList values;
    for (const TValueListModel::Row &r : m_model->Rows)
        values << r.value;
    return values;
}

void TValueListDialog::ApplySkinColours()
{
    SetRoleColour(this, QPalette::Window, Skin().FormColor);
    SetRoleColour(m_grid, QPalette::Base, Skin().GridBgColor);
    SetRoleColour(m_header, QPalette::Window, Skin().GridFixedColor);
    m_header->setFrameShadow(Skin().Ctrl3d ? QFrame::Raised : QFrame::Plain);
}

// Copies the opener's fields into the model, so a later change to them takes effect at the next
// call. After a failed load it shows a message and returns false.
bool TValueListDialog::OpenValueList()
{
    m_model->DatabaseName = DatabaseName;
    m_model->FieldName = FieldName;
    m_model->DocumentId = DocumentId;
    m_model->CaseInsensitive = m_caseInsensitive;
    // Trimming affects the heading alone; the query uses FieldName as it was set.
    const QString name = m_trimHeaderName ? FieldName.trimmed() : FieldName;
    m_header->setText(QStringLiteral("Values For \"") + name + u'"');
    try {
        m_model->Load();
    } catch (const Exception &) {
        ShowMessage(QStringLiteral("Error : Failed During Initialisation"));
        return false;
    }
    m_grid->setColumnWidth(0, ValueColumnWidth);
    BrowseMode();
    return true;
}

// Selects whole rows and lets no key or click open an editor. The Add and Edit buttons still can,
// since edit(index) does not depend on the triggers.
void TValueListDialog::BrowseMode()
{
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TValueListDialog::EditMode()
{
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void TValueListDialog::Add()
{
    if (!m_allowAdd)
        return;
    m_grid->setFocus();
    // Any row being edited ends first, so the new row's index stays valid.
    if (m_grid->Editing())
        m_grid->setCurrentIndex(QModelIndex());
    const int row = m_model->AppendRow();
    const QModelIndex index = m_model->index(row, 0);
    // Made current while the triggers are still off: with all of them on, the change of cell would
    // already open the editor, ahead of the edit call below.
    m_grid->setCurrentIndex(index);
    EditMode();
    m_grid->edit(index);
}

void TValueListDialog::EditValue()
{
    if (!m_allowEdit)
        return;
    m_grid->setFocus();
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid())
        return;
    EditMode();
    m_grid->edit(index);
}

void TValueListDialog::DeleteValue()
{
    if (!m_allowDelete)
        return;
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid())
        return;
    try {
        // RemoveRow deletes the record before the row, which is why a failure caught here leaves
        // both in place.
        m_model->RemoveRow(index.row());
    } catch (const Exception &) {
        // The row stays as it was.
    }
}

// Runs after an edit, committed or cancelled. A new row given up with Escape is still blank and
// leaves memory only; a stored value that was cleared is deleted from the table too. A failed
// removal is caught so that BrowseMode is still reached.
void TValueListDialog::RowEditEnded(int row)
{
    if (row >= 0 && row < m_model->Rows.size() && m_model->Rows.at(row).value.trimmed().isEmpty()) {
        try {
            m_model->RemoveRow(row);
        } catch (const Exception &) {
            // An empty row that cannot be removed stays.
        }
    }
    BrowseMode();
}

#include "moc_ValueListDialog.cpp"
