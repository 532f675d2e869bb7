// What a value chosen from a drop-down or the colour list changes in the other rows of the same object: widths that
// follow a data type, the type a field copies from its source field, mappings that belong to one target document,
// and the frame types that must keep the normal data containers ahead of the others.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/Terminology.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"

#include <QComboBox>

namespace {

// The first column of the first row of a bound statement, empty when there is none.
QString FirstValue(const QString &databaseName, const QString &sql, const QVariantMap &params)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    // The keys of the map must be the parameter names of the statement without their colon.
    // DocumentFieldSQL and DocumentKeyFieldSQL use the same two names, so one map serves both.
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    // At the end straight after Open means that no row was found. A row whose first column is an
    // empty text looks the same to the callers, which take an empty result as "not found".
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

// Whether the document of that description has a field of that name (upper-cased both), optionally a key field.
const QString DocumentFieldSQL = QStringLiteral(
    "SELECT DISTINCT P.SAVETABLENAME AS SAVETABLENAME FROM [PARAMETERS] P,TRANSDEFMASTER T WHERE "
    "TRIM(P.TRANSID)=TRIM(T.TRANSID) AND UCASE(T.TRANSDESC)=:description AND UCASE(P.NAME)=:name");
// The caller looks at whether a row comes back, not at the name in it. The statement upper-cases
// its columns but not the parameters, so these must be bound in upper case already.
const QString DocumentKeyFieldSQL = QStringLiteral(
    "SELECT P.NAME FROM [PARAMETERS] P,TRANSDEFMASTER T WHERE TRIM(P.TRANSID)=TRIM(T.TRANSID) AND "
    "UCASE(T.TRANSDESC)=:description AND UCASE(P.NAME)=:name  And UCASE(P.KeyField)='T'");

// The cast is unchecked: T has to be the class that objects of this kind are made of. Report
// objects have no Doc and are skipped, and the order of the selection is kept.
template <typename T>
QList<T *> SelectedOf(const QList<InspectedObject> &selection, DesignKind kind)
{
    QList<T *> list;
    for (const InspectedObject &o : selection)
        if (o.Doc && o.Doc->Kind() == kind)
            list << static_cast<T *>(o.Doc);
    return list;
}

} // namespace

// Gives the current field the type, width and decimals of its source field, looked up in
// ParameterRows through the document named in MODEOFENTRY. When no row matches, the field keeps
// the type it has.
void TfrmProperties::CopySourceFieldType(const QString &sourceField)
{
    // Both paths that set a new type end with this, so that the old width and decimals go back to
    // 0 together with the change, as they do when DATATYPE itself is chosen.
    auto settled = [this] {
        ApplyPropertyValue(QStringLiteral("OLDDECIMALS"), QStringLiteral("0"));
        ApplyPropertyValue(QStringLiteral("OLDWIDTH"), QStringLiteral("0"));
    };
    // IDFIELD stands for a source name that ends in ID but was not found among the document's
    // fields. There is no row to copy from, so the type is fixed: Numeric, 38 wide, no decimals.
    if (sourceField.toUpper() == QLatin1String("IDFIELD")) {
        SetPropertyValue(QStringLiteral("DATATYPE"), QStringLiteral("Numeric"));
        SetPropertyValue(QStringLiteral("DATAWIDTH"), QStringLiteral("38"));
        SetPropertyValue(QStringLiteral("DECIMALS"), QStringLiteral("0"));
        settled();
        return;
    }
    // The description starts after the first five characters of the mode: "From Orders" gives
    // "Orders".
    const QString description = GetPropertyValue(QStringLiteral("MODEOFENTRY")).mid(5, 1000).trimmed();
    const QString transId = DocumentId(description).toUpper();
    const QString name = sourceField.toUpper();
    // UTRANSID and UNAME are compared with upper-cased texts, hence the toUpper on both search
    // values. The first matching row wins and ends the method.
    for (const LookupRow &r : ParameterRows) {
        if (r.value(QStringLiteral("UTRANSID")) != transId || r.value(QStringLiteral("UNAME")) != name)
            continue;
        const QString type = r.value(QStringLiteral("UTYPE"));
        // D and N have a type of their own; any other letter, and an empty one too, becomes
        // Character.
        SetPropertyValue(QStringLiteral("DATATYPE"), type == QLatin1String("D")   ? QStringLiteral("Date/Time")
                                                     : type == QLatin1String("N") ? QStringLiteral("Numeric")
                                                                                  : QStringLiteral("Character"));
        SetPropertyValue(QStringLiteral("DATAWIDTH"), r.value(QStringLiteral("WIDTH")));
        SetPropertyValue(QStringLiteral("DECIMALS"), r.value(QStringLiteral("DECIMALS")));
        settled();
        ApplyPropertyValue(QStringLiteral("MULTILINE"), r.value(QStringLiteral("UMULTILINE")) == QLatin1String("T")
                                                            ? QStringLiteral("True")
                                                            : QStringLiteral("False"));
        return;
    }
}

// Returns false when the choice was refused and the previous value put back. The caller must then
// stop, or it would write the refused choice over the restored one. With no selection or no row
// there is nothing to do, which counts as accepted.
bool TfrmProperties::ApplyDependentChanges(int row, const QString &choice)
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty() || row < 0)
        return true;
    // The first selected object decides which rules apply. Lists that are no rows of the grid are
    // emptied through SelectedOf, in each selected object of that kind.
    const InspectedObject o = selection.first();
    const QString k = CellText(KeyCol, row).toUpper();
    // The upper-cased copy is for comparing; choice keeps the spelling and is used where the text
    // itself ends up in a row.
    const QString chosen = choice.toUpper();
    auto is = [&](const char *key) { return k == QLatin1String(key); };
    auto set = [this](const char *key, const QString &value) { SetPropertyValue(QString::fromLatin1(key), value); };
    auto clear = [this](std::initializer_list<const char *> keys) {
        for (const char *key : keys)
            SetPropertyValue(QString::fromLatin1(key), QString());
    };
    auto value = [this](const char *key) { return GetPropertyValue(QString::fromLatin1(key)); };
    // The source-key selection of the field the NAME row names.
    auto sourceKeySQL = [&] {
        return BuildSourceKeySQL(FindObjectByName(value("NAME")).Doc);
    };

    // This branch returns in every case, so the switch over the document kinds below is not
    // reached for a field.
    if (o.Doc && o.Doc->Kind() == DesignKind::Field) {
        if (is("DATATYPE")) {
            const bool character = chosen == QLatin1String("CHARACTER");
            // A new type starts at width 10 without decimals, whatever stood there before. Only
            // Character can be multiline or come from a list, so the other two types switch
            // MULTILINE off and turn "From List" into "To Be Entered".
            if (character || chosen == QLatin1String("DATE/TIME") || chosen == QLatin1String("NUMERIC")) {
                set("DATAWIDTH", QStringLiteral("10"));
                set("DECIMALS", QStringLiteral("0"));
                ApplyPropertyValue(QStringLiteral("OLDWIDTH"), QStringLiteral("0"));
                ApplyPropertyValue(QStringLiteral("OLDDECIMALS"), QStringLiteral("0"));
                if (!character)
                    set("MULTILINE", QStringLiteral("False"));
                if (value("MODEOFENTRY").toUpper() == QLatin1String("FROM LIST") && !character)
                    set("MODEOFENTRY", QStringLiteral("To Be Entered"));
            }
            // Numeric is left out on purpose of this test: its UPDATEPARENTS stays as it is.
            if (character || chosen == QLatin1String("DATE/TIME"))
                set("UPDATEPARENTS", QStringLiteral("False"));
        } else if (is("KEYFIELD")) {
            // Works one way: making the field a key forbids duplicates and empty values, while
            // taking the key away leaves both rows as they are.
            if (chosen == QLatin1String("TRUE")) {
                set("ALLOWDUPLICATE", QStringLiteral("False"));
                set("ALLOWEMPTY", QStringLiteral("False"));
            }
        } else if (is("SOURCEKEY")) {
            // TARGETKEYFIELD is emptied for either choice, because a field is not a source key and
            // filled through another key at once. The SQL comes last, after the target key is gone
            // and SOURCEKEY is written.
            if (chosen == QLatin1String("TRUE"))
                clear({"TARGETKEYFIELD"});
            set("SOURCEKEY", choice);
            if (chosen != QLatin1String("TRUE"))
                clear({"SQL", "TARGETKEYFIELD"});
            else
                set("SQL", sourceKeySQL());
        } else if (is("DATAREADONLY")) {
            if (chosen == QLatin1String("TRUE"))
                set("SUGGESTIVE", QStringLiteral("False"));
        } else if (is("MODEOFENTRY")) {
            set("SOURCEKEY", QStringLiteral("False"));
            // These rows describe the source of the previous mode, so they go for any new mode,
            // before the special rules for Autogenerate are applied.
            clear({"TARGETKEYFIELD", "LINKFIELD", "SOURCEFIELD", "SOURCETABLE", "SQL"});
            if (chosen == QLatin1String("AUTOGENERATE")) {
                set("ALLOWEMPTY", QStringLiteral("False"));
                if (value("DATATYPE").toUpper() != QLatin1String("CHARACTER")) {
                    set("DATATYPE", QStringLiteral("Character"));
                    set("DECIMALS", QStringLiteral("0"));
                }
            }
            // The list values belong to the mode that was left. They are held in the objects
            // rather than in a row, so they are emptied there directly.
            for (TDesignerField *f : SelectedOf<TDesignerField>(selection, DesignKind::Field))
                f->FromListValues.clear();
        } else if (is("SOURCEFIELD")) {
            // A field filled through a key field takes its table from that key field and returns
            // here: its type and its SOURCEKEY are left alone, and no database lookup is made.
            if (!value("TARGETKEYFIELD").trimmed().isEmpty()) {
                // A target key name that matches no field leaves SOURCETABLE unchanged.
                if (TDesignerField *key = FindFieldByName(value("TARGETKEYFIELD").trimmed())) {
                    set("SOURCETABLE", key->SourceTable);
                    // The key field's generated selection reads every field filled through it: it is built
                    // again so that it holds this field's source column.
                    if (key->BUILDSQL.trimmed().toUpper() == QLatin1String("TRUE") && !BuildSourceKeySQL(key).isEmpty())
                        key->SQL = BuildSourceKeySQL(key);
                }
                return true;
            }
            // As in CopySourceFieldType, the description follows the first five characters, so
            // "FROM ORDERS" gives "ORDERS". Both values are in upper case because the statements
            // compare them so.
            const QVariantMap params{{QStringLiteral("description"), value("MODEOFENTRY").toUpper().mid(5, 50)},
                                     {QStringLiteral("name"), chosen}};
            const QString table = FirstValue(m_databaseName, DocumentFieldSQL, params);
            // Three outcomes: a field of the document gives its table and its type; an unknown
            // name ending in ID gives a table made from the name, so "CustomerId" gives "Customer"
            // with the fixed id type; any other name empties the table and leaves the type.
            if (!table.isEmpty()) {
                set("SOURCETABLE", table);
                CopySourceFieldType(chosen);
            } else if (chosen.endsWith(QLatin1String("ID"))) {
                set("SOURCETABLE", choice.left(choice.size() - 2));
                CopySourceFieldType(QStringLiteral("IDFIELD"));
            } else {
                clear({"SOURCETABLE"});
            }
            // The same two parameters now ask whether the source field is a key field there, and
            // that answer sets SOURCEKEY whatever it was before.
            const bool key = !FirstValue(m_databaseName, DocumentKeyFieldSQL, params).isEmpty();
            set("SOURCEKEY", key ? QStringLiteral("True") : QStringLiteral("False"));
            // The value is read back from the property, so that the SQL follows what the field now
            // holds.
            if (value("SOURCEKEY").toUpper() != QLatin1String("TRUE"))
                clear({"SQL"});
            else
                set("SQL", sourceKeySQL());
        } else if (is("TARGETKEYFIELD")) {
            // The source field and its table were chosen for the previous key field, from which
            // SOURCETABLE is taken, so they have to be chosen again.
            clear({"SOURCEFIELD", "SOURCETABLE"});
        }
        return true;
    }

    if (o.Doc) {
        switch (o.Doc->Kind()) {
        case DesignKind::MatchForm:
            if (is("FRAMETYPE")) {
                clear({"DETAILS"});
            } else if (is("MATCHTRANSID")) {
                // Both lists are emptied together in each selected match form, so that neither
                // keeps field names of the previous document beside an empty partner.
                for (TDesignerMatchForm *m : SelectedOf<TDesignerMatchForm>(selection, DesignKind::MatchForm)) {
                    m->SourceFields.clear();
                    m->TargetFields.clear();
                }
                clear({"IDFIELD"});
            }
            break;
        case DesignKind::FillGrid:
            if (is("KORVEXQUERYNAME") || is("TARGETFRAME")) {
                // The mapping names fields of the old query and the old frame. A change of either
                // side makes it void, so all three lists go together.
                for (TDesignerFillGrid *g : SelectedOf<TDesignerFillGrid>(selection, DesignKind::FillGrid)) {
                    g->SourceFieldNames.clear();
                    g->TargetFieldNames.clear();
                    g->CollateTypes.clear();
                }
            } else if (is("FROMKORVEXQUERY")) {
                clear({"SQL"});
            }
            break;
        case DesignKind::LED:
            if (is("TARGETTRANSID") || is("BASEDONFRAME")) {
                // ShowRowEditor stored this when the row was entered. When it is empty a first
                // value is being chosen, and no question is asked.
                const QString previous = ValueBeforeEdit;
                if (!previous.isEmpty() && !static_cast<TDesignerLED *>(o.Doc)->MAPDETAIL.isEmpty()) {
                    if (MessageDlg(QStringLiteral("This action will delete the Mapping details.\rDo you like to continue?"),
                                   TMsgDlgType::mtWarning, mbYes | mbNo)
                        != mrYes) {
                        // The answer was no: the old value goes back to the property, and false
                        // keeps listChanged from writing the choice into the row afterwards.
                        SetPropertyValue(CellText(KeyCol, row), previous);
                        return false;
                    }
                    clear({"MAPFIELDS"});
                }
                // The lists the mapping editor shows; the others it rebuilds on its own "&Ok".
                for (TDesignerLED *m : SelectedOf<TDesignerLED>(selection, DesignKind::LED)) {
                    m->SourceFieldNames.clear();
                    m->TargetFieldNames.clear();
                    m->TargetRownos.clear();
                    m->FieldValues.clear();
                    m->FieldIdValues.clear();
                    m->GroupfieldNames.clear();
                    m->ControlFieldnames.clear();
                }
            }
            break;
        case DesignKind::Button:
            if (is("OPTIONTYPE")) {
                clear({"CAPTION", "SEARCHFIELD"});
                // These two options work on a field, so the first field among all objects is
                // proposed as search field. Without a field the row stays empty.
                if (chosen == TermSearch.toUpper() || chosen == TermCopyFrom.toUpper())
                    for (const InspectedObject &a : All())
                        if (a.Doc && a.Doc->Kind() == DesignKind::Field) {
                            set("SEARCHFIELD", a.Doc->Name);
                            break;
                        }
            }
            break;
        case DesignKind::UpdateDetails:
            // A new master makes the five rows below void. A new field to be updated then finds
            // its table through the document's description; a field that is not found leaves the
            // table empty.
            if (is("MASTERID")) {
                clear({"FIELDTOBEUPDATED", "MASTERTABLE", "SOURCESEARCHFIELD", "CONTROLFIELD", "UPDATETYPE"});
            } else if (is("FIELDTOBEUPDATED")) {
                set("MASTERTABLE", FirstValue(m_databaseName, DocumentFieldSQL,
                                              {{QStringLiteral("description"), value("MASTERID").toUpper()},
                                               {QStringLiteral("name"), chosen}}));
            }
            break;
        case DesignKind::Frame:
            if (is("FRAMETYPE")) {
                // A refused type changes nothing else: the container gets its previous type back.
                auto *frame = static_cast<TDesignerFrame *>(o.Doc);
                // Going back to the normal form is accepted without this check, and so is any type
                // while ShowValidFrameTypes is off.
                if (chosen != TermNormalForm.toUpper() && ShowValidFrameTypes && !SpecialFrameAllowed(frame)) {
                    SetPropertyValue(QStringLiteral("FRAMETYPE"), CheckListValue(QStringLiteral("FRAMETYPE"), ValueBeforeEdit));
                    ShowMessage(QStringLiteral("You can not change the frame type."));
                    return false;
                }
                // Reached after the type was accepted. A dynamic form is not shown as a grid and a
                // sub form is; other types leave ASGRID as it was.
                clear({"DETAILS"});
                if (chosen == TermDynamicForm.toUpper())
                    set("ASGRID", QStringLiteral("False"));
                else if (chosen == TermSubForm.toUpper())
                    set("ASGRID", QStringLiteral("True"));
            }
            break;
        case DesignKind::EDoc:
            if (is("TRANSID"))
                set("RECORDIDCOLUMN", SourceKeyName(choice));
            break;
        default:
            break;
        }
        return true;
    }

    // Without a Doc the object belongs to a report, so View has to be set here.
    switch (o.View->Kind()) {
    case ReportKind::Button:
        if (is("OPTIONTYPE"))
            clear({"OPTIONVALUE"});
        break;
    // On a report column MODEOFENTRY is a True/False switch, unlike the text it holds on a field.
    // Types other than Numeric and Character turn it off.
    case ReportKind::Column:
        if (is("CONTROLBREAK"))
            clear({"HEADERCAPTION", "FOOTERCAPTION", "CAPTIONCOLUMN"});
        else if (is("PRINTBALANCE"))
            clear({"OPENINGCAPTION", "CLOSINGCAPTION", "BALANCECOLUMNNAME"});
        else if (is("DATATYPE") && chosen != QLatin1String("NUMERIC") && chosen != QLatin1String("CHARACTER"))
            set("MODEOFENTRY", QStringLiteral("False"));
        break;
    case ReportKind::Parameter:
        if (is("SOURCEFIELD")) {
            clear({"PARAMVALUE"});
            // Unlike for a field, the name alone is searched, in all documents; with several
            // tables the first row counts. When none is found, "CityID" gives "City", and a name
            // without that ending empties the table.
            const QString table = FirstValue(m_databaseName,
                QStringLiteral("SELECT DISTINCT SAVETABLENAME FROM [PARAMETERS] WHERE  UCASE(NAME)=:name"),
                {{QStringLiteral("name"), chosen}});
            if (!table.isEmpty())
                set("SOURCETABLE", table);
            else if (chosen.endsWith(QLatin1String("ID")))
                set("SOURCETABLE", choice.left(choice.size() - 2));
            else
                clear({"SOURCETABLE"});
        } else if (is("SOURCETABLE") || is("PARAMSQLNAME")) {
            clear({"PARAMVALUE"});
        } else if (is("OPTIONTYPE")) {
            clear({"SEARCHFIELD"});
        } else if (is("MODEOFENTRY")) {
            // All five rows depend on where the value comes from, so a new mode starts with them
            // empty.
            clear({"PARAMSQLNAME", "EXPRESSION", "PARAMVALUE", "SOURCEFIELD", "SOURCETABLE"});
        } else if (is("MULTILINE")) {
            // Several lines need the Character type and a value that is typed, hence the change
            // away from Autogenerate. Choosing False changes nothing else.
            if (chosen == QLatin1String("TRUE")) {
                set("DATATYPE", QStringLiteral("Character"));
                if (value("MODEOFENTRY").toUpper() == QLatin1String("AUTOGENERATE"))
                    set("MODEOFENTRY", QStringLiteral("To Be Entered"));
            }
        }
        break;
    default:
        break;
    }
    return true;
}
