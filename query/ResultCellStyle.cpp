/*
 * Works out the look of one grid cell in layers, where a later layer overrides an earlier one: the
 * grid's font in black, the column's font, the cell's own font, the style codes, and finally the
 * colours of the current cell. The order of these steps is therefore part of the result. Alignment
 * and the pictures of column 0 are settled separately at the end.
 */
#include "query/ResultCellStyle.h"

#include "foundation/uSkin.h"
#include "query/uKorvexQuery.h"

namespace {

// Codes only switch attributes on, so a bold column font stays bold under "[i]". They may stand
// anywhere in the text, in either case, and "[bu]" sets both bold and underline.
void ApplyStyleCodes(QFont &font, const QString &codes)
{
    const QString t = codes.toLower();
    if (t.contains(QLatin1String("[b]")) || t.contains(QLatin1String("[bu]")))
        font.setBold(true);
    if (t.contains(QLatin1String("[i]")))
        font.setItalic(true);
    if (t.contains(QLatin1String("[u]")) || t.contains(QLatin1String("[bu]")))
        font.setUnderline(true);
    if (t.contains(QLatin1String("[s]")))
        font.setStrikeOut(true);
}

} // namespace

TResultCellStyle ResultCellStyle(const TKorvexQuery &engine, int col, int row, bool current, const QFont &gridFont)
{
    TResultCellStyle style;
    style.Font = gridFont;
    style.Text = Qt::black;
    const ResultGrid *grid = engine.Grid();
    if (!grid)
        return style;
    const bool dataRow = row >= grid->FixedRows();
    if (dataRow) {
        // The first entry for the column wins. Family and size are taken only when given, but the
        // four attributes and the colour are always replaced, which can also switch off bold set
        // in the grid's font.
        for (const TRCRecord &f : engine.ColumnFonts()) {
            if (f.ColumnNo != col)
                continue;
            if (!f.FontName.trimmed().isEmpty())
                style.Font.setFamily(f.FontName.trimmed());
            if (f.FontSize > 0)
                style.Font.setPointSize(f.FontSize);
            style.Font.setBold(f.Font.bold());
            style.Font.setItalic(f.Font.italic());
            style.Font.setUnderline(f.Font.underline());
            style.Font.setStrikeOut(f.Font.strikeOut());
            style.Text = f.FontColor;
            break;
        }
    }
    // The row's tag supplies the codes unless a cell font brings its own; the two are not
    // combined.
    QString codes = grid->Tag(row);
    for (const TCellFont &cf : engine.CellFonts()) {
        if (cf.Col != col || cf.Row != row)
            continue;
        // Without "=" the whole text is style codes, such as "[b][gt]"; otherwise it is a list
        // such as "fontsize=12,fontstyle=[b]". A list without fontstyle leaves the tag's codes in
        // force.
        if (!cf.FontText.contains(u'=')) {
            codes = cf.FontText;
            break;
        }
        for (const QString &item : cf.FontText.split(u',')) {
            const QString name = item.section(u'=', 0, 0).trimmed().toLower();
            const QString value = item.section(u'=', 1).trimmed();
            if (name == QLatin1String("fontname") && !value.isEmpty())
                style.Font.setFamily(value);
            else if (name == QLatin1String("fontsize") && value.toInt() > 0)
                style.Font.setPointSize(value.toInt());
            else if (name == QLatin1String("fontstyle"))
                codes = value;
            else if (name == QLatin1String("fontcolor")) {
                try {
                    const QColor c = VclTextToColor(value);
                    if (c.isValid())
                        style.Text = c;
                } catch (const std::exception &) {
                    // Not a colour: the font keeps its colour.
                }
            }
        }
        break;
    }
    ApplyStyleCodes(style.Font, codes);
    const QString t = codes.toLower();
    // One colour code takes effect, "[l]" before the red ones and "[gt]" last, and it overrides
    // the colours of the column and cell fonts.
    if (t.contains(QLatin1String("[l]")))
        style.Text = Qt::black;
    else if (t.contains(QLatin1String("[bt]")) || t.contains(QLatin1String("[cb]")) || t.contains(QLatin1String("[st]")))
        style.Text = QColor(128, 0, 0);
    else if (t.contains(QLatin1String("[gt]")))
        style.Text = QColor(0, 128, 0);

    if (dataRow)
        style.Background = row % 2 == 1 ? ResultOddRowColour : ResultEvenRowColour;
    else
        style.Background = ResultGridColour;
    // Must follow the colour steps, or the current cell would lose its white on black. The font
    // stays as worked out.
    if (current) {
        style.Text = Qt::white;
        style.Background = Qt::black;
    }

    if (!dataRow) {
        style.Alignment = Qt::AlignHCenter | Qt::AlignTop;
    } else if (col > 0) {
        // Alignments start with grid column 1, hence col - 1. A missing or unknown entry means
        // left.
        const QString a = engine.Alignments().value(col - 1).trimmed().toLower();
        style.Alignment = (a == QLatin1String("c") ? Qt::AlignHCenter : a == QLatin1String("r") ? Qt::AlignRight
                                                                                                : Qt::AlignLeft)
            | Qt::AlignTop;
    }
    if (col == 0) {
        style.MarkPicture = grid->Mark(row) == QLatin1String(".");
        style.DrillPicture = row != 0 && engine.NextQueryColumn > 0
            && !grid->Cell(engine.NextQueryColumn, row).trimmed().isEmpty();
    }
    return style;
}
