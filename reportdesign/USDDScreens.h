#pragma once
// The screen-layout printout of one transaction structure: a title with the structure's header data and its DC
// table, then DC after DC a mock-up of the entry screen: a labelled box per field of an ordinary DC, a drawn grid
// of columns for a grid DC, its columns wrapped into row blocks with continuation markers.
#include "reportdesign/SddBandReport.h"

#include <QString>
#include <QStringList>

#include <memory>

class TfrmSDD
{
public:
    static inline const QString Caption = QStringLiteral("Solution Definition Document Reports");
    // The continuation markers at the end of a row block and at the start of the next.
    static inline const QString MarkerOut = QString(QChar(0x21B5));
    static inline const QString MarkerIn = QString(QChar(0x21B3));
    static constexpr qreal WrapWidth = SddBandReport::BandWidth;

    explicit TfrmSDD(const QString &databaseName);

    // Header values from the dialog.
    QString TransId, TransDesc, Company, Module;
    // One "T"/"F" per data container, indexed by DC number minus one.
    QStringList GridFlags;
    bool DCsOnNewPage = false;
    // The title box.
    QString DocNo, PreparedBy, PreparedDate, RevisionNo;

    // Reads the structure's TRANSDEFMASTER row (by description), its purpose and its DCs.
    void LoadStructureHeader();
    // The grid flags of an ASGRIDS text: the first character of each comma-separated entry.
    static QStringList SplitGridFlags(const QString &asGrids);

    // Lays the printout out; the bands placed, in order, with the kind of each.
    SddBandReport &Build();
    struct Placed
    {
        QString kind;   // "Title", "Purpose", "ScreenLayout", "GroupHeader", "DCPurpose", "Detail", "GroupFooter"
        SddBand band;
        bool newPage = false;
    };
    const QList<Placed> &Bands() const { return m_bands; }
    SddBandReport *Report() { return m_report.get(); }

private:
    struct Field
    {
        QString name, caption, purpose;
        int width = 0;
        int frameNo = 0;
    };
    struct FrameRow
    {
        QString name, type, asGrid, table;
        bool found = false;
    };

    void add(const QString &kind, const SddBand &band, bool newPage = false);
    SddBand titleBand(bool withPurpose) const;
    SddBand gridBand(const QList<Field> &fields) const;
    SddBand fieldBand(const Field &field) const;
    QString dcName(int frameNo) const;
    bool isGrid(int frameNo) const;

    QString m_databaseName;
    QString m_frameCount, m_purpose;
    QStringList m_dcCaptions;
    QList<FrameRow> m_frames;   // indexed by DC number minus one
    bool m_headerFound = false;
    std::unique_ptr<SddBandReport> m_report;
    QList<Placed> m_bands;
};
