#pragma once
// A print test's surroundings: a working folder of its own (the spool's and Korvex.INI's place), a fixed clock, title
// text and locale, and A4 PDF writers at 300 dots per inch without margins.
#include "foundation/CurrentValues.h"
#include "platform/Clock.h"
#include "print/UPrintReport.h"

#include <QDir>
#include <QLocale>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class PrintFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = Current();
        CurrentValues values = Current();
        values.ProgramPath = m_dir.path() + QLatin1Char('/');
        values.TitleText = QStringLiteral("Korvex Test Co");
        SetCurrent(values);
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(10, 30)));
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override
    {
        SetCurrent(m_saved);
        Clock::reset();
        QLocale::setDefault(QLocale::system());
    }

    QString Folder() const { return m_dir.path(); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    std::unique_ptr<QPdfWriter> Writer(const QString &name)
    {
        auto writer = std::make_unique<QPdfWriter>(Path(name));
        writer->setResolution(300);
        writer->setPageSize(QPageSize(QPageSize::A4));
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        writer->setCreator(QStringLiteral("Korvex"));
        return writer;
    }

    // Paginates the lines (margins 0.5 inch left and top) and prints them with the draw log on.
    void Run(TPrintReport &engine, const QStringList &lines, bool firstPageIsOne = false)
    {
        engine.BeginReport(firstPageIsOne);
        engine.SetLeftMargin(0.5f);
        engine.SetTopMargin(0.5f);
        for (const QString &line : lines)
            engine.AddLine(line);
        engine.SetDrawLog(true);
        engine.Print();
    }

    static const TPrintReport::Drawn *Find(const TPrintReport &engine, const QString &text, int sheet = 0)
    {
        for (const auto &d : engine.DrawLog())
            if (d.kind == TPrintReport::Drawn::Text && d.text.trimmed() == text.trimmed() && (sheet == 0 || d.sheet == sheet))
                return &d;
        return nullptr;
    }
    static QStringList Texts(const TPrintReport &engine, int sheet)
    {
        QStringList out;
        for (const auto &d : engine.DrawLog())
            if (d.kind == TPrintReport::Drawn::Text && d.sheet == sheet && !d.text.trimmed().isEmpty())
                out << d.text.trimmed();
        return out;
    }
    // The texts of a sheet in drawing order, joined by blanks.
    static QString Joined(const TPrintReport &engine, int sheet) { return Texts(engine, sheet).join(QLatin1Char(' ')); }
    static int Sheets(const TPrintReport &engine)
    {
        int n = 0;
        for (const auto &d : engine.DrawLog())
            n = std::max(n, d.sheet);
        return n;
    }

private:
    QTemporaryDir m_dir;
    CurrentValues m_saved;
};
