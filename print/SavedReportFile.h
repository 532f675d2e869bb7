#pragma once
// Saved report files, as the print-from-file window reads them. A graphic file is the graphic engine's spool with
// the trailer "printreportfile savedsuccessfully " (then U+00BF with page numbers, U+00B6 with the logo line); a
// text file is the text engine's output, every page ended by a form-feed line, with the trailer
// "dosfile savedsuccessfully". Files are read as UTF-8, else as Windows-1252, so both encodings are known.
#include <QByteArray>
#include <QString>

class SavedReportFile
{
public:
    enum class Kind { None, Graphic, Text };

    // Reads the file: kind, flags and page count from its trailer and markers. A file that cannot be read raises
    // EInOutError; a file that is no saved report gives kind None and 0 pages.
    void Examine(const QString &path);

    bool Valid() const { return m_kind != Kind::None && m_pages > 0; }
    Kind FileKind() const { return m_kind; }
    int PageCount() const { return m_pages; }
    bool PageNumbers() const { return m_pageNumbers; }
    bool Logo() const { return m_logo; }

    // The file without its trailer line.
    QByteArray WithoutTrailer() const { return m_bytes.left(m_trailerStart); }
    // The lines of text pages first to last (from 1), each page with its form-feed line; never the trailer.
    QByteArray TextPages(int first, int last) const;

private:
    QByteArray m_bytes;
    qsizetype m_trailerStart = 0;
    Kind m_kind = Kind::None;
    int m_pages = 0;
    bool m_pageNumbers = false;
    bool m_logo = false;
};
