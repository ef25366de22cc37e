#include "epc/pgconnection.h"

#include <libpq-fe.h>

namespace epc
{
namespace
{

constexpr char kUniqueViolation[] = "23505";

// The URI's parts as libpq reads them; nothing when it is malformed (error says why).
struct UriParts {
    QString user, password, host, port, dbname;
};

std::optional<UriParts> parseUri(const QString &uri, QString &error)
{
    char *message = nullptr;
    PQconninfoOption *options = PQconninfoParse(uri.toUtf8().constData(), &message);
    if (!options) {
        error = message ? QString::fromUtf8(message).trimmed() : QStringLiteral("out of memory");
        PQfreemem(message);
        return std::nullopt;
    }
    UriParts parts;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromLatin1(o->keyword), value = QString::fromUtf8(o->val);
        if (key == QLatin1String("user"))
            parts.user = value;
        else if (key == QLatin1String("password"))
            parts.password = value;
        else if (key == QLatin1String("host"))
            parts.host = value;
        else if (key == QLatin1String("port"))
            parts.port = value;
        else if (key == QLatin1String("dbname"))
            parts.dbname = value;
    }
    PQconninfoFree(options);
    return parts;
}

QString shownName(const UriParts &p)
{
    // A socket folder is no URI host: it goes as a parameter, as the user wrote it.
    const bool socket = p.host.startsWith(u'/');
    QString name = QStringLiteral("postgresql://");
    if (!p.user.isEmpty())
        name += p.user + u'@';
    if (!socket)
        name += p.host;
    if (!p.port.isEmpty() && !socket)
        name += u':' + p.port;
    name += u'/' + p.dbname;
    if (socket)
        name += QStringLiteral("?host=") + p.host;
    return name;
}

UriParts checkedParts(const QString &uri)
{
    QString error;
    const std::optional<UriParts> parts = parseUri(uri, error);
    if (!parts)
        throw UserError(QStringLiteral("the journal's database address is malformed (%1); it is read as "
                                       "postgresql://user:password@host:port/dbname, ?host=/folder for a Unix socket")
                            .arg(error));
    return *parts;
}

} // namespace

QString databaseName(const QString &uri)
{
    return shownName(checkedParts(uri));
}

bool isDatabaseUri(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

PgRows::PgRows(pg_result *result) : result_(result) {}

PgRows::~PgRows()
{
    if (result_)
        PQclear(result_);
}

PgRows::PgRows(PgRows &&other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

int PgRows::count() const
{
    return result_ ? PQntuples(result_) : 0;
}

bool PgRows::isNull(int row, int column) const
{
    return row >= count() || column >= PQnfields(result_) || PQgetisnull(result_, row, column);
}

QString PgRows::text(int row, int column) const
{
    return isNull(row, column) ? QString() : QString::fromUtf8(PQgetvalue(result_, row, column));
}

qint64 PgRows::number(int row, int column) const
{
    return isNull(row, column) ? 0 : QByteArray(PQgetvalue(result_, row, column)).toLongLong();
}

QByteArray PgRows::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const QByteArray text(PQgetvalue(result_, row, column));
    return text.startsWith("\\x") ? QByteArray::fromHex(text.mid(2)) : QByteArray();
}

PgConnection::PgConnection(const QString &uri)
{
    const UriParts parts = checkedParts(uri);
    password_ = parts.password;
    name_ = shownName(parts);
    // A server that cannot be reached, or a network that drops mid-batch, is said within
    // seconds, not after the system's TCP time-outs (minutes); the URI's own values win.
    const QByteArray dbname = uri.trimmed().toUtf8();
    const char *keys[] = {"connect_timeout",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "tcp_user_timeout",
                          "dbname",
                          nullptr};
    const char *values[] = {"10", "10", "5", "3", "15000", dbname.constData(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString why =
            conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QStringLiteral("out of memory");
        PQfinish(conn_);
        conn_ = nullptr;
        throw UserError(QStringLiteral("cannot reach the journal database %1: %2").arg(name_, redacted(why)));
    }
    // Quiet: notices (a table that exists already) are no news to the user.
    PQsetNoticeProcessor(
        conn_, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection()
{
    PQfinish(conn_);
}

QString PgConnection::redacted(QString text) const
{
    if (password_.size() >= 1)
        text.replace(password_, QStringLiteral("********"));
    return text;
}

void PgConnection::fail(pg_result *result, const char *sql)
{
    const QString why =
        redacted(QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_)).trimmed());
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString constraint =
        result ? QString::fromUtf8(PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME)) : QString();
    const bool lost = PQstatus(conn_) != CONNECTION_OK;
    const bool unique = state && qstrcmp(state, kUniqueViolation) == 0;
    PQclear(result);
    if (lost)
        throw UserError(QStringLiteral("lost the connection to the journal database %1: %2").arg(name_, why));
    if (unique)
        throw PgConstraintError(QStringLiteral("the journal database %1 refuses a duplicate: %2").arg(name_, why),
                                constraint);
    throw UserError(QStringLiteral("the journal database %1 refused \"%2\": %3")
                        .arg(name_, QString::fromUtf8(sql).simplified().left(80), why));
}

PgRows PgConnection::exec(const char *sql, const std::vector<QVariant> &params)
{
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    values.reserve(params.size());
    for (const QVariant &p : params) {
        if (p.isNull())
            values.emplace_back();
        else if (p.typeId() == QMetaType::QByteArray)
            values.push_back("\\x" + p.toByteArray().toHex());
        else
            values.push_back(p.toString().toUtf8());
        pointers.push_back(p.isNull() ? nullptr : values.back().constData());
    }
    pg_result *result = PQexecParams(conn_, sql, int(params.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, sql);
    return PgRows(result);
}

void PgConnection::run(const char *sql)
{
    pg_result *result = PQexec(conn_, sql);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, sql);
    PQclear(result);
}

void PgConnection::rollback() noexcept
{
    if (PQstatus(conn_) == CONNECTION_OK)
        PQclear(PQexec(conn_, "ROLLBACK"));
}

} // namespace epc
