#pragma once
// Word templates of the tests' own making: a package with content types, relations, styles and the document body.
#include "platform/Archiver.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace WordPackage {

inline const QString Head = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
inline const QString Tail = QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>");

// A paragraph of one run.
inline QString P(const QString &text)
{
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text.toHtmlEscaped());
}

// Writes the package with that body to file.
inline void Write(const QString &file, const QString &body)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    d.mkpath("word");
    d.mkpath("_rels");
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(d.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    write("[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    write("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    write("word/styles.xml", "<?xml version=\"1.0\"?><w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>");
    write("word/document.xml", (Head + body + Tail).toUtf8());
    Archiver().PackFolder(file, dir.path(), {"[Content_Types].xml", "_rels/.rels", "word/styles.xml", "word/document.xml"});
}

} // namespace WordPackage
