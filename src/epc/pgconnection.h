#pragma once

#include "base/errors.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace epc
{

// True for text that names a PostgreSQL database as libpq reads a URI
// (postgresql://user:password@host:port/dbname, postgres://..., ?host=/path for a socket).
bool isDatabaseUri(const QString &text);

// postgresql://user@host:port/dbname: the URI as messages show it, without its password.
// Throws UserError when the URI is malformed.
QString databaseName(const QString &uri);

// A unique constraint refused a row: the database holds its key already.
class PgConstraintError : public UserError
{
public:
    PgConstraintError(const QString &message, const QString &constraint) : UserError(message), constraint_(constraint)
    {
    }
    const QString &constraint() const { return constraint_; }

private:
    QString constraint_;
};

// One query's rows, as text (bytea columns come as hex, "\x3074...").
class PgRows
{
public:
    explicit PgRows(pg_result *result);
    ~PgRows();
    PgRows(PgRows &&other) noexcept;
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;
    PgRows &operator=(PgRows &&) = delete;

    int count() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 number(int row, int column) const;
    QByteArray bytes(int row, int column) const; // a bytea column

private:
    pg_result *result_;
};

// A connection to the journal database through libpq, which reads the URI itself (Qt's QPSQL
// driver builds its own "key=value" string from host, database and user fields and quotes the
// database name, so a URI with ?host=/path or other parameters would not reach libpq as the
// user wrote it). Every failure is a UserError whose text names the server by host, port,
// database and user, never by the password.
class PgConnection
{
public:
    // Throws UserError when the URI is malformed or the server cannot be reached.
    explicit PgConnection(const QString &uri);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // postgresql://user@host:port/dbname, for messages: the URI without its password.
    const QString &name() const { return name_; }

    // Runs one statement with parameters $1, $2...: a QByteArray goes as bytea, a null
    // QVariant as NULL, anything else as its text. Throws UserError on any failure; a
    // constraint's refusal is a PgConstraintError naming the constraint.
    PgRows exec(const char *sql, const std::vector<QVariant> &params = {});
    // Runs statements without parameters (the schema).
    void run(const char *sql);

    // Runs body inside BEGIN ... COMMIT; a throw rolls back and passes on.
    template <class F> auto transaction(F body)
    {
        run("BEGIN");
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                run("COMMIT");
            } else {
                auto result = body();
                run("COMMIT");
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    void rollback() noexcept;
    // text with the URI's password (if any) blanked out.
    QString redacted(QString text) const;
    [[noreturn]] void fail(pg_result *result, const char *sql);

    pg_conn *conn_ = nullptr;
    QString name_;
    QString password_;
};

} // namespace epc
