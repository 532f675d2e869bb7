// The result window's marks and its exports: the chart, a comma-separated file, an .xlsx workbook and an HTML page
// of the result grid.
#include "query/ui/uKorvexQueryMain.h"

#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Launcher.h"
#include "print/PrintFiles.h"
#include "print/UConvSGridToHtml.h"
#include "print/XlsxGridWriter.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ChartHook.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>

void TfrmKorvexQuery::ToggleMark(int row)
{
    if (!m_grid.Tag(row).contains(QLatin1String("[v]")))
        return;
    m_grid.SetMark(row, m_grid.Mark(row) == QLatin1String(".") ? QStringLiteral(" ") : QStringLiteral("."));
}

void TfrmKorvexQuery::MarkAllRows()
{
    for (int r = 1; r < m_grid.RowCount(); ++r)
        if (m_grid.Tag(r).contains(QLatin1String("[v]")))
            m_grid.SetMark(r, m_allMarked ? QStringLiteral(".") : QString());
}

void TfrmKorvexQuery::ShowGraph()
{
    TChartRequest request;
    request.Owner = this;
    request.Title = m_headings[2]->text();
    for (int i = 1; i >= 0; --i)
        if (!m_headings[i]->text().trimmed().isEmpty())
            request.Title = m_headings[i]->text();
    request.QueryMasterId = m_engine->QueryMasterId();
    request.Grid = &m_grid;
    request.DatabaseName = m_engine->DatabaseName;
    if (!ShowChart(request))
        Trace(QStringLiteral("# 1#Command graph is not available"));
}

QString TfrmKorvexQuery::CsvField(const QString &text, bool last)
{
    QString field = text;
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"' + (last ? QString() : QStringLiteral(","));
}

void TfrmKorvexQuery::SendToCsv()
{
    QString file = Dialogs::instance().SaveFileName(QString(), QString(), QStringLiteral("csv files (*.csv)|*.CSV"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    file = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".csv");
    // Every row below the heading; the last row only when it holds something (the grid keeps an empty one at its end).
    int lastRow = m_grid.RowCount() - 1;
    bool lastHasData = false;
    for (int c = 1; c < m_grid.TagColumn() && lastRow > 0; ++c)
        lastHasData = lastHasData || !m_grid.Cell(c, lastRow).isEmpty();
    if (!lastHasData)
        --lastRow;
    QString text;
    for (int r = 1; r <= lastRow; ++r) {
        for (int c = 1; c <= m_grid.ColCount() - 2; ++c)
            if (m_grid.ColWidth(c) > 0)
                text += CsvField(m_grid.Cell(c, r), c == m_grid.ColCount() - 2);
        text += QStringLiteral("\r\n");
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
        throw EInOutError(QStringLiteral("Unable to write ") + file);
    ShowMessage(QStringLiteral("File saved at ") + QChar(13) + file);
}

void TfrmKorvexQuery::SendToExcel()
{
    const QString name = FileNamePart(m_firstQueryName).trimmed();
    const QString file = QDir(QDir::tempPath()).filePath((name.isEmpty() ? QStringLiteral("iview") : name) + QStringLiteral(".xlsx"));
    XlsxGridWriter writer;
    writer.Grid = &m_grid;
    writer.ColumnRows = m_engine->DefinitionQuery(QStringLiteral("QueryCols"));
    writer.ColumnText = [this](int col) { return m_engine->LongestTexts.value(col - 1); };
    writer.Write(file);
    if (!Launcher::instance().OpenDocument(file))
        ShowMessage(QStringLiteral("Unable to open ") + file);
}

void TfrmKorvexQuery::SaveAsHtml()
{
    TConvertStrGridToHTML html;
    html.Heading1 = m_headings[0]->text();
    html.Heading2 = m_headings[1]->text();
    html.Heading3 = m_headings[2]->text();
    html.Border = 0;
    html.Grid = &m_grid;
    html.ColumnTypes = m_engine->ColumnTypes();
    html.SaveAsHTML(m_firstQueryName);
}
