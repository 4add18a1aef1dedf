#pragma once

// The program's exception family. Stop and quit requests travel as the three stop kinds; every
// other failure is a plain Exception whose text gains context on its way up ("Error in ...").

#include <QString>

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// An error the operator has already been shown: it still unwinds the operation, but is not told twice.
class ToldException : public Exception {
public:
    using Exception::Exception;
};

// A file the program would not take (unreadable, not G-code, refused by the reader): nothing of it
// reached the controller, so the controller is left as it is; the operator is told why.
class FileRefused : public Exception {
public:
    using Exception::Exception;
};

class SoftStopException : public Exception {
public:
    using Exception::Exception;
};

class HardStopException : public Exception {
public:
    using Exception::Exception;
};

class QuitApplicationException : public Exception {
public:
    using Exception::Exception;
};
