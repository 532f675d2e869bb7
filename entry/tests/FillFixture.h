/*
 * Builds the design, tables and definition rows that the fill tests run on, and the helpers that
 * fill and read grids. Design adds the extra fields and the second grid, and SetUp then extends
 * the database once the base fixture has prepared it. A test inserts its definitions through
 * FillGridRow, MapRow and InputSql, triggers a fill, and compares the text from RowsOf. The three
 * definition helpers write for transaction SD and draw their ids from one shared counter, so a
 * later call gets a higher id.
 */
#pragma once
// The sales docket with a second grid for the fill, seek and bulk-post tests: frame 4 "Lines" (Item, Qty) gains a
// group column Grp and a RepeatCount column; frame 5 "Picked" (SDPICKED, a grid tabbed with Lines) has PItem,
// PQty and PDouble, whose expression doubles PQty, and PGrp, PLine and TargetTransid for bulk posting. DocNo may not
// be empty. A STOCK table offers items to pick.
#include "entry/tests/DocumentWindowFixture.h"

#include "designer/DesignObjects.h"

class FillFixture : public DocumentWindowFixture
{
protected:
    void Design() override
    {
        // Enters the field in both docs.objects and docs.objectList, and returns it so that
        // decimals or an expression can be set afterwards. The caption is taken from Name, which
        // the constructor must therefore have set.
        auto add = [this](TDesignerField *f, TDesignerFrame *in, const QString &type, int width) {
            f->Parent = in;
            f->DataType = type;
            f->DataWidth = width;
            f->SetLabelCaption(f->Name);
            f->SavedHeight = 20;
            f->SavedWidth = 80;
            docs.objects.emplace_back(f);
            docs.objectList << f;
            return f;
        };
        add(new TDesignerField(QStringLiteral("Grp"), &docs.doc), docs.lines, QStringLiteral("Character"), 10);
        add(new TDesignerField(QStringLiteral("RepeatCount"), &docs.doc), docs.lines, QStringLiteral("Numeric"), 3);
        TDesignerFrame *picked = docs.AddGridFrame(QStringLiteral("Picked"), QStringLiteral("SDPICKED"));
        add(new TDesignerField(QStringLiteral("PItem"), &docs.doc), picked, QStringLiteral("Character"), 30);
        TDesignerField *q = add(new TDesignerField(QStringLiteral("PQty"), &docs.doc), picked, QStringLiteral("Numeric"), 10);
        // Two decimals are why a stock quantity of 5 is expected back as 5.00.
        q->Decimals = 2;
        TDesignerField *d = add(new TDesignerField(QStringLiteral("PDouble"), &docs.doc), picked, QStringLiteral("Numeric"), 10);
        d->Decimals = 2;
        d->Expression = QStringLiteral("PQty*2");
        add(new TDesignerField(QStringLiteral("PGrp"), &docs.doc), picked, QStringLiteral("Character"), 10);
        add(new TDesignerField(QStringLiteral("PLine"), &docs.doc), picked, QStringLiteral("Character"), 10);
        add(new TDesignerField(QStringLiteral("TargetTransid"), &docs.doc), picked, QStringLiteral("Character"), 5);
        docs.docNo->AllowEmpty = FalseText;
        // The panel of Lines is pressed before AddFrame, so that Picked joins it there as a tab.
        docs.doc.Layout.PressPanel(docs.linesSplit, QPoint(1, 1));
        docs.doc.Layout.AddFrame(picked);
    }

    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        docs.Exec("CREATE TABLE STOCK (StockId Double, ItemName Text(30), Qty Double, Mark Text(1))");
        // FILLGRID must already exist here, so the base SetUp runs first.
        docs.Exec("ALTER TABLE FILLGRID ADD ValidateRow Text(1)");
    }

    // A FILLGRID row of the sales docket.
    void FillGridRow(const QString &name, int target, int source, const QString &multi, const QString &autoShow = "f",
                     const QString &group = {}, const QString &fromQuery = "f")
    {
        // ValidateRow is not in the column list and stays null unless a test updates it. The
        // values are bound, so a name may contain a quote.
        docs.Exec("INSERT INTO FILLGRID (FillGridiD, TransiD, Name, TargetFrameNo, SourceFrameNo, MultiSelect, AutoShow, "
                  "GroupField, FromKorvexQuery) VALUES (:id, 'SD', :n, :t, :s, :m, :a, :g, :q)",
                  {{"id", ++m_key}, {"n", name}, {"t", target}, {"s", source}, {"m", multi}, {"a", autoShow},
                   {"g", group}, {"q", fromQuery}});
    }
    void MapRow(const QString &option, const QString &source, const QString &target, const QString &collate = {})
    {
        docs.Exec("INSERT INTO SQLGRIDMAP (SQLGridmapid, OptionName, Transid, SourceFieldName, TargetfieldName, "
                  "CollateType) VALUES (:id, :o, 'SD', :s, :t, :c)",
                  {{"id", ++m_key}, {"o", option}, {"s", source}, {"t", target}, {"c", collate}});
    }
    void InputSql(const QString &name, const QString &sql)
    {
        // The offset leaves the ids distinct, because m_key still rises on each call: with m_key
        // at 0 the first row gets 101.
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText) VALUES (:id, 'SD', :n, :s)",
                  {{"id", ++m_key + 100}, {"n", name}, {"s", sql}});
    }
    void Stock(int id, const QString &item, double qty)
    {
        // Mark is left null. The id need not be unique; one test gives three items the same
        // StockId.
        docs.Exec("INSERT INTO STOCK (StockId, ItemName, Qty) VALUES (:i, :n, :q)", {{"i", id}, {"n", item}, {"q", qty}});
    }

    static TKorvexGrid *Grid(TFRMGenInputForm *w, int frame)
    {
        // The cast gives null when the frame is not a grid, so callers pass 4 or 5.
        return qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(frame));
    }
    // The filled rows of a grid, their named cells joined by "|".
    static QStringList RowsOf(TKorvexGrid *g, const QStringList &columns)
    {
        QStringList out;
        for (int r = 1; r < g->RowCount(); ++r) {
            // Row 0 holds the headings. A row in state 0 counts as unfilled and is skipped, so a
            // test for blank rows has to look at RowCount instead.
            if (g->GetRowState(r) == 0)
                continue;
            QStringList cells;
            for (const QString &c : columns)
                cells << g->Cells(g->FindColumn(c), r);
            out << cells.join(u'|');
        }
        return out;
    }
    static void SetRow(TKorvexGrid *g, int row, const QStringList &columns, const QStringList &values)
    {
        // Rows are appended until the index exists: for row 3 the grid grows to a RowCount of 4.
        // The values list must be at least as long as the columns list.
        while (g->RowCount() <= row)
            g->AppendRow();
        for (int i = 0; i < columns.size(); ++i)
            g->SetCells(g->FindColumn(columns[i]), row, values[i]);
    }

    int m_key = 0;
};
