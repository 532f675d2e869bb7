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

    // Header values from the dialog.
    QString TransId, TransDesc, Company, Module;

    // The description of the structure with that id (trimmed, without regard to case); the id when there is none.
    QString StructureDescOf(const QString &id);
    // The caption of the structure's DC number n; n when there is none.
    QString FrameCaptionOf(const QString &n);
    // "Add", "Less", "Highest", "Lowest", "Inc", "Dec", "Replace" by the first character, else empty.
    static QString UpdateTypeText(const QString &updateType);

    // Each lays its printout out as a report of its own and answers it.
    SddBandReport &ButtonReport();
    SddBandReport &FillGridReport();
    SddBandReport &MasterDetailReport();
    SddBandReport &GeneratorMapReport();
    SddBandReport &GroupMapReport();

    // The bands of the last printout laid out, in order, with the kind of each.
    struct Placed
    {
        // "Title", "Button", "GroupHeader", "Purpose", "MapHeading", "MapRow", "Row", "GroupFooter"
        QString kind;
        SddBand band;
    };
    const QList<Placed> &Bands() const { return m_bands; }
    SddBandReport *Report() { return m_report.get(); }

private:
    SddBandReport &start(const QString &name, bool pageNumbers = true, bool structureHeading = true);
    void add(const QString &kind, const SddBand &band);
    TQuery &work();
    // The first value of the look-up, empty when it finds no row.
    QString lookUp(const QString &sql, const QVariantMap &params);
    // The mapping row of a fill grid: its SQL text or IView, its mapping pairs line by line.
    void fillGridMappingRows(const QString &name, bool fromIView, SddBand &band);
    // True at a group's first row; the group before it gets its closing rule.
    bool startsGroup(const QString &name);
    void endGroup();
    void purposeRow(TQuery &q);

    QString m_databaseName;
    std::unique_ptr<TQuery> m_work, m_mapWork;
    std::unique_ptr<SddBandReport> m_report;
    QList<Placed> m_bands;
    bool m_inGroup = false;
    QString m_group;
};
