/*
 * Runs a search dialog described by a section of the evaluator's script. The first show calls
 * ConfigureSeek, which reads the section, opens the query through SetupLookup, fills the combo box
 * with search fields and parses the map. Choosing a field leads to cbSearchForExit, which brings
 * its column to the front and remembers the choice. GO, or Enter in the value field, applies the
 * query's current row, either through the map to document fields or as a record id to
 * RecordChosen. Without the section there is neither query nor value field, which later methods
 * test for.
 */
#include "entry/uDataSeek.h"

#include "entry/EntryGuard.h"
#include "entry/UFromListEdit.h"
#include "entry/uICManager.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Drops the first and last character without looking at them, so the value has to be quoted: 'a,b'
// gives a,b. Fewer than two characters give an empty string.
QString Unquoted(const QString &value)
{
    const QString v = value.trimmed();
    return v.size() >= 2 ? v.mid(1, v.size() - 2) : QString();
}

} // namespace

TfrmDataSeek::TfrmDataSeek(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDataSeek"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint);
    resize(608, 253);
    auto *label = new QLabel(QStringLiteral("Search For"), this);
    label->setObjectName(QStringLiteral("lblSearchFor"));
    label->move(16, 16);
    cbSearchFor = new QComboBox(this);
    cbSearchFor->setObjectName(QStringLiteral("cbSearchFor"));
    cbSearchFor->setGeometry(88, 16, 200, 21);
    cbSearchFor->installEventFilter(this);
    auto *equals = new QLabel(QStringLiteral("="), this);
    QFont big = equals->font();
    big.setPointSize(14);
    big.setBold(true);
    equals->setFont(big);
    equals->move(296, 12);
    btnGo = new QPushButton(QStringLiteral("&GO"), this);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    btnGo->setGeometry(568, 16, 32, 21);
    // Enter is dealt with in PreviewKey, so the button must not take it as an automatic default.
    btnGo->setAutoDefault(false);
    connect(btnGo, &QPushButton::clicked, this, [this] { GoChecked(); });
    // This signal comes only from a choice by the user; ConfigureSeek sets the index in code and
    // therefore calls cbSearchForExit itself.
    connect(cbSearchFor, &QComboBox::activated, this, Guarded([this] { cbSearchForExit(); }));
}

TfrmDataSeek::~TfrmDataSeek()
{
    if (m_query)
        m_query->Close();
}

void TfrmDataSeek::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // ConfigureSeek sets m_configured as its first step, so a section that fails is reported once
    // and not tried again on the next show.
    if (!m_configured) {
        try {
            ConfigureSeek(SeekName);
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
    }
}

QString TfrmDataSeek::IniKey() const
{
    // For the TransId inv and the SeekName cust the key is inv>custSearchField.
    return TransId + u'>' + SeekName + QStringLiteral("SearchField");
}

void TfrmDataSeek::ConfigureSeek(const QString &name)
{
    m_configured = true;
    const QStringList *script = Evaluator ? Evaluator->Script : nullptr;
    // The heading has to fill a whole script line in lower case: for the name Cust it is {dataseek
    // cust}. The section runs to the next line that starts with a brace.
    const QString head = QStringLiteral("{dataseek ") + name.toLower() + u'}';
    const qsizetype start = script ? script->indexOf(head) : -1;
    if (start < 0)
        return;
    m_hideColumns.clear();
    m_searchFields.clear();
    m_displayFields.clear();
    // "0" stands for not given; SetupLookup then leaves that measure of the drop-down alone.
    m_gridLeft = m_gridTop = m_gridHeight = m_gridWidth = QStringLiteral("0");
    for (qsizetype i = start + 1; i < script->size() && !script->at(i).startsWith(u'{'); ++i) {
        const QString &line = script->at(i);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        // The line is split at its first := only, so the value may contain more of them.
        const qsizetype at = line.indexOf(QLatin1String(":="));
        if (at < 0)
            continue;
        const QString key = line.left(at).trimmed().toLower();
        const QString value = line.mid(at + 2);
        if (key == u"sql")
            m_sql = Unquoted(value);
        else if (key == u"mapstring")
            m_mapString = Unquoted(value);
        else if (key == u"searchfields")
            m_searchFields = Unquoted(value);
        else if (key == u"displayfields")
            m_displayFields = Unquoted(value);
        else if (key == u"hidecolumns")
            m_hideColumns = Unquoted(value);
        else if (key == u"gridleft")
            m_gridLeft = value.trimmed();
        else if (key == u"gridtop")
            m_gridTop = value.trimmed();
        else if (key == u"gridheight")
            m_gridHeight = value.trimmed();
        else if (key == u"gridwidth")
            m_gridWidth = value.trimmed();
    }
    // This opens the query, whose field names are needed below, so the SQL and the grid measures
    // must have been read by now.
    SetupLookup();
    // The commas at both ends make the test below match whole names: with ,id,name, the field id
    // is hidden but custid is not.
    m_hideColumns = u',' + m_hideColumns.trimmed().toLower() + u',';
    cbSearchFor->clear();
    m_searchOrder.clear();
    const QStringList fields = m_query->FieldNames();
    if (!m_searchFields.isEmpty()) {
        for (const QString &raw : m_searchFields.split(u',')) {
            const QString item = raw.trimmed();
            // An empty name ends the list, whereas a name the query lacks is passed over.
            if (item.isEmpty())
                break;
            int at = -1;
            for (int k = 0; k < fields.size() && at < 0; ++k)
                if (fields.at(k).compare(item, Qt::CaseInsensitive) == 0)
                    at = k;
            if (at < 0)
                continue;
            cbSearchFor->addItem(fields.at(at));
            // m_searchOrder runs parallel to the combo box and holds the column's position counted
            // from 1, as ORDER BY takes it. With the columns code and name, name gets 2.
            m_searchOrder << QString::number(at + 1);
        }
    } else {
        for (const QString &f : fields)
            if (!m_hideColumns.contains(u',' + f.toLower() + u','))
                cbSearchFor->addItem(f);
    }
    ParseMapString();
    if (cbSearchFor->count() > 0)
        cbSearchFor->setCurrentIndex(0);
    // Without a remembered field, the query's own sort order and columns stay until a field is
    // chosen.
    const QString last = ReadIniValue(IniKey());
    if (!last.isEmpty()) {
        cbSearchFor->setCurrentText(last);
        const int i = cbSearchFor->findText(last, Qt::MatchFixedString);
        if (i >= 0)
            cbSearchFor->setCurrentIndex(i);
        cbSearchForExit();
        flValue->setFocus();
    }
}

void TfrmDataSeek::SetupLookup()
{
    m_query = Manager ? Manager->GetNamedQuery(QStringLiteral("flvaluequery"))
                      : TQuery::GetQuery(QStringLiteral("flvaluequery"), DatabaseName, this);
    m_query->Close();
    m_query->SetSQL(m_sql);
    m_query->Open();
    flValue = new TFromListEdit(this);
    flValue->setObjectName(QStringLiteral("flValue"));
    flValue->setGeometry(315, 16, 228, 21);
    flValue->SetText(QString());
    flValue->SetBorderStyle(true);
    flValue->Parser = Evaluator;
    flValue->DataType = u'C';
    flValue->ModeOfEntry = QStringLiteral("FROM LIST");
    flValue->DatabaseName = DatabaseName;
    flValue->SetSearchQuery(m_query);
    if (m_gridLeft != u"0")
        flValue->DropLeft = m_gridLeft.toInt();
    if (m_gridTop != u"0")
        flValue->DropTop = m_gridTop.toInt();
    if (m_gridWidth != u"0")
        flValue->DropWidth = m_gridWidth.toInt();
    if (m_gridHeight != u"0")
        flValue->DropHeight = m_gridHeight.toInt();
    flValue->show();
    // Keys arrive at the inner edit, so the filter has to sit there for PreviewKey to see Enter
    // and Escape first.
    flValue->InnerEdit->installEventFilter(this);
    setTabOrder(cbSearchFor, flValue);
    m_order = m_query->FieldNames();
}

void TfrmDataSeek::ParseMapString()
{
    m_map.clear();
    if (m_mapString.trimmed().isEmpty())
        return;
    // "custname=name, custno=code" gives the pairs (custname, name) and (custno, code), target
    // first and source column second. An item without = raises, and so does the empty one after a
    // closing comma.
    for (const QString &item : m_mapString.split(u',')) {
        const qsizetype at = item.indexOf(u'=');
        if (at < 0)
            throw Exception(QStringLiteral("Invalid map string"));
        m_map << qMakePair(item.left(at).trimmed(), item.mid(at + 1).trimmed());
    }
}

void TfrmDataSeek::cbSearchForExit()
{
    if (!m_query)
        return;
    const QString field = cbSearchFor->currentText();
    const QStringList fields = m_query->FieldNames();
    int number = -1;
    for (int k = 0; k < fields.size(); ++k)
        if (fields.at(k).compare(field, Qt::CaseInsensitive) == 0)
            number = k;
    if (number < 0)
        return;
    m_query->Close();
    const int item = cbSearchFor->currentIndex();
    if (item >= 0 && !m_searchOrder.isEmpty() && item < m_searchOrder.size()) {
        QString sql = m_query->SQL();
        // The earlier ordering is cut off so that a new one replaces it: "select code,name from t
        // order by 1" ends in "order by 2" once name is searched. The match is case-sensitive.
        const qsizetype cut = sql.indexOf(QLatin1String("order "));
        if (cut >= 0)
            sql = sql.left(cut);
        m_query->SetSQL(sql + QStringLiteral(" order by ") + m_searchOrder.at(item));
    }
    m_query->Open();
    flValue->SetSearchQuery(m_query);
    m_order = fields;
    // The searched field goes first and the others keep their order: a, b, c with number 2 becomes
    // c, a, b.
    m_order.move(number, 0);
    WriteIniValue(IniKey(), fields.at(number));
    m_hidden.clear();
    // With display fields given, the others are hidden, except the searched one, which stays
    // visible even when unlisted. Otherwise the fields missing from the combo box are hidden.
    if (!m_displayFields.trimmed().isEmpty()) {
        QStringList shown;
        for (const QString &raw : m_displayFields.split(u','))
            shown << raw.trimmed().toLower();
        for (const QString &f : fields)
            if (!shown.contains(f.toLower()) && f.compare(field, Qt::CaseInsensitive) != 0)
                m_hidden << f;
    } else {
        for (const QString &f : fields)
            if (cbSearchFor->findText(f, Qt::MatchFixedString) < 0)
                m_hidden << f;
    }
    if (QTableView *list = flValue->DropGrid) {
        QHeaderView *h = list->horizontalHeader();
        for (int c = 0; c < fields.size(); ++c) {
            // The header keeps the moves of the previous choice, so each column first returns to
            // its own place. From c, a, b a search on b then gives b, a, c, the same as m_order;
            // without the reset it would give b, c, a.
            h->moveSection(h->visualIndex(c), c);
            list->setColumnHidden(c, m_hidden.contains(fields.at(c)));
        }
        h->moveSection(h->visualIndex(number), 0);
    }
}

// Once a field has been chosen, m_order and m_hidden match the drop-down, so this lists its
// visible columns from left to right.
QStringList TfrmDataSeek::ShownFields() const
{
    QStringList out;
    for (const QString &f : m_order)
        if (!m_hidden.contains(f))
            out << f;
    return out;
}

void TfrmDataSeek::ApplySeek()
{
    if (!m_query || !m_query->Active() || m_query->Eof())
        return;
    // Without a map the row stands for a record of the main table: for the table customer, the id
    // is read from customerid. If the query has no such column, nothing is passed on.
    if (m_map.isEmpty()) {
        const QString idField = MainTableName + QStringLiteral("id");
        if (m_query->HasField(idField) && RecordChosen)
            RecordChosen(m_query->FieldByName(idField).AsFloat());
        return;
    }
    for (const auto &pair : std::as_const(m_map))
        Manager->SetFieldValue(pair.first, TargetRow, m_query->FieldByName(pair.second).AsString());
}

void TfrmDataSeek::btnGoClick()
{
    ApplySeek();
    accept();
}

void TfrmDataSeek::GoChecked()
{
    try {
        btnGoClick();
    } catch (const Exception &e) {
        // A map source that is no field of the query: the message is shown and the dialog stays open.
        ShowMessage(e.Message());
    }
}

// Returns true when the key has been used up. Enter in the value field acts as GO; in the combo
// box it settles the field and moves on to the value. Elsewhere Enter is left to the usual
// handling.
bool TfrmDataSeek::PreviewKey(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget *focus = QApplication::focusWidget();
        // The focus can sit in the control's inner edit instead of the control itself, hence the
        // ancestor test.
        if (flValue && focus && (focus == flValue || flValue->isAncestorOf(focus))) {
            GoChecked();
            return true;
        }
        if (focus == cbSearchFor) {
            RunGuarded([this] { cbSearchForExit(); });
            if (flValue)
                flValue->setFocus();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

bool TfrmDataSeek::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: the dialog sees Enter and Escape before the control with the focus.
    if (event->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmDataSeek::keyPressEvent(QKeyEvent *event)
{
    // Keys that eventFilter has already consumed do not get here, so a key is acted on once.
    if (!PreviewKey(event->key()))
        QDialog::keyPressEvent(event);
}
