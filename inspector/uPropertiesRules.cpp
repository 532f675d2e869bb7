// Which row editors may be used: the restriction table at a restricted designer level, system objects, and the
// rules that tie a row to the values of the object's other rows.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "foundation/uGeneralFunctions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <optional>

namespace {

bool IsSystemField(const InspectedObject &o)
{
    return o.Doc && o.Doc->Kind() == DesignKind::Field && static_cast<OwnedDesignObject *>(o.Doc)->System;
}

bool IsNewObject(const InspectedObject &o)
{
    if (!o.Doc)
        return false;
    if (o.Doc->Kind() == DesignKind::EDoc)
        return static_cast<TDesignerEDoc *>(o.Doc)->SavedTRANSID.isEmpty();
    if (o.Doc->Kind() == DesignKind::ToolBar)
        return false;
    return static_cast<OwnedDesignObject *>(o.Doc)->IsNew;
}

} // namespace

bool TfrmProperties::CheckRestriction(const QString &key, const InspectedObject &object) const
{
    if (InspectorMode == QLatin1String("REPORT")) {
        for (const InspectedObject &o : All())
            if (o.View && o.View->Kind() == ReportKind::Report)
                return static_cast<TReport *>(o.View)->System;
        return false;
    }
    const TDesignerEDoc *doc = DocumentObject();
    if (doc && doc->System)
        return true;
    const QString level = DesignerLevel().toUpper();
    if (level != QLatin1String("U") && level != QLatin1String("P"))
        return false;
    if (IsNewObject(object))
        return false;
    const QString name = RestrictionName(object).toUpper();
    const QString transId = doc ? doc->TRANSID.toUpper() : QString();
    for (const LookupRow &r : RestrictionRows)
        if (r.value(QStringLiteral("UUSERTYPE")) == level && r.value(QStringLiteral("UPROPERTYNAME")) == key.toUpper()
            && r.value(QStringLiteral("UCONTROLNAME")) == name && r.value(QStringLiteral("UTRANSID")) == transId)
            return false;
    return true;
}

void TfrmProperties::EnableValueEdit(int row)
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty() || !edtValue->isEnabled())
        return;
    const InspectedObject o = selection.first();
    const QString key = CellText(KeyCol, row).toUpper();
    edtValue->setEnabled(!CheckRestriction(key, o));
    if (!edtValue->isEnabled())
        return;
    if (IsSystemField(o)) {
        edtValue->setEnabled(false);
        return;
    }
    auto value = [this](const char *k) { return GetPropertyValue(QString::fromLatin1(k)).trimmed().toUpper(); };
    const bool field = o.Doc && o.Doc->Kind() == DesignKind::Field;
    const bool column = o.View && o.View->Kind() == ReportKind::Column;
    if (key == QLatin1String("DATAWIDTH") || (key == QLatin1String("DECIMALS") && field)) {
        bool on = value("SOURCEFIELD").isEmpty() && value("SOURCETABLE").isEmpty();
        if (key == QLatin1String("DECIMALS"))
            on = on && value("DATATYPE") == QLatin1String("NUMERIC");
        edtValue->setEnabled(on && value("DATATYPE") != QLatin1String("DATE/TIME"));
    } else if (key == QLatin1String("DECIMALS") && column) {
        edtValue->setEnabled(value("DATATYPE") == QLatin1String("NUMERIC"));
    } else if (key == QLatin1String("SOURCETABLE") && field) {
        edtValue->setEnabled(false);
    } else if (key == QLatin1String("CAPTION") && o.Doc && o.Doc->Kind() == DesignKind::Button) {
        edtValue->setEnabled(!IsDefaultButtonCaption(StripAmpersands(GetPropertyValue(QStringLiteral("CAPTION")))));
    }
}

void TfrmProperties::EnableColourList(int row)
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty())
        return;
    clrList->setEnabled(!CheckRestriction(CellText(KeyCol, row), selection.first()));
}

void TfrmProperties::EnableValueList(int row)
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty())
        return;
    const InspectedObject o = selection.first();
    const QString key = CellText(KeyCol, row).toUpper();
    cmbList->setEnabled(!CheckRestriction(key, o));
    if (!cmbList->isEnabled())
        return;
    if (IsSystemField(o)) {
        cmbList->setEnabled(false);
        return;
    }
    const QString kind = ClassNameOf(o);
    auto value = [this](const char *k) { return GetPropertyValue(QString::fromLatin1(k)).trimmed().toUpper(); };
    const QString own = CellText(1, row).trimmed().toUpper();
    auto is = [&](const char *k) { return key == QLatin1String(k); };
    auto kindIs = [&](const char *k) { return kind == QLatin1String(k); };
    const QString mode = value("MODEOFENTRY");
    const bool fixedMode = mode == QLatin1String("TO BE CALCULATED") || mode == QLatin1String("TO BE ENTERED")
                           || mode == QLatin1String("AUTOGENERATE");
    const QList<TDesignerFrame *> frames = DocumentFrames();
    const bool firstFrame = kindIs("TDesignerFrame") && !frames.isEmpty()
                            && frames.first()->Name.toUpper() == o.Doc->Name.toUpper();
    std::optional<bool> on;
    if (is("MATCHFIELDTYPE") && kindIs("TDesignerField"))
        on = GroupStructureMode;
    else if (is("UPDATEPARENTS") && kindIs("TDesignerField"))
        on = static_cast<TDesignerField *>(o.Doc)->DataType.toUpper() == QLatin1String("NUMERIC");
    else if (is("ASGRID") && kindIs("TDesignerFrame"))
        on = value("FRAMETYPE") == TermNormalForm.toUpper() && (!firstFrame || own != QLatin1String("FALSE"));
    else if (is("KORVEXQUERYNAME") && kindIs("TDesignerFillGrid"))
        on = value("FROMKORVEXQUERY") == QLatin1String("TRUE");
    else if (is("DATATYPE") && kindIs("TDesignerField"))
        on = value("SOURCEFIELD").isEmpty() && value("SOURCETABLE").isEmpty();
    else if (is("MULTILINE") && kindIs("TDesignerField"))
        on = value("SOURCEFIELD").isEmpty() && value("SOURCETABLE").isEmpty() && value("DATATYPE") == QLatin1String("CHARACTER");
    else if (is("ALLOWEMPTY") && kindIs("TDesignerField"))
        on = value("KEYFIELD") == QLatin1String("FALSE") && mode != QLatin1String("AUTOGENERATE");
    else if (is("ALLOWDUPLICATE") && kindIs("TDesignerField"))
        on = value("KEYFIELD") != QLatin1String("TRUE") || own == QLatin1String("TRUE");
    else if (is("FRAMETYPE") && kindIs("TDesignerFrame"))
        on = !firstFrame || own != TermNormalForm.toUpper();
    else if (is("SEARCHFIELD") && kindIs("TDesignerButton"))
        on = value("OPTIONTYPE") == TermSearch.toUpper()
             || (value("OPTIONTYPE") == QLatin1String("COPYFROM") && value("OPTIONTYPE") == TermCopyFrom.toUpper());
    else if (is("SOURCEFIELD") || is("SOURCEKEY") || is("TARGETKEYFIELD") || (is("LINKFIELD") && kindIs("TDesignerField")))
        on = !fixedMode && (!is("TARGETKEYFIELD") || value("SOURCEKEY") == QLatin1String("FALSE"));
    else if (is("OPTIONTYPE") && kindIs("TDesignerButton"))
        on = !IsDefaultButtonCaption(StripAmpersands(GetPropertyValue(QStringLiteral("CAPTION"))));
    else if (is("SUGGESTIVE") && kindIs("TDesignerField")) {
        const QString sourceKey = value("SOURCEKEY");
        if (mode.startsWith(QLatin1String("FROM")) && mode.mid(5, 4) != QLatin1String("LIST")
            && sourceKey == QLatin1String("FALSE")) {
            on = true;
        } else {
            bool enabled = !(value("EXPRESSION").isEmpty() && value("SQL").isEmpty());
            if (enabled && value("DATAREADONLY") == QLatin1String("TRUE"))
                enabled = own != QLatin1String("FALSE");
            on = enabled;
        }
    } else if (is("PARAMSQLNAME") && kindIs("TPrmField"))
        on = mode == QLatin1String("FROM SQL");
    else if (is("APPLYSUM") && kindIs("TReportCol")) {
        auto *col = static_cast<TReportCol *>(o.View);
        on = col->DataType.trimmed().toLower().startsWith(u'n') && col->OwnerSQL;
    } else if (is("ABSOLUTECHECK") && kindIs("TReport"))
        on = HasSeveralReportSQLs();
    else if (is("APPLYCOMMA") && kindIs("TReportCol"))
        on = static_cast<TReportCol *>(o.View)->DataType.trimmed().toLower().startsWith(u'n');
    else if (is("RELATIONFIELD") && kindIs("TSQL")) {
        auto *s = static_cast<TSQL *>(o.View);
        auto off = [](const QString &f) { return f.trimmed().toUpper() == QLatin1String("FALSE"); };
        on = off(s->ForParams) && off(s->UtilSQL) && off(s->FunctionSQL) && off(s->TreeQuery);
    } else if ((is("PRIMARYFIELD") || is("SECONDARYFIELD")) && kindIs("TSQL"))
        on = static_cast<TSQL *>(o.View)->TreeQuery.trimmed().toUpper() == QLatin1String("TRUE");
    else if ((is("OPTIONTYPE") || is("OPTIONVALUE")) && kindIs("TReportButton")) {
        const QString caption = static_cast<TReportButton *>(o.View)->Caption.trimmed().toLower();
        on = caption == QLatin1String("&load transaction") || caption == QLatin1String("&next");
        if (is("OPTIONVALUE"))
            on = *on && !value("OPTIONTYPE").isEmpty();
    }
    if (on)
        cmbList->setEnabled(*on);
}

void TfrmProperties::EnableLinkButton(int row)
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty())
        return;
    const InspectedObject o = selection.first();
    const QString key = CellText(KeyCol, row).toUpper();
    btnLink->setEnabled(!CheckRestriction(key, o));
    if (!btnLink->isEnabled())
        return;
    if (IsSystemField(o)) {
        btnLink->setEnabled(false);
        return;
    }
    const QString kind = ClassNameOf(o);
    auto value = [this](const char *k) { return GetPropertyValue(QString::fromLatin1(k)).trimmed().toUpper(); };
    auto is = [&](const char *k) { return key == QLatin1String(k); };
    const QString mode = value("MODEOFENTRY");
    std::optional<bool> on;
    if (is("SQL") && kind == QLatin1String("TDesignerFillGrid"))
        on = value("FROMKORVEXQUERY") != QLatin1String("TRUE");
    else if (is("SQL") && kind == QLatin1String("TDesignerField"))
        on = mode != QLatin1String("TO BE CALCULATED") && mode != QLatin1String("AUTOGENERATE")
             && (!mode.startsWith(QLatin1String("FROM")) || mode == QLatin1String("FROM LIST")
                 || value("SOURCEKEY") != QLatin1String("FALSE"));
    else if (is("SEQUENCE"))
        on = mode == QLatin1String("AUTOGENERATE");
    else if (is("FROMLISTVALUES"))
        on = mode == QLatin1String("FROM LIST");
    else if (is("EXPRESSION") && kind == QLatin1String("TDesignerField"))
        on = mode == QLatin1String("FROM LIST")
             || (mode.startsWith(QLatin1String("FROM")) && mode.mid(5, 4) != QLatin1String("LIST")
                 && value("SOURCEKEY") == QLatin1String("TRUE"))
             || mode == QLatin1String("TO BE CALCULATED") || mode == QLatin1String("TO BE ENTERED");
    else if (is("EXPRESSION") && kind == QLatin1String("TPrmField"))
        on = mode == QLatin1String("TO BE CALCULATED");
    else if (is("EXPRESSION") && kind == QLatin1String("TReportCol"))
        on = static_cast<TReportCol *>(o.View)->OwnerSQL == nullptr;
    else if (is("VISIBLEEXPRESSION")) {
        const DesignObject *parent = o.Doc ? o.Doc->Parent : nullptr;
        on = parent && parent->Kind() == DesignKind::Frame
             && static_cast<const TDesignerFrame *>(parent)->FRAMETYPE == FrameKind::Dynamic;
    } else if (is("DETAILS"))
        on = value("FRAMETYPE") != TermNormalForm.toUpper();
    else if (is("SUBTOTALDETAILS"))
        on = value("CONTROLBREAK") == QLatin1String("TRUE");
    else if (is("BALANCEDDETAILS"))
        on = value("PRINTBALANCE") == QLatin1String("TRUE");
    else if (is("QUERYNAME"))
        on = mode == QLatin1String("FROM SQL");
    if (on)
        btnLink->setEnabled(*on);
}
