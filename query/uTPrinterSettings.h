#pragma once
// TPrinterSettings: the page set-up of one print format or one IView (paper, paper source, orientation, copies,
// margins, a custom paper size, and whether the print dialog is offered before printing). It stores nothing itself:
// its callers load the fields from their rows, show the dialog or apply the set-up to the printer
// (query/ui/uTPrinterSettingsWindow.h), and write the fields back after an accepted dialog. The margins go to the
// print engine's margin operations, not to the printer.
//
// This half holds the fields, the paper list, the checks of the dialog's entries and the mapping onto a page layout.
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <optional>

class TQuery;

class TPrinterSettings
{
public:
    TPrinterSettings();

    QString PaperSize;                 // a name of the paper list (compared without regard to case)
    QString PaperSource;               // "Auto sheet feeder" or "Manual feed"
    QString Orientation;               // "Portrait" or "Landscape"
    double LeftMargin = 0, TopMargin = 0, BottomMargin = 0, RightMargin = 0;  // inches
    int Copies = 0;
    double CustomWidth = 0, CustomLength = 0;   // inches, for the paper "Custom"; 0 for other papers
    bool ShowPrinterDialog = false;
    QString Caption;                   // of the dialog

    // The paper names in the order shown and their printer paper codes ("" for the three custom papers).
    const QStringList &PaperNames() const { return m_names; }
    const QStringList &PaperCodes() const { return m_codes; }
    static const QStringList &PaperSources();

    // "Custom" compared trimmed and in any case: the paper whose width and length the user types.
    static bool IsFreeCustomPaper(const QString &name);
    // The position of the name in the paper list (exact, then in any case); -1 when it is not there.
    int PaperIndex(const QString &name) const;

    // The paper size the printer gets; none when the name is not in the list (the printer keeps its paper).
    std::optional<QPageSize> PageSize() const;
    // The orientation the printer gets: "LANDSCAPE" and "PORTRAIT" (also the old spelling "POTRAIT") in any case,
    // without blanks; none for any other text (the printer keeps its orientation).
    std::optional<QPageLayout::Orientation> PageOrientation() const;
    // layout with the paper size and the orientation of the set-up; what the set-up leaves is kept.
    QPageLayout MapToLayout(QPageLayout layout) const;
    // The source as the dialog shows it: manual when the text is "MANUAL FEED" in any case.
    bool ManualFeed() const;
    // The orientation as the dialog shows it: landscape when the trimmed text is "LANDSCAPE" in any case.
    bool ShownAsLandscape() const;

    // The fields as the parameters of the caller's UPDATE: :paper, :source, :orientation, :copies, :width,
    // :length, :dialog ("T" or "F"), :left, :right, :top and :bottom.
    void BindParams(TQuery &q) const;

    // The checks of an accepted custom size: the message to show, or "" when the value is allowed.
    static QString CheckCustomWidth(double inches);
    static QString CheckCustomLength(double inches);

private:
    QStringList m_names, m_codes;
};
