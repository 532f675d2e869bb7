#pragma once
// TIntegrityCheck: the validity rules of an open document definition (document root, data containers, fields,
// fill grids, generator maps, group maps, master-detail maps, buttons) and the dependency searches that list the
// other definitions referring to the document, one of its containers or one of its fields. It reads the design
// objects the caller attaches and, for other documents, the design tables of the project database; it changes
// neither. Findings are collected as TErrorMessage records and written as a sorted report.
//
// Every value is bound into its statement. A field's or fill grid's own SQL is test-opened only when it is a single
// SELECT, inside a transaction that is always rolled back. A database error of any other statement ends the run
// with EDatabaseError; the messages found until then stay in Messages.
#include "designer/DesignObjects.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TEVAL;
class TQuery;

struct TErrorMessage
{
    QString Category;
    QString ObjectName;
    QString Message;
};

// Where the report goes: the caller's window turns each line into a paragraph of its text box.
class IIntegrityReport
{
public:
    virtual ~IIntegrityReport() = default;
    virtual void AddLine(const QString &text, bool centred) = 0;
};

class TIntegrityCheck
{
public:
    // mode true: the validity check, false: the dependency check (it selects the report's title only).
    TIntegrityCheck(QObject *owner, bool mode, const QString &databaseName);
    ~TIntegrityCheck();
    TIntegrityCheck(const TIntegrityCheck &) = delete;
    TIntegrityCheck &operator=(const TIntegrityCheck &) = delete;

    // Runs the rules of every object of Objects by its class; true when none reported.
    bool CheckValidity();

    // Rule sets: each answers false exactly when it added a message.
    bool CheckEDoc();
    bool CheckFrame(TDesignerFrame *frame);
    bool CheckField(TDesignerField *field);
    bool CheckFillGrid(TDesignerFillGrid *grid);
    bool CheckLED(TDesignerLED *map);
    bool CheckMatchForm(TDesignerMatchForm *map);
    bool CheckUpdateDetails(TDesignerUpdateDetails *map);
    bool CheckButton(TDesignerButton *button);

    // Dependency searches: each answers true when at least one search found a reference.
    bool CheckEDocDependencies();
    bool CheckFrameDependencies(TDesignerFrame *frame);
    bool CheckFieldDependencies(TDesignerField *field);

    // Sorts Messages (category, object, message; by character code) and writes the report.
    void WriteReport(IIntegrityReport &report);

    // Shared operations
    void AddMessage(const QString &category, const QString &objectName, const QString &message);
    // The first field whose design name equals the name (lower-cased and trimmed), or null.
    TDesignerField *FindField(const QString &name) const;
    int FieldIndex(const QString &name) const;
    // The last container of Frames with exactly that design name, or null.
    TDesignerFrame *FindFrame(const QString &name) const;
    // A further query on the check's database, owned by Owner (by the check when there is no owner).
    TQuery *CreateQuery();
    // Closes the query (Query when none is given), sets the text and the values of its parameters, opens it.
    void OpenSQL(const QString &sql, const QVariantList &values = {}, TQuery *query = nullptr);
    // Test-opens a field's or fill grid's SQL with sample values for its parameters; false when it is no single
    // SELECT or does not open.
    bool TestSQL(const QString &sql);
    // Whether the evaluator accepts the expression; every expression is valid without an evaluator.
    bool ValidateExpression(const QString &expression);
    // The TransId of the document whose description follows "From " in the field's mode of entry, or empty.
    QString SourceDocumentTransId(TDesignerField *field);
    // Whether [PARAMETERS] holds that field name in that document.
    bool FieldExistsIn(const QString &fieldName, const QString &transId);
    // Every name in braces in the heading must be a field of the document.
    bool CheckHeadingFields(const QString &category, const QString &objectName, const QString &heading);

    TQuery *Query = nullptr;
    QString SQLText;
    QObject *Owner = nullptr;
    QString DatabaseName;
    bool Mode = true;
    std::vector<std::unique_ptr<TErrorMessage>> Messages;
    TErrorMessage *LastMessage = nullptr;
    // Attached by the caller, who owns the objects.
    QList<DesignObject *> Objects;
    QList<TDesignerFrame *> Frames;
    QList<DesignObject *> Selection;
    TDesignerEDoc *Document = nullptr;
    TEVAL *Evaluator = nullptr;

private:
    bool CheckSubGrid(TDesignerFrame *frame);
    bool CheckDynamicForm(TDesignerFrame *frame);
    bool CheckFrameOrder(TDesignerFrame *frame);
    bool CheckInvocation(TDesignerFrame *frame);
    bool CheckModeOfEntry(TDesignerField *field);
    bool CheckSourceRules(TDesignerField *field);
    bool CheckSourceKey(TDesignerField *field);
    bool CheckSourceDocument(TDesignerField *field);
    bool CheckLEDMapping(TDesignerLED *map);
    bool CheckLEDFields(TDesignerLED *map);
    bool HasSourceComponent(TDesignerButton *button, const QString &optionType, const QString &caption);
    // Adds one message per row of the statement, worded by the row.
    bool AddPerRow(const QString &category, const QString &objectName, const QString &sql, const QVariantList &values,
                   const std::function<QString(TQuery &)> &message, TQuery *query = nullptr);
    // Whether the statement finds a row.
    bool Exists(const QString &sql, const QVariantList &values);
    QString Transid() const;
    TQuery *DetailQuery();

    std::vector<std::unique_ptr<TQuery>> m_ownQueries;
    TQuery *m_detailQuery = nullptr;
};
