#pragma once
// Errors raised inside engines carry the program's own message; the window that started the work shows it.
#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// A failure of the database layer (connection, statement, transaction).
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// A failure of a data-entry grid (an index out of range, a database it cannot take).
class EKorvexGrid : public Exception
{
public:
    using Exception::Exception;
};

// A field control refused a value or a setting.
class EKorvexInput : public Exception
{
public:
    using Exception::Exception;
};

// The pick-from-list edit refused a setting.
class EFromListEdit : public Exception
{
public:
    using Exception::Exception;
};

// A file could not be created, read or written; the message names the file or folder.
class EInOutError : public Exception
{
public:
    using Exception::Exception;
};
