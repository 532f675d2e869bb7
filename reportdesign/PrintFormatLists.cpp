/*
 * Reads the owners and stored formats of one mode from the database and shows them in a two-column
 * tree. StoredFormats runs FormatOwners first and joins the two results in memory, so each format
 * carries its owner's description. The formReports flag picks both the tables and the headings, so
 * a caller passes the same value to the query and to the list.
 */
#include "reportdesign/PrintFormatLists.h"

#include "platform/TQuery.h"

#include <QHeaderView>
#include <QTreeWidget>

QList<FormatOwner> FormatOwners(const QString &databaseName, bool formReports)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(formReports ? QStringLiteral("SELECT QUERYMASTERID as id, QUERYNAME as descr FROM QUERYMASTER")
                         : QStringLiteral("SELECT TRANSID as id, TRANSDESC as descr FROM TRANSDEFMASTER ORDER BY TRANSDESC"));
    q.Open();
    QList<FormatOwner> owners;
    for (; !q.Eof(); q.Next())
        owners.append({q.FieldByName(QStringLiteral("id")).AsString().trimmed(),
                       q.FieldByName(QStringLiteral("descr")).AsString()});
    return owners;
}

QList<StoredFormat> StoredFormats(const QString &databaseName, bool formReports, bool orderedByName)
{
    const QList<FormatOwner> owners = FormatOwners(databaseName, formReports);
    TQuery q(nullptr, databaseName);
    // Both statements alias their owner column to "owner", which lets the loop below read either
    // mode the same way.
    QString sql = formReports ? QStringLiteral("Select DOCTABLEID, DOCNAME, QUERYMASTERID as owner from DOCTABLE "
                                               "WHERE QUERYMASTERID IS NOT NULL")
                              : QStringLiteral("Select DOCTABLEID, DOCNAME, DOCTYPE as owner from DOCTABLE "
                                               "WHERE DOCTYPE IS NOT NULL");
    if (orderedByName)
        sql += QStringLiteral(" ORDER BY UCASE(DOCNAME)");
    q.SetSQL(sql);
    q.Open();
    QList<StoredFormat> formats;
    for (; !q.Eof(); q.Next()) {
        StoredFormat f;
        f.DocTableId = q.FieldByName(QStringLiteral("DOCTABLEID")).AsInteger();
        f.Name = q.FieldByName(QStringLiteral("DOCNAME")).AsString();
        f.OwnerId = q.FieldByName(QStringLiteral("owner")).AsString().trimmed();
        // Ids are trimmed on both sides and compared without case, so "po1 " finds "PO1". A format
        // without a matching owner stays in the result with an empty description.
        for (const FormatOwner &o : owners)
            if (o.Id.compare(f.OwnerId, Qt::CaseInsensitive) == 0) {
                f.Description = o.Description;
                break;
            }
        formats << f;
    }
    return formats;
}

QTreeWidget *NewFormatList(QWidget *parent, bool formReports)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lvFormats"));
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(formReports ? QStringList{QStringLiteral("Form Reports"), QStringLiteral("Information Views")}
                                      : QStringList{QStringLiteral("Print Documents"),
                                                    QStringLiteral("Transaction Structures")});
    return list;
}

void AddFormatItem(QTreeWidget *list, const StoredFormat &format)
{
    // Constructing the item with the list as parent appends it and hands its ownership to the
    // list.
    auto *item = new QTreeWidgetItem(list, QStringList{format.Name, format.Description});
    item->setData(0, FormatIdRole, format.DocTableId);
    item->setData(0, FormatOwnerRole, format.OwnerId);
}

void SizeFormatColumns(QTreeWidget *list)
{
    // A list 400 pixels wide gives two columns of 196. The width is read once, so a later resize
    // needs another call.
    const int half = list->width() / 2 - 4;
    list->setColumnWidth(0, half);
    list->setColumnWidth(1, half);
}
