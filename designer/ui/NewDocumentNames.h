#pragma once
// What the designer window asks of its property service that needs no property grid: the name and description of
// a new document (the first "word + n" that TRANSDEFMASTER does not hold: NewTransId, NewTransDesc) and the objects
// of the design surface it is attached to. It reads and sets no properties.
#include "designer/ui/DesignServices.h"

class NewDocumentNames : public IInspector
{
public:
    explicit NewDocumentNames(const QString &databaseName) : m_databaseName(databaseName) {}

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

    // The first text word + n (n = 1, 2, ...) whose capitals are not among the upper-cased values of that
    // column of the table (TRANSDEFMASTER unless named), nor among the names taken besides (any case).
    static QString FirstFreeName(const QString &databaseName, const QString &word, const QString &column,
                                 const QString &table = QStringLiteral("TRANSDEFMASTER"),
                                 const QStringList &alsoTaken = {});
    // A document id holds at most this many characters (the TRANSID row and the stored column).
    static constexpr int TransIdLength = 5;
    // The first free document id: the word, cut to leave room for the number, followed by n.
    static QString FreeTransId(const QString &databaseName, const QString &word);

protected:
    DesignSurfaceLinks m_links;

private:
    QString m_databaseName;
};
