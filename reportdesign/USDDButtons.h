#pragma once
// The host form of the solution-definition printouts of a structure's buttons and automations: the button list,
// the fill grids with their mappings, the master-detail maps, the transaction generator maps and the transaction
// group maps, each a report of its own on the band engine.
#include "reportdesign/SddBandReport.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class TQuery;

class TfrmSDDButtons
{
public:
    static inline const QString Caption = QStringLiteral("SDD Buttons");

    explicit TfrmSDDButtons(const QString &databaseName);
    ~TfrmSDDButtons();

    // Header values from the dialog; the change-request form also shows the project's data.
    QString TransId, TransDesc, Company, Module;
    QString Project, ProjectIncharge, DocNo;

    // The description of the structure with that id (trimmed, without regard to case); the id when there is none.
    QString StructureDescOf(const QString &id);
    // The caption of the structure's DC number n; n when there is none.
    QString FrameCaptionOf(const QString &n);
    // "Add", "Less", "Highest", "Lowest", "Inc", "Dec", "Replace" by the first character, else empty.
    static QString UpdateTypeText(const QString &updateType);
    // The text of an expression id; empty when there is none.
    QString ExpressionText(const QString &exprId);
    // "Num", "Date", "Chr" by the letter, else empty.
    static QString DataTypeText(const QString &letter);
    // Paper size, orientation, font and font size of an IView.
    static QString ReportSettingsText(const QString &paperSize, const QString &orientation, const QString &fontName,
                                      const QString &fontSize);
    // The labels of a column's or a sub-total's set flags, joined by ", ".
    static QString ColumnAttributes(TQuery &column);
    static QString SubTotalAttributes(TQuery &subTotal);

    // Each lays its printout out as a report of its own and answers it.
    SddBandReport &ButtonReport();
    SddBandReport &FillGridReport();
    SddBandReport &MasterDetailReport();
    SddBandReport &GeneratorMapReport();
    SddBandReport &GroupMapReport();
    // The IView's definition with a drawn sample of its output, over the report rows of its QUERYMASTER row
    // crossed with the row numbers below rowBound; of the structure's IViews when transId is not empty.
    SddBandReport &IViewReport(const QString &queryMasterId, int rowBound, const QString &transId);
    SddBandReport &ChangeRequestReport();
    // The structure's print formats with their selected fields, SQL fields and templates; templates holds each
    // format's template file in the order the formats print (DOCNAME, then DOCTABLEID).
    SddBandReport &PrintFormatReport(const QStringList &templates);
    // The formats of a structure in print order: DOCTABLEID, DOCNAME, DOCTYPE, TRANSDESC.
    static QString PrintFormatSQL();

    // The sample output's continuation markers, their line width and box height.
    static inline const QString MarkerOut = QString(QChar(0x21B5));
    static inline const QString MarkerIn = QString(QChar(0x21B3));
    static constexpr qreal SampleBreak = 875, SampleLeft = 35, SampleBoxHeight = 20;

    // The bands of the last printout laid out, in order, with the kind of each.
    struct Placed
    {
        // "Title", "Button", "GroupHeader", "Purpose", "MapHeading", "MapRow", "Row", "GroupFooter", "Sample",
        // "SectionHeading"
        QString kind;
        SddBand band;
    };
    const QList<Placed> &Bands() const { return m_bands; }
    SddBandReport *Report() { return m_report.get(); }

private:
    // A new report of that name; the footer ends with the structure's description unless footerName is given.
    SddBandReport &start(const QString &name, bool pageNumbers = true, bool structureHeading = true,
                         const QString &footerName = QString());
    void add(const QString &kind, const SddBand &band, bool newPage = false);
    TQuery &work();
    // The first value of the look-up, empty when it finds no row.
    QString lookUp(const QString &sql, const QVariantMap &params);
    // The mapping row of a fill grid: its SQL text or IView, its mapping pairs line by line.
    void fillGridMappingRows(const QString &name, bool fromIView, SddBand &band);
    // True at a group's first row; the group before it gets its closing rule.
    bool startsGroup(const QString &name);
    void endGroup();
    void purposeRow(TQuery &q);
    SddBand sampleOutput(const QString &queryMasterId);

    QString m_databaseName;
    std::unique_ptr<TQuery> m_work, m_mapWork;
    std::unique_ptr<SddBandReport> m_report;
    QList<Placed> m_bands;
    bool m_inGroup = false;
    QString m_group;
};
