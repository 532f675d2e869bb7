// The voucher store's contra ids and the picture store, through the headless document on a real company.
#include "docstore/tests/DbCallFixture.h"

#include "docstore/ImageDB.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <QBuffer>
#include <QImage>

namespace {

// A picture control of a screen, as the picture store sees it.
class Picture : public IPictureSource
{
public:
    explicit Picture(const QString &name) : m_name(name) {}
    QString ControlName() const override { return m_name; }
    QString PictureExtension() const override { return Ext; }
    QByteArray PictureBytes() const override { return Bytes; }
    // Load hands stored pictures back through here. The tests also set Bytes and Ext directly, to
    // play the part of a user choosing a picture.
    void SetPicture(const QByteArray &bytes, const QString &extension) override
    {
        Bytes = bytes;
        Ext = extension;
    }
    void ClearPicture() override
    {
        Bytes.clear();
        Ext.clear();
    }
    // Empty bytes mean the control shows no picture, and saving then keeps no row for it.
    QByteArray Bytes;
    QString Ext;

private:
    QString m_name;
};

// Encodes a real PNG in memory, because loading refuses bytes that are not a picture. Different
// colours give different bytes, so a test can tell which picture came back.
QByteArray Png(QRgb colour)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PicturesTest : public DbCallFixture
{
protected:
    void SetUp() override
    {
        DbCallFixture::SetUp();
        d = Make();
        a.Bytes = Png(qRgb(255, 0, 0));
        a.Ext = QStringLiteral("png");
        b.Bytes = Png(qRgb(0, 255, 0));
        // An extension that would lead out of a directory if it became part of a file name; the
        // saved row must not keep it.
        b.Ext = QStringLiteral("../../x");
        // The store gets pointers to the fixture's own controls, so a test changes what is saved,
        // and sees what is loaded, through a, b and c.
        d->Pictures->Controls = {&a, &b, &c};
    }
    // Creates a record, or updates the one loaded before through LoadRecord. The id is looked up
    // by party, which works as long as a party names one record.
    double SaveCommitted(const QString &party)
    {
        TransactionGuard tx(fx.Db());
        d->Store->StoreFieldByName(QStringLiteral("party"), 1, party);
        d->Store->StoreFieldByName(QStringLiteral("amount"), 1, QStringLiteral("1"));
        d->SaveDocument();
        EXPECT_EQ(d->ValidationText, QString());
        tx.Commit();
        return fx.Value(QStringLiteral("select DCMAINid from DCMAIN where party = :p"), {{"p", party}}).toDouble();
    }
    std::unique_ptr<TDbCall> d;
    Picture a{QStringLiteral("photo")}, b{QStringLiteral("sign")}, c{QStringLiteral("stamp")};
};

TEST_F(PicturesTest, SavedTwiceTheRecordKeepsOneRowPerPicture)
{
    const double id = SaveCommitted(QStringLiteral("Acme"));
    // Makes the next save an update of this record; the save must then replace its picture rows
    // instead of adding two more.
    d->LoadRecord(id);
    SaveCommitted(QStringLiteral("Acme"));
    EXPECT_EQ(fx.Count(QStringLiteral("DCMAIN")), 1);
    const QList<QVariantMap> rows = fx.Rows(QStringLiteral("select * from IMAGE order by FIELDNAME"));
    ASSERT_EQ(rows.size(), 2) << "the control without a picture keeps no row";
    EXPECT_EQ(rows[0].value("fieldname").toString(), QStringLiteral("photo"));
    EXPECT_EQ(rows[0].value("recordid").toDouble(), id);
    EXPECT_EQ(rows[0].value("transid").toString(), QStringLiteral("DC"));
    EXPECT_EQ(rows[0].value("image").toByteArray(), a.Bytes);
    EXPECT_EQ(rows[1].value("extension").toString(), QString()) << "an extension that is no extension is not kept";
}

TEST_F(PicturesTest, LoadingFillsTheStoredPicturesAndClearsTheRest)
{
    const double id = SaveCommitted(QStringLiteral("Acme"));
    // Copies are taken before the controls are cleared, so what is compared afterwards can have
    // come from the table alone.
    const QByteArray red = a.Bytes, green = b.Bytes;
    c.Bytes = Png(qRgb(0, 0, 255)); // left from the document shown before
    a.ClearPicture();
    b.ClearPicture();
    d->LoadRecord(id);
    EXPECT_EQ(a.Bytes, red);
    EXPECT_EQ(a.Ext, QStringLiteral("png"));
    EXPECT_EQ(b.Bytes, green);
    EXPECT_TRUE(c.Bytes.isEmpty());

    // Stored data is checked: an extension that would name a path is dropped, bytes that are no picture fail.
    fx.Exec(QStringLiteral("update IMAGE set EXTENSION = '../../x' where FIELDNAME = 'photo'"));
    // A bad extension does not fail the load: the picture still arrives, with its extension
    // emptied. Bytes that are no picture do fail it, as the next update shows.
    EXPECT_TRUE(d->Pictures->Load(id));
    EXPECT_EQ(a.Ext, QString());
    fx.Exec(QStringLiteral("update IMAGE set IMAGE = :b where FIELDNAME = 'sign'"), {{"b", QByteArray("not a picture")}});
    EXPECT_FALSE(d->Pictures->Load(id));
}

TEST_F(PicturesTest, AFailedAppendKeepsTheOldPicturesAndTheDocumentCommits)
{
    const double id = SaveCommitted(QStringLiteral("Acme"));
    const QByteArray red = a.Bytes;
    d->LoadRecord(id);
    a.Bytes = Png(qRgb(9, 9, 9));
    c.Bytes = Png(qRgb(7, 7, 7));
    // Makes the next picture append fail. The old rows must survive that, so the photo stays red
    // and the new stamp is not added, while the change of party to Beta is still committed.
    d->Pictures->FailNextAppends = 1;
    d->Store->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Beta"));
    {
        TransactionGuard tx(fx.Db());
        d->Store->StoreFieldByName(QStringLiteral("amount"), 1, QStringLiteral("1"));
        d->SaveDocument();
        tx.Commit();
    }
    EXPECT_EQ(fx.Value(QStringLiteral("select party from DCMAIN")).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(fx.Count(QStringLiteral("IMAGE")), 2);
    EXPECT_EQ(fx.Value(QStringLiteral("select IMAGE from IMAGE where FIELDNAME = 'photo'")).toByteArray(), red);
    // SaveDocument raises nothing for the failed pictures; this trace line is how the failure
    // shows.
    EXPECT_TRUE(trace.contains(QStringLiteral("# 2#Pictures not saved")));

    EXPECT_TRUE(d->Pictures->Delete(id));
    EXPECT_EQ(fx.Count(QStringLiteral("IMAGE")), 0);
}

using HeadlessPicturesTest = DbCallFixture;

TEST_F(HeadlessPicturesTest, AHeadlessDocumentNeverTouchesPictures)
{
    // With the table gone, any statement on it would fail. No picture controls are set on this
    // document, so saving and loading must get by without it.
    fx.Exec(QStringLiteral("drop table IMAGE"));
    auto d = Make();
    double id = 0;
    {
        TransactionGuard tx(fx.Db());
        Fill(*d, QStringLiteral("Acme"), QStringLiteral("3"));
        d->SaveDocument();
        tx.Commit();
        id = fx.Value(QStringLiteral("select DCMAINid from DCMAIN")).toDouble();
    }
    d->LoadRecord(id);
    EXPECT_EQ(d->Store->GetFieldValue(QStringLiteral("amount"), 1).toDouble(), 3);
    // Needed besides the successful save, because a picture failure does not stop a save and is
    // reported in the trace alone.
    EXPECT_FALSE(trace.contains(QStringLiteral("# 2#Pictures not saved")));
}

// Vouchers: "VC" with header masters T1HiDbMid, T1HiCrMid and lines in trans2 with PORM and the contra id cmid.
class VoucherTest : public DbCallFixture
{
protected:
    void SetUp() override
    {
        DbCallFixture::SetUp();
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("VC");
        t.trackChanges = false;
        t.frames = {Frame{QStringLiteral("Head"), QStringLiteral("VCMAIN"), false, 0, true,
                          {F("vno"), F("T1HiDbMid", u'n', 10), F("T1HiCrMid", u'n', 10)}},
                    Frame{QStringLiteral("Lines"), QStringLiteral("trans2"), true, 0, true,
                          {F("porm", u'c', 1), F("amt", u'n', 10, 2)}}};
        fx.Install(t);
        // cmid is not among the fields of the type, so the column is added by hand. No test enters
        // a value for it; what it holds comes from the voucher store.
        fx.Exec(QStringLiteral("Alter table [TRANS2] add cmid Double"));
        // Marks the type as a voucher before Make creates the document. The contra ids and the
        // checks for missing fields tested below depend on it.
        fx.Exec(QStringLiteral("update TRANSDEFMASTER set StoreClass = 'Voucher' where Transid = 'VC'"));
        d = Make(QStringLiteral("VC"));
    }
    void Header(bool debit = true, bool credit = true)
    {
        d->Store->StoreFieldByName(QStringLiteral("vno"), 1, QStringLiteral("V1"));
        // The thousands separator is deliberate: "1,001" has to arrive in cmid as 1001. A false
        // flag leaves the field out altogether, which is not the same as storing it empty.
        if (debit)
            d->Store->StoreFieldByName(QStringLiteral("T1HiDbMid"), 1, QStringLiteral("1,001"));
        if (credit)
            d->Store->StoreFieldByName(QStringLiteral("T1HiCrMid"), 1, QStringLiteral("2002"));
    }
    void Line(int row, const char *porm)
    {
        // A null porm leaves the field unset, while "" stores it empty. The difference matters: an
        // empty PORM takes the debit-side master, an unset one fails the save.
        if (porm)
            d->Store->StoreFieldByName(QStringLiteral("porm"), row, QString::fromLatin1(porm));
        d->Store->StoreFieldByName(QStringLiteral("amt"), row, QString::number(row * 10));
    }
    std::unique_ptr<TDbCall> d;
};

// Each line gets the master of the opposite side: PORM 1 takes T1HiCrMid, and anything else, even
// empty, takes T1HiDbMid.
TEST_F(VoucherTest, EveryLineGetsTheContraMasterOfItsDirection)
{
    Header();
    Line(1, "1");
    Line(2, "2");
    Line(3, "");
    {
        TransactionGuard tx(fx.Db());
        d->StoreDocument();
        tx.Commit();
    }
    const QList<QVariantMap> rows = fx.Rows(QStringLiteral("select cmid from TRANS2 order by TRANS2Row"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value("cmid").toDouble(), 2002) << "PORM 1: the credit-side master";
    EXPECT_EQ(rows[1].value("cmid").toDouble(), 1001) << "any other PORM: the debit-side master";
    EXPECT_EQ(rows[2].value("cmid").toDouble(), 1001) << "an empty PORM too";
}

TEST_F(VoucherTest, MissingVoucherFieldsFailTheWholeSave)
{
    const struct
    {
        bool debit, credit, porm;
        const char *message;
    } cases[] = {{true, true, false, "Field PORM not found"},
                 {false, true, true, "Field T1HiDbMid not found"},
                 {true, false, true, "Field T1HiCrMid not found"}};
    for (const auto &c : cases) {
        // Clears the values of the previous case; a field left over from it would hide the one
        // this case leaves out.
        d->ResetDocument();
        Header(c.debit, c.credit);
        Line(1, "1");
        Line(2, c.porm ? "2" : nullptr);
        TransactionGuard tx(fx.Db());
        try {
            d->StoreDocument();
            // Reached only if the save goes through, which is itself the failure.
            ADD_FAILURE() << c.message;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
    // No case commits its transaction, and after all three neither the header nor the complete
    // first line is left in the tables.
    EXPECT_EQ(fx.Count(QStringLiteral("VCMAIN")), 0);
    EXPECT_EQ(fx.Count(QStringLiteral("TRANS2")), 0);
}

} // namespace
