/*
 * States by worked examples what the evaluator may expect of its services. Each fixture gets its
 * object from the factory in a member initializer, and as gtest builds a new fixture for every
 * test, records made in one test do not reach the next when Make returns a new object. Within a
 * suite the order is fixed: declare it, define its tests, then register them by name. The stock
 * suite also changes the current values shared by the program, and puts them back afterwards.
 */
#pragma once
// Contract tests of the document services that the document evaluator uses (expr/DocServices.h). Every
// implementation passes them: the in-memory ones of testing/ and the real store, grid, result grid and stock
// valuer of the later subsystems. Include this header in one test file of a binary and instantiate a suite with
// a factory type:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Memory, DocumentStoreContract, ::testing::Types<MyStoreFactory>);
//
// Factories (static members):
//   DocumentStore: std::unique_ptr<IDocumentStore> Make() - a new document whose definition has the field "name"
//     (type "c", header frame 1) and the grid fields "item" (type "n", frame 2, column 1) and "qty" (type "n",
//     frame 2, column 2), and no records.
//   GridFrame: std::unique_ptr<IGridFrame> Make(columns, rows) - a grid with one heading row; columns are
//     (name, type letter 'C'/'N'/'D') pairs, rows the cell texts of the data rows.
//   QueryResult: std::unique_ptr<IQueryResult> Make(rows) - row 0 the headings, then the result rows.
//   StockValuer: std::unique_ptr<IStockValuer> Make(); Receive(valuer, item, date, quantity, value, recordId)
//     and Issue(valuer, item, date, quantity, recordId) record movements.
#include "expr/DocServices.h"
#include "foundation/CurrentValues.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include <memory>

// ---------------------------------------------------------------------------------------------------------------
// Document store

template <class Factory>
class DocumentStoreContract : public ::testing::Test
{
protected:
    // The tests reach this through this->, since a member of a template base class is not found by
    // its bare name.
    std::unique_ptr<IDocumentStore> store = Factory::Make();
};
TYPED_TEST_SUITE_P(DocumentStoreContract);

TYPED_TEST_P(DocumentStoreContract, FieldsAreFoundByNameInAnyCaseAndRow)
{
    IDocumentStore &s = *this->store;
    // The third argument is the row, followed by the value, the frame and the column. The record
    // is stored for row 2 alone, so the lookup in row 1 must give -1.
    s.StoreField(QStringLiteral("Qty"), u'n', 2, QStringLiteral("7"), 2, 2, 0);
    EXPECT_EQ(s.IndexOfField(QStringLiteral("qty"), 1), -1);
    const int index = s.IndexOfField(QStringLiteral("QTY"), 2);
    // A fatal check, because FieldAt must not be called with -1.
    ASSERT_GE(index, 0);
    EXPECT_EQ(s.FieldAt(index).Value, QStringLiteral("7"));
    EXPECT_EQ(s.GetFieldValue(QStringLiteral("qty"), 2), QStringLiteral("7"));
    // An unknown name gives an empty text rather than an error; a null QString passes too, as it
    // compares equal to an empty one.
    EXPECT_EQ(s.GetFieldValue(QStringLiteral("nosuch"), 1), QString());

    // The name is now spelled in another case, yet it must reach the same record. The loop below
    // counts the records of that name and must find one, not two.
    s.StoreField(QStringLiteral("qty"), u'n', 2, QStringLiteral("9"), 2, 2, 0);
    EXPECT_EQ(s.GetFieldValue(QStringLiteral("qty"), 2), QStringLiteral("9")) << "an existing record is updated";
    int records = 0;
    for (int i = 0; i < s.FieldCount(); ++i)
        records += s.FieldAt(i).FieldName.compare(u"qty", Qt::CaseInsensitive) == 0 ? 1 : 0;
    EXPECT_EQ(records, 1);
}

TYPED_TEST_P(DocumentStoreContract, StoreFieldByNameTakesTheDefinition)
{
    IDocumentStore &s = *this->store;
    // The call names neither type nor frame, so "n" and 2 can only come from the document's
    // definition.
    s.StoreFieldByName(QStringLiteral("item"), 1, QStringLiteral("42"));
    const int index = s.IndexOfField(QStringLiteral("item"), 1);
    ASSERT_GE(index, 0);
    const TFieldRec &rec = s.FieldAt(index);
    EXPECT_EQ(rec.FieldType.toLower(), u'n');
    EXPECT_EQ(rec.FrameNo, 2);
    EXPECT_EQ(rec.Value, QStringLiteral("42"));
}

TYPED_TEST_P(DocumentStoreContract, AppendedRowHoldsEveryFieldOfTheFrame)
{
    IDocumentStore &s = *this->store;
    // Rows are numbered from 1 within the frame, so two calls on an empty document give rows 1 and
    // 2. Both grid fields must have a record in each row, with an empty value.
    s.AppendEmptyRow(2);
    s.AppendEmptyRow(2);
    for (const char *name : {"item", "qty"}) {
        EXPECT_GE(s.IndexOfField(QString::fromLatin1(name), 1), 0) << name;
        EXPECT_GE(s.IndexOfField(QString::fromLatin1(name), 2), 0) << name;
        EXPECT_EQ(s.GetFieldValue(QString::fromLatin1(name), 2), QString()) << name;
    }
    EXPECT_EQ(s.IndexOfField(QStringLiteral("name"), 2), -1) << "fields of other frames are not added";
}

TYPED_TEST_P(DocumentStoreContract, DeletedRowGoesAndLaterRowsMoveUp)
{
    IDocumentStore &s = *this->store;
    for (int row = 1; row <= 3; ++row) {
        s.AppendEmptyRow(2);
        // The append already made this record, so the call fills in its value: rows 1, 2 and 3
        // hold 10, 20 and 30.
        s.StoreField(QStringLiteral("item"), u'n', row, QString::number(row * 10), 2, 1, 0);
    }
    // With row 2 gone, the 30 of row 3 is found in row 2, and row 3 no longer has a record.
    s.DeleteRow(2, 2);
    EXPECT_EQ(s.GetFieldValue(QStringLiteral("item"), 1), QStringLiteral("10"));
    EXPECT_EQ(s.GetFieldValue(QStringLiteral("item"), 2), QStringLiteral("30"));
    EXPECT_EQ(s.IndexOfField(QStringLiteral("item"), 3), -1);
}

// A new test must be named here as well as defined, as gtest instantiates the registered names.
REGISTER_TYPED_TEST_SUITE_P(DocumentStoreContract, FieldsAreFoundByNameInAnyCaseAndRow,
                            StoreFieldByNameTakesTheDefinition, AppendedRowHoldsEveryFieldOfTheFrame,
                            DeletedRowGoesAndLaterRowsMoveUp);

// ---------------------------------------------------------------------------------------------------------------
// Grid frame

template <class Factory>
class GridFrameContract : public ::testing::Test
{
protected:
    // With the heading as row 0, "bolt" is row 1, the empty row is 2 and "nut" is 3. The empty row
    // is there for the row state test.
    std::unique_ptr<IGridFrame> grid = Factory::Make(
        {{QStringLiteral("Item"), u'C'}, {QStringLiteral("Qty"), u'N'}},
        {{QStringLiteral("bolt"), QStringLiteral("1,250.5")}, {QString(), QString()}, {QStringLiteral("nut"), QStringLiteral("3")}});
};
TYPED_TEST_SUITE_P(GridFrameContract);

TYPED_TEST_P(GridFrameContract, ColumnsAreFoundTrimmedInAnyCase)
{
    EXPECT_EQ(this->grid->FindColumn(QStringLiteral(" qty ")), 1);
    EXPECT_EQ(this->grid->FindColumn(QStringLiteral("ITEM")), 0);
    EXPECT_EQ(this->grid->FindColumn(QStringLiteral("rate")), -1);
    // The letter's case is left to the implementation, so both sides are compared in upper case.
    EXPECT_EQ(this->grid->GetColumnDataType(1).toUpper(), u'N');
    EXPECT_EQ(this->grid->GetColumnDataType(0).toUpper(), u'C');
}

TYPED_TEST_P(GridFrameContract, RowsCountTheHeadingAndNumericCellsLoseSeparators)
{
    EXPECT_EQ(this->grid->GetFixedRows(), 1);
    // One heading row and three data rows make 4.
    EXPECT_EQ(this->grid->GetRowCount(), 4);
    // Arguments are column, then row. "1,250.5" loses its comma because Qty is a numeric column,
    // so the text can be converted to a number.
    EXPECT_EQ(this->grid->GetCellValue(1, 1), QStringLiteral("1250.5"));
    EXPECT_EQ(this->grid->GetCellValue(0, 3), QStringLiteral("nut"));
    EXPECT_EQ(this->grid->GetRowState(1), 1);
    EXPECT_EQ(this->grid->GetRowState(2), 0) << "an empty row";
    EXPECT_EQ(this->grid->GetCellId(0, 1), 0) << "no identifier remembered";
}

TYPED_TEST_P(GridFrameContract, CellsOutsideTheGridAreEmpty)
{
    // Valid columns are 0 to 1 and valid rows 0 to 3. The pairs step just past each end, far past
    // the last row, and below zero; each must give an empty text and identifier 0.
    const QList<QPair<int, int>> outside = {{0, 4}, {1, 99}, {2, 1}, {-1, 1}, {0, -1}};
    for (const auto &[column, row] : outside) {
        EXPECT_EQ(this->grid->GetCellValue(column, row), QString()) << column << "," << row;
        EXPECT_EQ(this->grid->GetCellId(column, row), 0) << column << "," << row;
    }
}

REGISTER_TYPED_TEST_SUITE_P(GridFrameContract, ColumnsAreFoundTrimmedInAnyCase,
                            RowsCountTheHeadingAndNumericCellsLoseSeparators, CellsOutsideTheGridAreEmpty);

// ---------------------------------------------------------------------------------------------------------------
// Query result

template <class Factory>
class QueryResultContract : public ::testing::Test
{
protected:
    // The amount has a separator on purpose: a query result returns the text as it stands, whereas
    // a grid frame strips it from numeric cells.
    std::unique_ptr<IQueryResult> result = Factory::Make(
        {{QStringLiteral("Party"), QStringLiteral("Amount")}, {QStringLiteral("Acme"), QStringLiteral("1,000.00")}});
};
TYPED_TEST_SUITE_P(QueryResultContract);

TYPED_TEST_P(QueryResultContract, CellsByColumnAndRowWithTheHeadingRow)
{
    EXPECT_EQ(this->result->RowCount(), 2);
    EXPECT_EQ(this->result->ColCount(), 2);
    EXPECT_EQ(this->result->Cell(0, 0), QStringLiteral("Party"));
    EXPECT_EQ(this->result->Cell(1, 1), QStringLiteral("1,000.00"));
    // The first argument is the column, so this asks for column 5 of an existing row, and the next
    // line for row 9 of an existing column.
    EXPECT_EQ(this->result->Cell(5, 1), QString()) << "outside the grid";
    EXPECT_EQ(this->result->Cell(0, 9), QString()) << "outside the grid";
}

REGISTER_TYPED_TEST_SUITE_P(QueryResultContract, CellsByColumnAndRowWithTheHeadingRow);

// ---------------------------------------------------------------------------------------------------------------
// Stock valuer. Item 7: 10 received on 01/04/2024 at 100, 10 on 10/04/2024 at 300, 5 issued on 15/04/2024.

template <class Factory>
class StockValuerContract : public ::testing::Test
{
protected:
    // Only the start of the financial year is changed, on a copy of the current values, and it is
    // set before any movement is recorded. The fifth argument of Receive is the value of the whole
    // receipt, not a rate: 100 for 10 pieces is a rate of 10, and 300 for 10 is a rate of 30. The
    // last argument is the record identifier that the exclusion test uses.
    void SetUp() override
    {
        m_saved = Current();
        CurrentValues values = m_saved;
        values.FinYrSt = QDate(2024, 4, 1);
        SetCurrent(values);
        Factory::Receive(*valuer, 7, QDate(2024, 4, 1), 10, 100, 501);
        Factory::Receive(*valuer, 7, QDate(2024, 4, 10), 10, 300, 502);
        Factory::Issue(*valuer, 7, QDate(2024, 4, 15), 5, 503);
    }
    // The current values outlive the fixture, so without this later tests would run with the
    // changed financial year.
    void TearDown() override { SetCurrent(m_saved); }

    // Built with the fixture, so it exists by the time SetUp records the movements.
    std::unique_ptr<IStockValuer> valuer = Factory::Make();

private:
    CurrentValues m_saved;
};
TYPED_TEST_SUITE_P(StockValuerContract);

TYPED_TEST_P(StockValuerContract, CostRateByMethod)
{
    IStockValuer &v = *this->valuer;
    v.SetExcludeRecordId(0);
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("f"), 5, QDate(2024, 4, 12), 7), 10) << "oldest layer first";
    // The first 10 pieces come from the older layer for 100 and the other 5 from the newer one at
    // 30 each, which makes 250 over 15, about 16.67.
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("f"), 15, QDate(2024, 4, 12), 7), (100 + 5 * 30) / 15.0);
    // The issue of 15/04 lies after the date asked for and does not count, so the average is (100
    // + 300) / (10 + 10) = 20.
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("w"), 4, QDate(2024, 4, 12), 7), 20) << "400 over 20";
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("w"), 0, QDate(2024, 4, 12), 7), 0) << "quantity 0";
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("x"), 4, QDate(2024, 4, 12), 7), 0) << "another method";
    // On 05/04 only the first receipt has happened, so the average is 100 / 10.
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("w"), 4, QDate(2024, 4, 5), 7), 10) << "only movements to the date";
}

TYPED_TEST_P(StockValuerContract, ExcludedRowIsLeftOut)
{
    IStockValuer &v = *this->valuer;
    // Leaving out receipt 501 leaves 10 pieces worth 300, a rate of 30. The setting stays on the
    // valuer between calls, so it is set back to 0, which matches no record here, before the full
    // average of 20 is expected.
    v.SetExcludeRecordId(501);
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("w"), 1, QDate(2024, 4, 12), 7), 30);
    v.SetExcludeRecordId(0);
    EXPECT_DOUBLE_EQ(v.GetCostRate(QStringLiteral("w"), 1, QDate(2024, 4, 12), 7), 20);
}

TYPED_TEST_P(StockValuerContract, StockValueAndClosingStockFillTheBalances)
{
    IStockValuer &v = *this->valuer;
    v.SetExcludeRecordId(0);
    // Two pieces at the average rate of 20. The balances read next belong to this call and cover
    // the whole stock to the date, not just the two pieces.
    EXPECT_DOUBLE_EQ(v.GetStockValue(QStringLiteral("w"), 2, QDate(2024, 4, 12), 7), 40);
    EXPECT_DOUBLE_EQ(v.LastBalances().OpQty, 20);
    EXPECT_DOUBLE_EQ(v.LastBalances().OpValue, 400);

    // The returned number is 0 even though 20 - 5 = 15 pieces remain; the caller reads the outcome
    // from the balances, with receipts and issues kept apart.
    EXPECT_DOUBLE_EQ(v.GetClosingStock(QStringLiteral("w"), QDate(2024, 4, 30), 7), 0);
    const IStockValuer::Balances b = v.LastBalances();
    EXPECT_DOUBLE_EQ(b.RecQty, 20);
    EXPECT_DOUBLE_EQ(b.RecValue, 400);
    EXPECT_DOUBLE_EQ(b.IssQty, 5);
}

TYPED_TEST_P(StockValuerContract, CheckStockRefusesAnIssueThatLeavesStockNegative)
{
    IStockValuer &v = *this->valuer;
    QString value;
    // The answer comes back in value: "T" when the issue fits, otherwise a message naming the
    // first day that goes short. Here 20 received less 5 issued leaves 15, and taking all of it
    // down to 0 is allowed.
    v.CheckStock(QStringLiteral("16/04/2024"), QString(), value, QString(), 0, 15, QStringLiteral("w"), 0, 7);
    EXPECT_EQ(value, QStringLiteral("T")) << "15 of the 15 left";
    v.CheckStock(QStringLiteral("05/04/2024"), QString(), value, QString(), 0, 11, QStringLiteral("w"), 0, 7);
    EXPECT_EQ(value, QStringLiteral("Not enough stock on 05/04/2024")) << "10 on hand that day";
    // On 12/04 there are 20 on hand and 16 would leave 4, but the issue of 5 on 15/04 then brings
    // the stock to -1. The check must look past the day of the issue, and it names the later day.
    v.CheckStock(QStringLiteral("12/04/2024"), QString(), value, QString(), 0, 16, QStringLiteral("w"), 0, 7);
    EXPECT_EQ(value, QStringLiteral("Not enough stock on 15/04/2024")) << "the later issue of 5 goes short";

    // The row being changed issued 6 on 16/04: its old quantity comes back before the new one is taken.
    TypeParam::Issue(v, 7, QDate(2024, 4, 16), 6, 504);
    // After the issue of 6 there are 9 left; giving the old 6 back makes 15, so a new quantity of
    // 15 fits and the 16 of the next call does not.
    v.CheckStock(QStringLiteral("16/04/2024"), QStringLiteral("16/04/2024"), value, QStringLiteral("2"), 6, 15,
                 QStringLiteral("w"), 7, 7);
    EXPECT_EQ(value, QStringLiteral("T"));
    v.CheckStock(QStringLiteral("16/04/2024"), QStringLiteral("16/04/2024"), value, QStringLiteral("2"), 6, 16,
                 QStringLiteral("w"), 7, 7);
    EXPECT_EQ(value, QStringLiteral("Not enough stock on 16/04/2024"));
}

TYPED_TEST_P(StockValuerContract, StockAgeGivesOneQuantityPerRange)
{
    IStockValuer &v = *this->valuer;
    v.SetExcludeRecordId(0);
    QString value;
    // On 20/04 the receipt of 10/04 is 10 days old and still falls in 0-10, so the upper bound is
    // included. The receipt of 01/04 is 19 days old, and the issue took its 5 from that older
    // layer, leaving 5.
    v.GetStockAge(QStringLiteral("0-10,11-30,31-60"), value, QDate(2024, 4, 20), 7);
    const QStringList ages = v.AgeQuantities();
    // A fatal check, because the lines below index the list. A range without stock still needs its
    // own entry of 0.
    ASSERT_EQ(ages.size(), 3);
    EXPECT_EQ(ages[0].toDouble(), 10) << "received on 10/04";
    EXPECT_EQ(ages[1].toDouble(), 5) << "the older layer after the issue of 5";
    EXPECT_EQ(ages[2].toDouble(), 0);
}

REGISTER_TYPED_TEST_SUITE_P(StockValuerContract, CostRateByMethod, ExcludedRowIsLeftOut,
                            StockValueAndClosingStockFillTheBalances, CheckStockRefusesAnIssueThatLeavesStockNegative,
                            StockAgeGivesOneQuantityPerRange);
