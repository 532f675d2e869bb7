#pragma once
// The field-list printout of one transaction structure: DC by DC a ruled table of its fields (name, caption, type
// and width, mode of entry, source, attributes, validation) with each field's expression or SQL text and its purpose
// on lines of their own, and the sub-form settings of the DCs that are not normal ones.
#include "reportdesign/SddBandReport.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class TQuery;

class TfrmSDDFieldList
{
public:
    static inline const QString Caption = QStringLiteral("SDD Field Lists");
    // The field table's column edges: Sl No, Field Name, Caption, Datatype/Width, Mode Of Entry, source,
    // Attributes, Validate Expression.
    static constexpr qreal Columns[] = {0, 30, 120, 215, 290, 370, 475, 590, SddBandReport::BandWidth};
    static constexpr int ColumnCount = 8;

    explicit TfrmSDDFieldList(const QString &databaseName);
    ~TfrmSDDFieldList();

    // Header values and options from the dialog.
    QString TransId, TransDesc, Company, Module;
    bool WithHiddenFields = false;
    bool DCsOnNewPage = false;
    bool ShowExprnSQL = false;

    // The field statement: every field with "With Hidden Fields", else those not hidden.
    static QString FieldSQL(bool withHidden);
    // The trimmed value, or two blanks when it is empty.
    static QString BlankIfEmpty(const QString &value);
    // "Num 12,2", "Chr 30", "Date" or empty.
    static QString DataTypeText(const QString &type, const QString &width, const QString &decimals);
    // "table/ field/ link", the last part dropped without a link field, empty without all three.
    static QString SourceText(const QString &table, const QString &field, const QString &link);
    // The labels of the flags that are set on the field row, joined by ", ".
    static QString AttributesText(TQuery &field);

    // Lays the printout out; the bands placed, in order, with the kind of each.
    SddBandReport &Build();
    struct Placed
    {
        // "GroupHeader", "SubFormHeading", "SubFormData", "DCPurpose", "Detail", "Exprn", "Purpose", "GroupFooter"
        QString kind;
        SddBand band;
        bool newPage = false;
    };
    const QList<Placed> &Bands() const { return m_bands; }
    SddBandReport *Report() { return m_report.get(); }

private:
    void add(const QString &kind, const SddBand &band, bool newPage = false);
    void addSubFormRows(qint64 frameNo, const QString &frameType);
    // The first value of the look-up, empty when it finds no row.
    QString lookUp(const QString &sql, const QVariantMap &params);
    // The text of an expression id: of this structure, or of any when transId is empty.
    QString expression(const QVariant &exprId, const QString &transId);

    QString m_databaseName;
    std::unique_ptr<TQuery> m_work;
    std::unique_ptr<SddBandReport> m_report;
    QList<Placed> m_bands;
};
