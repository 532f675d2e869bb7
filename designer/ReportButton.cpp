/*
 * Keeps a tool bar button's caption, design name and option rows, and supplies the standard tool
 * bar together with the test for captions it replaces. A caption change runs through SetCaption,
 * which stores the text before it tells the views, and a click goes out through OnSelect. The
 * standard set and the replaced captions are separate tables, so a caption changed in one has to
 * be changed in the other.
 */
#include "designer/ReportButton.h"

void TReportButton::SetCaption(const QString &text)
{
    // The name box wins over the report's caption; with neither at hand the name is empty, and an
    // empty text is refused.
    const QString name = IViewName ? IViewName() : (Report ? Report->Caption : QString());
    if (text == name)
        return;
    Caption = text;
    Name = text;
    if (CaptionView)
        CaptionView(text);
    if (TreeNode)
        TreeNode(text);
}

void TReportButton::AddOption(const QString &type, const QString &value)
{
    // All four lists grow together, so that one index still reads one whole option.
    OptionColumns << QString();
    OptionColumnValues << QString();
    OptionTypes << type;
    OptionValues << value;
}

void TReportButton::Click()
{
    if (OnSelect)
        OnSelect(this);
}

const QList<TStandardButton> &StandardButtons()
{
    // Built on the first call and then kept, so the reference handed out stays valid.
    static const QList<TStandardButton> set{
        {QStringLiteral("&Load Transaction"), false, {}},
        {QStringLiteral("Printer &Settings"), true, {}},
        {QStringLiteral("&Options"), true,
         {{QStringLiteral("&Prior"), true, {}},
          {QStringLiteral("&Next"), true, {}},
          {QStringLiteral("Change Paramvalue"), true, {}},
          {QStringLiteral("&Graph"), true, {}},
          {QStringLiteral("Mark/Unmark"), false, {}},
          {QStringLiteral("Mark All/UnMark All"), false, {}},
          {QStringLiteral("Send To Excel"), true, {}},
          {QStringLiteral("Set Factor"), true, {}}}},
        {QStringLiteral("Previe&w"), true,
         {{QStringLiteral("Preview Report"), true, {}}, {QStringLiteral("Preview Document"), true, {}}}},
        {QStringLiteral("P&rint"), true,
         {{QStringLiteral("&Print Report"), true, {}},
          {QStringLiteral("Print in Dos Mode"), true, {}},
          {QStringLiteral("Print &Document"), true, {}}}},
        {QStringLiteral("&Close"), true, {}},
    };
    return set;
}

bool IsStandardButtonCaption(const QString &caption)
{
    // The replaced captions: the standard ones except the two marking buttons, which the implementer keeps.
    static const QStringList replaced{
        QStringLiteral("&load transaction"), QStringLiteral("printer &settings"), QStringLiteral("&options"),
        QStringLiteral("&prior"), QStringLiteral("&next"), QStringLiteral("change paramvalue"),
        QStringLiteral("&graph"), QStringLiteral("send to excel"), QStringLiteral("set factor"),
        QStringLiteral("previe&w"), QStringLiteral("preview report"), QStringLiteral("preview document"),
        QStringLiteral("p&rint"), QStringLiteral("&print report"), QStringLiteral("print in dos mode"),
        QStringLiteral("print &document"), QStringLiteral("&close")};
    // The "&" counts in the comparison: " &OPTIONS " is found, "Options" is not.
    return replaced.contains(caption.toLower().trimmed());
}
