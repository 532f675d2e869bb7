// Checks of the open document as a whole, the names new definitions get, and the rules a new name passes.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "designer/ui/IntegrityReportWindow.h"
#include "designer/ui/NewDocumentNames.h"
#include "expr/UKorvexEVAL.h"
#include "repository/UStoreQuery.h"
#include "repository/UIntegrityCheck.h"

std::unique_ptr<TIntegrityCheck> TfrmProperties::CreateIntegrityCheck(bool mode)
{
    auto check = std::make_unique<TIntegrityCheck>(nullptr, mode, m_databaseName);
    check->Objects = Objects();
    check->Frames = DocumentFrames();
    check->Selection = SelectedObjects();
    check->Evaluator = InspectorMode == QLatin1String("TI") ? m_ti.Evaluator : m_surface.Evaluator;
    check->Document = DocumentObject();
    return check;
}

void TfrmProperties::CheckDocumentIntegrity(bool mode)
{
    std::unique_ptr<TIntegrityCheck> check = CreateIntegrityCheck(mode);
    bool findings = false;
    for (DesignObject *o : SelectedObjects()) {
        if (mode) {
            switch (o->Kind()) {
            case DesignKind::EDoc: findings |= !check->CheckEDoc(); break;
            case DesignKind::Frame: findings |= !check->CheckFrame(static_cast<TDesignerFrame *>(o)); break;
            case DesignKind::Field: findings |= !check->CheckField(static_cast<TDesignerField *>(o)); break;
            case DesignKind::LED: findings |= !check->CheckLED(static_cast<TDesignerLED *>(o)); break;
            case DesignKind::FillGrid: findings |= !check->CheckFillGrid(static_cast<TDesignerFillGrid *>(o)); break;
            case DesignKind::UpdateDetails:
                findings |= !check->CheckUpdateDetails(static_cast<TDesignerUpdateDetails *>(o));
                break;
            case DesignKind::MatchForm:
                findings |= !check->CheckMatchForm(static_cast<TDesignerMatchForm *>(o));
                break;
            case DesignKind::Button: findings |= !check->CheckButton(static_cast<TDesignerButton *>(o)); break;
            default: break;
            }
        } else {
            switch (o->Kind()) {
            case DesignKind::EDoc: findings |= check->CheckEDocDependencies(); break;
            case DesignKind::Frame:
                findings |= check->CheckFrameDependencies(static_cast<TDesignerFrame *>(o));
                break;
            case DesignKind::Field:
                findings |= check->CheckFieldDependencies(static_cast<TDesignerField *>(o));
                break;
            default: break;
            }
        }
    }
    if (!findings)
        return;
    TIntegrityReportWindow report(this);
    check->WriteReport(report);
    report.exec();
}

QString TfrmProperties::NewMatchQueryName()
{
    return NewDocumentNames::FirstFreeName(m_databaseName, TermMatchForm, QStringLiteral("QueryName"),
                                           QStringLiteral("QUERYMASTER"))
        .toLower();
}

bool TfrmProperties::HasSpace(const QString &text)
{
    return text.trimmed().contains(u' ');
}

bool TfrmProperties::ValidateObjectName(const QString &oldName, const QString &newName)
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty())
        return true;
    const InspectedObject o = selection.first();
    const bool field = o.Doc && o.Doc->Kind() == DesignKind::Field;
    FailureText = QStringLiteral("Name cannot be empty.");
    if (newName.trimmed().isEmpty())
        return false;
    FailureText = QStringLiteral("Spaces are not allowed in field name.");
    if (field && HasSpace(newName))
        return false;
    FailureText = QStringLiteral("Typed name is a keyword or function name.");
    if (ReservedWords.contains(newName.toUpper(), Qt::CaseInsensitive))
        return false;
    FailureText = QStringLiteral("First character should not be numeric.");
    if (newName.at(0) >= u'0' && newName.at(0) <= u'9')
        return false;
    if (o.View && o.View->Kind() == ReportKind::Report)
        return ValidateIViewName(oldName, newName);
    if (o.View && o.View->Kind() == ReportKind::Parameter)
        return ValidateParamName(oldName, newName);
    if (o.View && o.View->Kind() == ReportKind::SQL)
        return ValidateSQLName(oldName, newName);
    FailureText = QStringLiteral("Invalid name.");
    if (TDesignerField *renamed = FindFieldByName(oldName)) {
        const TDesignerFrame *container = renamed->Frame();
        const TDesignerFrame *named = container ? FindFrameByName(container->Name) : nullptr;
        if (named && !named->TABLENAME.isEmpty() && newName.toUpper() == named->TABLENAME.toUpper() + "ID")
            return false;
    }
    FailureText = QStringLiteral("Name already exists.");
    if (oldName.toUpper() == newName.toUpper())
        return true;
    const QStringList *used = InspectorMode == QLatin1String("TI")       ? m_ti.UsedNames
                              : InspectorMode == QLatin1String("REPORT") ? m_report.UsedNames
                                                                         : m_surface.UsedNames;
    return !used || !used->contains(newName, Qt::CaseInsensitive);
}

bool TfrmProperties::ValidateTransId(const QString &newId)
{
    if (newId.trimmed().isEmpty())
        return false;
    const QString u = newId.toUpper();
    for (const LookupRow &row : TransDescRows)
        if (row.value(QStringLiteral("UPPERTRANSID")) == u) {
            const TDesignerEDoc *doc = DocumentObject();
            return doc && row.value(QStringLiteral("UPPERTRANSID")) == doc->SavedTRANSID.toUpper();
        }
    return true;
}

bool TfrmProperties::ValidateTransDesc(const QString &newDescription)
{
    if (newDescription.trimmed().isEmpty())
        return false;
    const QString u = newDescription.toUpper();
    for (const LookupRow &row : TransDescRows)
        if (row.value(QStringLiteral("UPPERTRANSDESC")) == u) {
            const TDesignerEDoc *doc = DocumentObject();
            return doc && row.value(QStringLiteral("UPPERTRANSDESC")) == doc->SavedTRANSDESC.toUpper();
        }
    return true;
}

bool TfrmProperties::ValidateIViewName(const QString &oldName, const QString &newName)
{
    FailureText = QStringLiteral("Invalid IView Name");
    return IViewNameFree(m_databaseName, newName, oldName);
}

bool TfrmProperties::ValidateButtonCaption(const QString &oldCaption, const QString &newCaption)
{
    FailureText = QStringLiteral("Invalid Report Button Caption");
    const QString n = newCaption.trimmed().toUpper();
    if (n.isEmpty())
        return false;
    if (n == oldCaption.trimmed().toUpper())
        return true;
    const QString plain = QString(n).remove(u'&');
    for (const InspectedObject &o : All())
        if (o.View && o.View->Kind() == ReportKind::Button) {
            const QString caption = static_cast<TReportButton *>(o.View)->Caption.toUpper();
            if (caption == n || QString(caption).remove(u'&') == plain)
                return false;
        }
    return true;
}

namespace {

// A new name among the names of one kind of IView component: not blank, and free unless it is the old one.
bool NameFreeAmong(const QStringList &names, const QString &oldName, const QString &newName)
{
    const QString n = newName.toUpper();
    if (newName.trimmed().isEmpty())
        return false;
    if (n == oldName.toUpper())
        return true;
    for (const QString &name : names)
        if (name.toUpper() == n)
            return false;
    return true;
}

} // namespace

bool TfrmProperties::ValidateParamName(const QString &oldName, const QString &newName)
{
    FailureText = QStringLiteral("Invalid param  name.");
    QStringList names;
    for (const InspectedObject &o : All())
        if (o.View && o.View->Kind() == ReportKind::Parameter)
            names << o.View->Name;
    return NameFreeAmong(names, oldName, newName);
}

bool TfrmProperties::ValidateSQLName(const QString &oldName, const QString &newName)
{
    FailureText = QStringLiteral("Invalid SQL  name.");
    QStringList names;
    for (const InspectedObject &o : All())
        if (o.View && o.View->Kind() == ReportKind::SQL)
            names << static_cast<TSQL *>(o.View)->QueryName;
    return NameFreeAmong(names, oldName, newName);
}

void TfrmProperties::RegisterFieldVariable(TDesignerField *field)
{
    TKorvexEVAL *evaluator = InspectorMode == QLatin1String("TI") ? m_ti.Evaluator : m_surface.Evaluator;
    if (!evaluator)
        return;
    const QString letter = field->DataType.left(1).toUpper();
    switch (letter.isEmpty() ? u' ' : letter.at(0).unicode()) {
    case u'C': evaluator->RegisterVariable(field->Name, u'C', QStringLiteral("1")); break;
    case u'N': evaluator->RegisterVariable(field->Name, u'N', QStringLiteral("197509")); break;
    case u'D': evaluator->RegisterVariable(field->Name, u'D', QStringLiteral("01/01/2002")); break;
    default: break;
    }
}
