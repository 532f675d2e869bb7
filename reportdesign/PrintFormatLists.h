#pragma once
// What the open, save and delete dialogs of the print-format designer share: the stored formats of a mode with
// their owners' descriptions, the owners themselves, and the two-column list that shows the formats.
#include <QList>
#include <QString>

#include <Qt>

class QTreeWidget;
class QWidget;

struct StoredFormat
{
    qint64 DocTableId = 0;
    QString Name;
    QString OwnerId;       // DOCTYPE of a print format, QUERYMASTERID of a form report
    QString Description;   // the owner's TRANSDESC or QUERYNAME; empty when the owner no longer exists
};

struct FormatOwner
{
    QString Id;
    QString Description;
};

// The document types (TRANSID, TRANSDESC ordered by TRANSDESC) or the IViews (QUERYMASTERID, QUERYNAME).
QList<FormatOwner> FormatOwners(const QString &databaseName, bool formReports);
// The DOCTABLE rows of the mode: print formats have a DOCTYPE, form reports a QUERYMASTERID.
QList<StoredFormat> StoredFormats(const QString &databaseName, bool formReports, bool orderedByName);

inline constexpr int FormatIdRole = Qt::UserRole;
inline constexpr int FormatOwnerRole = Qt::UserRole + 1;

// The list "lvFormats" with its two columns for the mode.
QTreeWidget *NewFormatList(QWidget *parent, bool formReports);
void AddFormatItem(QTreeWidget *list, const StoredFormat &format);
// Each column half the list's width less 4 pixels.
void SizeFormatColumns(QTreeWidget *list);
