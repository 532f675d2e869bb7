#pragma once
// The text interface as a person meets it: the designer signed in on a company of this system (new documents are
// named "Doc1", "Doc2" ...), the text interface started from the main window, cells clicked and typed into, the
// window's keys, and the information boxes of refusals confirmed with OK.
#include "designer/tests/BuilderFixture.h"

#include "designer/DesignObjects.h"
#include "designer/Terminology.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "designer/ui/uMainForm.h"
#include "inspector/uKorvexTI.h"
#include "inspector/uProperties.h"
#include "platform/TQuery.h"

#include <QAbstractButton>
#include <QAction>
#include <QTableWidget>

#include <functional>

class TextInterfaceTest : public virtual BuilderFixture
{
public:   // the tables' steps call the helpers
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // Document ids have at most five characters: the project names new ones "Doc1", "Doc2" ...
        Exec(m_file, QStringLiteral("INSERT INTO CONSTMASTER (VARNAME, VARVALUE) VALUES ('EDOCNAME', 'Doc')"));
        DesignerLevel().clear();
        TBuilderServices &services = BuilderServices();
        services.PickFromList = PickFromOpenList;
        services.CreateInspector = CreateInspector;
        services.CreateTextInterface = CreateTextInterface;
    }

    void TearDown() override
    {
        BuilderFixture::TearDown();
        BuilderServices() = {};
        DesignerLevel().clear();
    }

    void SignIn()
    {
        SignInBuilder(m_builder);
    }

    // "New TI", or the group structure's "&New" for a match document; the window is made the active one.
    TfrmKorvexTI *Start(bool match = false)
    {
        if (match)
            child<QAction>(m_builder, "mnuNewMatchDoc")->trigger();
        else
            Tool("tbnNewTI");
        ti = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<TfrmKorvexTI *>(w); t && t->isVisible())
                ti = t;
        EXPECT_NE(ti, nullptr) << m_dialogs.texts().join("\n").toStdString();
        if (ti)
            Activate(ti);
        return ti;
    }

    static void Activate(QWidget *w)
    {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }

    void Tool(const char *name) { QTest::mouseClick(child<QAbstractButton>(m_builder, name), Qt::LeftButton); }

    TfrmProperties &Inspector() { return *ti->Properties; }

    QString Row(int row) const
    {
        QStringList cells;
        for (int c = 1; c <= 4; ++c)
            cells << ti->Cell(c, row);
        return cells.join(u'|');
    }
    QStringList Rows(int from, int to) const
    {
        QStringList rows;
        for (int r = from; r <= to; ++r)
            rows << Row(r);
        return rows;
    }

    void ClickCell(int col, int row)
    {
        KorvexStringGrid *g = ti->Grid->Grid;
        g->scrollTo(g->model()->index(row, col));
        const QRect cell = g->visualRect(g->model()->index(row, col));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QWidget *Focused() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w : ti->focusWidget();
    }
    void Type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(Focused(), c.toLatin1());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Focused(), key, modifiers); }

    // The information boxes the next action shows are confirmed with OK.
    void Confirm(const QStringList &messages)
    {
        for (qsizetype i = 0; i < messages.size(); ++i)
            m_dialogs.answer(mrOk);
    }

    DesignObject *Object(const QString &name) const { return ti->FindObject(name); }
    QStringList Messages()
    {
        const QStringList texts = m_dialogs.texts();
        m_dialogs.clear();
        return texts;
    }

    // A click on the inspector row of that key, the inspector being the active window.
    void ClickInspectorRow(const QString &key)
    {
        TfrmProperties &p = Inspector();
        Activate(&p);
        const int row = p.FindPropertyRow(key);
        ASSERT_GE(row, 0) << key.toStdString();
        QTableWidget *grid = p.sgdProperties;
        grid->scrollToItem(grid->item(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
        ASSERT_EQ(p.CurrentRow(), row);
    }

    // A document with a container in row 2, fields in rows 3 and 4 and a second container in row 5.
    void TwoContainers()
    {
        ClickCell(2, 1);
        Key(Qt::Key_R, Qt::ControlModifier);
        Key(Qt::Key_F, Qt::ControlModifier);
        Key(Qt::Key_F, Qt::ControlModifier);
        ClickCell(2, 5);
        Key(Qt::Key_R, Qt::ControlModifier);
        ASSERT_EQ(Rows(2, 5), (QStringList{"DC|DC1|DC1|", "InputField|InputField1|InputField1|",
                                           "InputField|InputField2|InputField2|", "DC|DC2|DC2|"}))
            << Messages().join("\n").toStdString();
        Messages();
    }

    TfrmBuilder *m_builder = nullptr;
    TfrmKorvexTI *ti = nullptr;
};

