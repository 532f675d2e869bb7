// Print formats and form reports written to DOCTABLE, DOCCOLDEF and INPUTSQL and read back.
#include "reportdesign/tests/PrintFormatFixture.h"

#include "designer/DesignerKeys.h"

#include <QDir>
#include <QFile>

// Saves one format with a value in nearly every part, compares the raw rows and the layout file,
// then loads it into a second object and saves that one again. The second round shows that reading
// and writing undo each other.
TEST_F(PrintFormatTest, DocumentFormatWritesEveryOwnerFieldAndItsSqlFieldAndReadsThemBack)
{
    auto f = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    // The field lists run in parallel: one index stands for the same field in the names, the flags
    // and the types. The position is looked up by name, and the assertion keeps a -1 from being
    // used as an index.
    const int amount = f->FieldNames.indexOf(QStringLiteral("Amount"));
    ASSERT_GE(amount, 0);
    f->FieldSuppressZero[amount] = QStringLiteral("True");
    f->FieldColumnTotal[amount] = QStringLiteral("True");
    f->FieldCollateType[amount] = QStringLiteral("Sum");
    // Each parameter starts with the type letter of its field: C for the character field Party, D
    // for the date DocDate. The letter is dropped on saving, which leaves "PARTY,DOCDATE". The
    // quoted 'ABC' shows that literals in the query survive.
    AddSql(*f, QStringLiteral("select Item, Qty, Note from SDLINES where Party = :Party and Note = 'ABC'"),
           {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Note")}, {QStringLiteral("CPARTY"), QStringLiteral("DDOCDATE")});
    f->FormatName = QStringLiteral("Invoice.rtf");
    f->LayoutText = QStringLiteral("{\\rtf1 Invoice {DocNo}\\par}");
    // Stored without the spaces around it, as "Cash".
    f->OptionName = QStringLiteral(" Cash ");
    f->AutoGrow = true;
    Save(*f);

    // The save puts the new keys into the object. Zero means not yet stored, and the queries below
    // would find nothing with it.
    const qint64 docTableId = f->DocTableId;
    const qint64 sqlId = f->SqlFields.front()->InputSQLId;
    ASSERT_NE(docTableId, 0);
    ASSERT_NE(sqlId, 0);
    const QString sql = QString::number(sqlId);
    // Owner fields in their order with INPUTSQLID 0, then the SQL field's columns with its id and frame 5.
    const QStringList columnRows = {
        "0|DocNo|1|C|20|0|F|F|NULL|1",       "0|DocDate|1|D|10|0|F|F|NULL|2",   "0|Party|1|C|50|0|F|F|NULL|3",
        "0|Unit|1|C|10|0|F|F|NULL|4",        "0|Amount|2|N|10|2|T|T|Sum|5",     "0|Remarks|2|C|200|0|F|F|NULL|6",
        "0|Note|3|C|50|0|F|F|NULL|7",        "0|Item|4|C|30|0|F|F|NULL|8",      "0|Qty|4|N|5|0|F|F|NULL|9",
        sql + "|Item|5|C|15|0|F|F|NULL|1",   sql + "|Qty|5|C|15|0|F|F|NULL|2",  sql + "|Note|5|C|15|0|F|F|NULL|3"};
    // Ordering by INPUTSQLID puts the owner's rows, which have 0, ahead of those of the query.
    // ROWORDER starts at 1 again in each group: 1 to 9, then 1 to 3.
    const QString columnsSql = QStringLiteral(
        "select INPUTSQLID, COLUMNNAME, FRAMENO, DATATYPE, WIDTH, DECIML, SUPPRESSZERO, COLUMNTOTAL, COLLATETYPE, "
        "ROWORDER from DOCCOLDEF where DOCTABLEID = :d order by INPUTSQLID, ROWORDER");
    EXPECT_EQ(fx->Rows(columnsSql, {{"d", docTableId}}), columnRows);
    // A document format is keyed by TRANSID and leaves QUERYMASTERID null; a form report does the
    // reverse.
    EXPECT_EQ(fx->Rows(QStringLiteral("select TRANSID, QUERYMASTERID, FIELDNAME, SQLTEXT, PARAMFIELDS from INPUTSQL "
                                      "where INPUTSQLID = :s"), {{"s", sqlId}}),
              QStringList{"SD|NULL|Invoice.rtf|select Item, Qty, Note from SDLINES where Party = :Party and Note = "
                          "'ABC'|PARTY,DOCDATE"});
    // The stored layout ends in a line break that LayoutText did not have. With the text mode off,
    // the second text column stays null.
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCNAME, DOCTYPE, PRINTDOCFORMAT, PRINTDOCFORMATTEXT, AUTOGROW, AUTOSIZE, "
                                      "FORMREPORTNAME, QUERYMASTERID, PGCOLUMN, PaperOrientation, NoOfCopies, "
                                      "ShowPrinterDialog, OptionName from DOCTABLE")),
              QStringList{"Invoice.rtf|SD|{\\rtf1 Invoice {DocNo}\\par}\r\n|NULL|T|F|NULL|NULL|NULL|Portrait|1|T|Cash"});
    // The save also writes the layout to a file in the working folder, and there without the added
    // line break.
    QFile file(QDir::current().filePath(QStringLiteral("Invoice.rtf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\\rtf1 Invoice {DocNo}\\par}"));
    file.close();

    // A separate object, so whatever it holds has come from the database and not from f.
    auto g = Open(QStringLiteral("PrintDoc"), QStringLiteral("Invoice.rtf"), QStringLiteral("Sales Docket"));
    EXPECT_EQ(g->DocTableId, docTableId);
    EXPECT_EQ(g->OwnerId, QStringLiteral("SD"));
    EXPECT_FALSE(g->TextMode);
    EXPECT_TRUE(g->AutoGrow);
    EXPECT_FALSE(g->AutoSize);
    EXPECT_EQ(g->OptionName, QStringLiteral("Cash"));
    // The line break added on saving is still there after loading.
    EXPECT_EQ(g->LayoutText, QStringLiteral("{\\rtf1 Invoice {DocNo}\\par}\r\n"));
    EXPECT_EQ(g->FieldNames, f->FieldNames);
    EXPECT_EQ(g->FieldCaptions, f->FieldCaptions);
    // The stored letters turn back into the words the designer uses: C into Character, D into
    // Date/Time.
    EXPECT_EQ(g->FieldTypes.mid(0, 3), (QStringList{"Character", "Date/Time", "Character"}));
    EXPECT_EQ(g->FieldSuppressZero.at(amount), QStringLiteral("True"));
    EXPECT_EQ(g->FieldColumnTotal.at(amount), QStringLiteral("True"));
    EXPECT_EQ(g->FieldCollateType.at(amount), QStringLiteral("Sum"));
    // Field 0 is DocNo, where nothing was set: F comes back as "False" and a null collate type as
    // an empty string.
    EXPECT_EQ(g->FieldSuppressZero.at(0), QStringLiteral("False"));
    EXPECT_EQ(g->FieldCollateType.at(0), QString());
    // The size is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(g->SqlFields.size(), 1u);
    const TSqls &s = *g->SqlFields.front();
    EXPECT_EQ(s.SQLText, f->SqlFields.front()->SQLText);
    EXPECT_EQ(s.InputSQLId, sqlId);
    EXPECT_EQ(s.ColumnNames, (QStringList{"Item", "Qty", "Note"}));
    EXPECT_EQ(s.DataTypes, (QStringList{"Character", "Character", "Character"}));
    EXPECT_EQ(s.Widths, (QStringList{"15", "15", "15"}));
    // The fields of SD use frames 1 to 4, so the query took 5, and each of its columns repeats
    // that number.
    EXPECT_EQ(s.FrameNos, (QStringList{"5", "5", "5"}));
    EXPECT_EQ(s.SuppressZero, (QStringList{"False", "False", "False"}));
    // The parameters come back with the types of the fields they name.
    EXPECT_EQ(s.ParamFields, (QStringList{"CPARTY", "DDOCDATE"}));

    // A second save keeps the format's keys and draws new column keys.
    const QStringList firstKeys = fx->Rows(QStringLiteral("select DOCCOLDEFID from DOCCOLDEF"));
    // Column rows are replaced and not updated, hence their new keys. DOCTABLEID and INPUTSQLID
    // must stay the same, and the old rows must go, or the format would be stored twice.
    Save(*g);
    EXPECT_EQ(g->DocTableId, docTableId);
    EXPECT_EQ(g->SqlFields.front()->InputSQLId, sqlId);
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCTABLEID from DOCTABLE")), QStringList{QString::number(docTableId)});
    EXPECT_EQ(fx->Rows(columnsSql, {{"d", docTableId}}), columnRows);
    for (const QString &key : fx->Rows(QStringLiteral("select DOCCOLDEFID from DOCCOLDEF")))
        EXPECT_FALSE(firstKeys.contains(key)) << key.toStdString();
    // The type letters added on loading are dropped again, so they do not pile up from one save to
    // the next.
    EXPECT_EQ(fx->Rows(QStringLiteral("select PARAMFIELDS from INPUTSQL where FIELDNAME = 'Invoice.rtf'")), QStringList{"PARTY,DOCDATE"});
}

TEST_F(PrintFormatTest, TheStoredTextsTellRtfFromTextMode)
{
    auto rtf = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    rtf->FormatName = QStringLiteral("Rich.rtf");
    rtf->LayoutText = QStringLiteral("{\\rtf1 rich}");
    Save(*rtf);
    auto text = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    text->FormatName = QStringLiteral("Plain.rtf");
    // In text mode a format has two texts: the coloured page for the editor in LayoutText and the
    // characters for the printer in PrinterText.
    text->TextMode = true;
    text->LayoutText = QStringLiteral("{\\rtf1 coloured page}");
    text->PrinterText = QStringLiteral("\x1b@LINE 1\nLINE 2");
    Save(*text);

    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCNAME, PRINTDOCFORMAT, PRINTDOCFORMATTEXT from DOCTABLE order by DOCNAME")),
              (QStringList{"Plain.rtf|\x1b@LINE 1\r\nLINE 2\r\n|{\\rtf1 coloured page}\r\n", "Rich.rtf|{\\rtf1 rich}\r\n|NULL"}));

    // The owner is given in small letters on purpose: the description is matched without regard to
    // case.
    auto r = Open(QStringLiteral("PrintDoc"), QStringLiteral("Rich.rtf"), QStringLiteral("sales docket"));
    EXPECT_FALSE(r->TextMode);
    EXPECT_EQ(r->LayoutText, QStringLiteral("{\\rtf1 rich}\r\n"));
    auto t = Open(QStringLiteral("PrintDoc"), QStringLiteral("Plain.rtf"), QStringLiteral("Sales Docket"));
    EXPECT_TRUE(t->TextMode);
    // After a load the layout file holds the coloured page, which the editor shows; the printer file is kept.
    EXPECT_EQ(t->LayoutText, QStringLiteral("{\\rtf1 coloured page}\r\n"));
    EXPECT_EQ(t->PrinterText, QStringLiteral("\x1b@LINE 1\r\nLINE 2\r\n"));
    // Neither load may have raised a message.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
}

TEST_F(PrintFormatTest, FormReportKeysItsRowsByTheIView)
{
    auto f = NewFormat(QStringLiteral("FormReport"), QStringLiteral("501"), QStringLiteral("Party List"));
    // The fields of a form report are the columns of the IView in QUERYCOLS, in their ColumnNo
    // order, with the headings as captions.
    EXPECT_EQ(f->FieldNames, (QStringList{"PARTYNAME", "BALANCE", "SINCE"}));
    EXPECT_EQ(f->FieldCaptions, (QStringList{"Party Name", "Balance", "Since"}));
    // With no frame in use the highest is 0, so the next query gets frame 1.
    EXPECT_EQ(f->MaxFrameNo, 0);
    AddSql(*f, QStringLiteral("select Item from SDLINES"), {QStringLiteral("Item")});
    f->FormatName = QStringLiteral("Statement.rtf");
    f->FormReportName = QStringLiteral("Party Statement");
    f->PGColumn = QStringLiteral("PARTYNAME");
    // Set only to show that it is not stored: OptionName comes out null for a form report.
    f->OptionName = QStringLiteral("ignored");
    Save(*f);

    // DOCTYPE is null and QUERYMASTERID names the owner, here 501.
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCNAME, DOCTYPE, OptionName, FORMREPORTNAME, QUERYMASTERID, PGCOLUMN "
                                      "from DOCTABLE")),
              QStringList{"Statement.rtf|NULL|NULL|Party Statement|501|PARTYNAME"});
    EXPECT_EQ(fx->Rows(QStringLiteral("select TRANSID, QUERYMASTERID, FIELDNAME from INPUTSQL where FIELDNAME = 'Statement.rtf'")),
              QStringList{"NULL|501|Statement.rtf"});
    // IView columns have no frame: they are written with frame 1; the SQL field took frame 1 as well.
    EXPECT_EQ(fx->Rows(QStringLiteral("select COLUMNNAME, FRAMENO, DATATYPE, WIDTH, ROWORDER from DOCCOLDEF where "
                                      "INPUTSQLID = 0 order by ROWORDER")),
              (QStringList{"PARTYNAME|1|C|40|1", "BALANCE|1|N|12|2", "SINCE|1|D|10|3"}));

    // The IView's name, too, is found whatever its case.
    auto g = Open(QStringLiteral("FormReport"), QStringLiteral("Statement.rtf"), QStringLiteral("PARTY LIST"));
    EXPECT_EQ(g->OwnerId, QStringLiteral("501"));
    EXPECT_EQ(g->FormReportName, QStringLiteral("Party Statement"));
    EXPECT_EQ(g->PGColumn, QStringLiteral("PARTYNAME"));
    // QUERYCOLS gives the types as c, n and d. They are stored as capitals and read back as full
    // words.
    EXPECT_EQ(g->FieldTypes, (QStringList{"Character", "Numeric", "Date/Time"}));
    ASSERT_EQ(g->SqlFields.size(), 1u);
    // Query and IView columns share frame 1 here, so it is INPUTSQLID and not the frame that keeps
    // them apart on loading.
    EXPECT_EQ(g->SqlFields.front()->ColumnNames, QStringList{"Item"});
}

TEST_F(PrintFormatTest, FormatsOfOneNameForTwoDocumentTypesKeepTheirOwnRows)
{
    auto sd = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    sd->FormatName = QStringLiteral("Invoice.rtf");
    AddSql(*sd, QStringLiteral("select 1 as A"), {QStringLiteral("A")});
    Save(*sd);
    auto xd = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("XD"), QStringLiteral("Extra Docket"));
    xd->FormatName = QStringLiteral("Invoice.rtf");
    AddSql(*xd, QStringLiteral("select 2 as B"), {QStringLiteral("B")});
    Save(*xd);
    // The keys are read along with the contents: rows that were deleted and written again with the
    // same values would still show up as a change. The id is captured by value, so the lambda does
    // not depend on xd.
    const auto xdRows = [this, id = xd->DocTableId] {
        return fx->Rows(QStringLiteral("select DOCCOLDEFID, COLUMNNAME from DOCCOLDEF where DOCTABLEID = :d"), {{"d", id}})
               + fx->Rows(QStringLiteral("select INPUTSQLID, SQLTEXT from INPUTSQL where TRANSID = 'XD'"))
               + fx->Rows(QStringLiteral("select DOCTABLEID, DOCTYPE from DOCTABLE where DOCTYPE = 'XD'"));
    };
    const QStringList before = xdRows();
    // Two column rows (the field Ref and the query's B), one query row and one format row.
    ASSERT_EQ(before.size(), 4);

    // Two stored formats now have this name, and the owner's description decides which is loaded.
    auto opened = Open(QStringLiteral("PrintDoc"), QStringLiteral("Invoice.rtf"), QStringLiteral("Sales Docket"));
    ASSERT_EQ(opened->SqlFields.size(), 1u);
    EXPECT_EQ(opened->SqlFields.front()->SQLText, QStringLiteral("select 1 as A"));
    // Saving replaces the format's column and query rows. If they were found by name alone, those
    // of XD would go with them.
    Save(*opened);
    EXPECT_EQ(xdRows(), before);

    // The name fits both formats, so the key and the owner must limit the deletion to SD.
    DeleteFormat(opened->DocTableId, QStringLiteral("Invoice.rtf"), QStringLiteral("SD"));
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCTYPE from DOCTABLE")), QStringList{"XD"});
    EXPECT_EQ(fx->Rows(QStringLiteral("select TRANSID from INPUTSQL where FIELDNAME = 'Invoice.rtf'")), QStringList{"XD"});
    EXPECT_EQ(xdRows(), before);
}

TEST_F(PrintFormatTest, AFailedSaveLeavesEveryStoredRow)
{
    auto f = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    f->FormatName = QStringLiteral("Invoice.rtf");
    AddSql(*f, QStringLiteral("select 1 as A"), {QStringLiteral("A")});
    f->LayoutText = QStringLiteral("first");
    f->AutoGrow = true;
    Save(*f);
    // Dump leaves the layout column out, so it is added here; otherwise a layout overwritten by a
    // failed save would not be noticed.
    const QStringList stored = Dump() + fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE"));

    // Too long a layout: the message, and no row deleted or written.
    f->LayoutText = QString(PrintFormat::MaxLayoutLength, u'x');
    QString fileError;
    // A layout that is too long is an expected refusal: a message and false. A database error,
    // further down, is thrown instead. A length equal to MaxLayoutLength is already refused.
    EXPECT_FALSE(f->SaveInTransaction(fx->Db(), &fileError));
    EXPECT_EQ(dialogs.texts(), QStringList{
        "Character Length Exceeds the Field Length... , Delete Few Characters and try again ..."});
    EXPECT_EQ(Dump() + fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE")), stored);

    // An insert that fails half-way through rolls the whole save back, and the keys stay as they were.
    // Another row holds AUTOGROW "F" under a unique index: the format's own DOCTABLE row, written last, is refused.
    fx->Exec(QStringLiteral("insert into DOCTABLE (DOCTABLEID, DOCNAME, AUTOGROW) values (1, 'Blocker', 'F')"));
    // The index can be created because the two rows differ: "Invoice.rtf" has T and the blocker F.
    fx->Exec(QStringLiteral("create unique index one_grow on DOCTABLE (AUTOGROW)"));
    // A new state to compare with, as the blocker's row has been added since the first one.
    const QStringList blocked = Dump() + fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE"));
    // Turns the value to be written into F, the one the blocker holds. By the time DOCTABLE
    // refuses it, the column and query rows have been replaced and must be restored.
    f->AutoGrow = false;
    f->LayoutText = QStringLiteral("second");
    EXPECT_ANY_THROW(f->SaveInTransaction(fx->Db(), &fileError));
    EXPECT_EQ(Dump() + fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE")), blocked);

    // T and F are both taken now, so a new format is refused whichever of them it writes.
    auto fresh = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    fresh->FormatName = QStringLiteral("Other.rtf");
    AddSql(*fresh, QStringLiteral("select 2 as B"), {QStringLiteral("B")});
    EXPECT_ANY_THROW(fresh->SaveInTransaction(fx->Db(), &fileError));
    // Keys drawn during the failed save must not stay in the object: with 0 it still counts as
    // never stored, and a later save starts afresh.
    EXPECT_EQ(fresh->DocTableId, 0);
    EXPECT_EQ(fresh->SqlFields.front()->InputSQLId, 0);
    EXPECT_EQ(Dump() + fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE")), blocked);
}

TEST_F(PrintFormatTest, ANewKeyAlreadyStoredStepsOnToAFreeOne)
{
    // The next keys of the clock are taken by another format's rows; the save must not replace them.
    const qint32 now = GenerateTimeKey();
    // Occupies the keys now + 1 to now + 6. The rows belong to SD like the format saved below, so
    // the owner gives them no protection.
    for (int step = 1; step <= 6; ++step)
        fx->Exec(QStringLiteral("insert into DOCTABLE (DOCTABLEID, DOCNAME, DOCTYPE) values (:k, 'Taken.rtf', 'SD')"),
                 {{"k", now + step}});
    auto f = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    f->FormatName = QStringLiteral("Invoice.rtf");
    Save(*f);
    // The first key that can be free is now + 7, and the save has to step on until it gets there.
    EXPECT_GT(f->DocTableId, now + 6);
    // Six rows left means that none was replaced on the way.
    EXPECT_EQ(fx->Rows(QStringLiteral("select count(*) from DOCTABLE where DOCNAME = 'Taken.rtf'")), QStringList{"6"});
    EXPECT_EQ(fx->Rows(QStringLiteral("select count(*) from DOCTABLE where DOCNAME = 'Invoice.rtf'")), QStringList{"1"});
}

TEST_F(PrintFormatTest, NewSqlFieldsTakeTheFrameAfterEveryFrameInUse)
{
    // Frames of stored SQL fields count too, also where the owner's fields have none (IView columns).
    const struct
    {
        const char *mode, *owner, *description;
        int firstFrame;
    } cases[] = {{"FormReport", "501", "Party List", 3}, {"PrintDoc", "SD", "Sales Docket", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        auto f = NewFormat(QString::fromLatin1(c.mode), QString::fromLatin1(c.owner), QString::fromLatin1(c.description));
        f->FormatName = QStringLiteral("Frames.rtf");
        // Sets the highest frame in use by hand. With 2 for the IView the two queries get frames 3
        // and 4; with 4 for SD they get 5 and 6.
        f->MaxFrameNo = c.firstFrame - 1;
        AddSql(*f, QStringLiteral("select 1 as A"), {QStringLiteral("A")});
        AddSql(*f, QStringLiteral("select 2 as B"), {QStringLiteral("B")});
        Save(*f);
        auto g = Open(QString::fromLatin1(c.mode), QStringLiteral("Frames.rtf"), QString::fromLatin1(c.description));
        // Worked out again from the stored rows: the next frame after 3 and 4 is 5, and after 5
        // and 6 it is 7.
        EXPECT_EQ(g->NewSqlFrameNo(), c.firstFrame + 2);
        // Removing the first query does not renumber the second: for the IView it keeps frame 4,
        // and the highest frame stays 4 as well.
        g->RemoveSqlField(0);
        EXPECT_EQ(g->SqlFields.front()->FrameNos, QStringList{QString::number(c.firstFrame + 1)});
        EXPECT_EQ(g->MaxFrameNo, c.firstFrame + 1);
    }
}

TEST_F(PrintFormatTest, FormatNamesAreNormalisedAndChecked)
{
    // A name is cut at its first dot and gets ".rtf", so "two.dots.doc" becomes "two.rtf" and
    // "../x" is left with nothing but the extension. An ending that is already rtf stays as typed,
    // capitals included. Refused are names with nothing before the extension and names with a
    // slash, a backslash or a control character.
    const struct
    {
        const char *typed, *saved;
        bool valid;
    } cases[] = {{"Invoice", "Invoice.rtf", true},   {"Invoice.doc", "Invoice.rtf", true},
                 {"Inv.RTF", "Inv.RTF", true},       {"", ".rtf", false},
                 {"../x", ".rtf", false},        {"a/b", "a/b.rtf", false},
                 {"a\\b", "a\\b.rtf", false},        {"tab\there", "tab\there.rtf", false},
                 {"two.dots.doc", "two.rtf", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The check is made on the normalised name, so an empty input is judged as ".rtf".
        const QString saved = PrintFormat::NormaliseFormatName(QString::fromLatin1(c.typed));
        EXPECT_EQ(saved, QString::fromLatin1(c.saved));
        EXPECT_EQ(PrintFormat::IsValidFormatName(saved), c.valid);
    }
}

TEST_F(PrintFormatTest, UnreadableStoredValuesAndAnUnwritableLayoutFile)
{
    // Apostrophes go into the name, the layout, the option and a bar code line, as each of them
    // would end an SQL literal if it were pasted into a statement.
    auto f = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    f->FormatName = QStringLiteral("O'Brien's.rtf");
    f->LayoutText = QStringLiteral("{\\rtf1 it's}");
    f->OptionName = QStringLiteral("Cash 'n' Carry");
    f->BarCodeLines = {QStringLiteral("^XA"), QStringLiteral("^FD{DocNo}'^FS")};
    Save(*f);
    // Puts text where numbers belong, next to one proper value, to show what a load makes of each.
    fx->Exec(QStringLiteral("update DOCTABLE set NoOfCopies = 'x', LeftMargin = 'abc', CustomPaperWidth = '', "
                            "TopMargin = '0.5'"));

    auto g = Open(QStringLiteral("PrintDoc"), QStringLiteral("O'Brien's.rtf"), QStringLiteral("Sales Docket"));
    EXPECT_EQ(g->FormatName, QStringLiteral("O'Brien's.rtf"));
    EXPECT_EQ(g->OptionName, QStringLiteral("Cash 'n' Carry"));
    EXPECT_EQ(g->BarCodeLines, f->BarCodeLines);
    EXPECT_EQ(g->LayoutText, QStringLiteral("{\\rtf1 it's}\r\n"));
    // What cannot be read falls back to a usable value, 1 for the copies and 0 for the margin and
    // the width, and the load still succeeds. "0.5" is read with a point as its decimal sign.
    EXPECT_EQ(g->PrinterSettings.Copies, 1);
    EXPECT_EQ(g->PrinterSettings.LeftMargin, 0);
    EXPECT_EQ(g->PrinterSettings.CustomWidth, 0);
    EXPECT_EQ(g->PrinterSettings.TopMargin, 0.5);

    // The working folder is a plain file: the rows are committed, the file error comes back, nothing is lost.
    QFile blocker(QDir::current().filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The layout file's path now runs through "blocked", which is a file and not a folder, so the
    // layout cannot be created there.
    g->Folder = blocker.fileName() + QStringLiteral("/");
    g->LayoutText = QStringLiteral("{\\rtf1 changed}");
    QString fileError;
    // True stands for the committed rows; the failed file is reported through fileError alone, so
    // a caller has to look at both. Only the start of the message is compared.
    EXPECT_TRUE(g->SaveInTransaction(fx->Db(), &fileError));
    EXPECT_TRUE(fileError.startsWith(QStringLiteral("Unable to write "))) << fileError.toStdString();
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCNAME, PRINTDOCFORMAT, OptionName from DOCTABLE")),
              QStringList{"O'Brien's.rtf|{\\rtf1 changed}\r\n|Cash 'n' Carry"});
}
