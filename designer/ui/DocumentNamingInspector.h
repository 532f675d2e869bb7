#pragma once
// The inspector the visual designer works with while no property grid exists: it names new documents by the
// inspector's rule (NewTransId, NewTransDesc) and answers the shared lists it was given; everything else does
// nothing.
#include "designer/ui/DesignServices.h"

class DocumentNamingInspector : public IInspector
{
public:
    explicit DocumentNamingInspector(const QString &databaseName) : m_databaseName(databaseName) {}

    QString DatabaseName() const override { return m_databaseName; }
    QString GetObjectProperty(const QString &) override { return {}; }
    void SetPropertyValue(const QString &, const QString &) override {}
    void ApplyPropertyValue(const QString &, const QString &) override {}
    void PrepareMatchForms() override {}
    QString BuildSourceKeySQL(DesignObject *) override { return {}; }
    int KeyColumn() const override { return 0; }
    int CurrentRow() const override { return -1; }
    QString CellText(int, int) const override { return {}; }
    void SetValueLabel(const QString &) override {}
    QList<DesignObject *> Objects() const override;
    QList<DesignObject *> SelectedObjects() const override;
    QString EditorName() const override { return QStringLiteral("DESIGNER"); }
    QWidget *TextInterfaceWindow() const override { return nullptr; }
    QWidget *VisualDesignerWindow() const override { return m_links.DesignerWindow; }

    void AttachDesigner(const DesignSurfaceLinks &links) override { m_links = links; }
    void Release() override { m_links = {}; }
    QString NewTransId() override;
    QString NewTransDesc() override;

    // The first text word + n (n = 1 to 99) whose capitals are not among the upper-cased values of that
    // TRANSDEFMASTER column; word + 99 when all are taken.
    static QString FirstFreeName(const QString &databaseName, const QString &word, const QString &column);

protected:
    DesignSurfaceLinks m_links;

private:
    QString m_databaseName;
};
