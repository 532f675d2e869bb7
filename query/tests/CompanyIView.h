#pragma once
// An IView written into the company that a test has open (a document company, say) as the designer's save writes
// it, in a menu folder of its own.
#include "platform/Exception.h"
#include "repository/UStoreProperty.h"
#include "testing/RecordingSaveProgress.h"
#include "testing/docs/IViewFixture.h"

#include <QObject>

#include <functional>

// An IView written into the open company as the designer's save writes it.
class CompanyIView
{
public:
    explicit CompanyIView(const QString &name)
    {
        View.Report.Name = QStringLiteral("Report");
        View.Report.Caption = name;
        View.Report.Folder = QStringLiteral("907");
        View.Report.Factor = QStringLiteral("1");
    }
    void Save(const std::function<void(const QString &)> &exec)
    {
        exec(QStringLiteral("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
                            "select 907, 0, 'Document views', 'F', 'ZZ' where not exists (select 1 from KORVEXFUNCTIONS "
                            "where KorvexFunctionsId = 907)"));
        RecordingSaveProgress progress;
        TStoreProperty store;
        store.DatabaseName = IViewFixture::DatabaseName;
        store.Owner = &m_owner;
        store.Progress = &progress;
        store.IViewObjects = View.Objects();
        if (!store.SaveQuery(QString(), View.Report.Folder))
            throw Exception(QStringLiteral("The IView was not saved: ") + progress.Messages.join(u'\n'));
    }

    IViewFixture::IView View;

private:
    QObject m_owner;
};

