#include "cli/commandkit.h"
#include "commission/batchplan.h"
#include "epc/journalimport.h"
#include "epc/journalstatus.h"
#include "epc/pgconnection.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cli
{

namespace
{

QString readUri(CommandArgs &args)
{
    const auto uri = args.value(QStringLiteral("journal"));
    if (!uri || !epc::isDatabaseUri(*uri))
        args.fail(QStringLiteral("--journal URI is missing or no database: give the shared journal as "
                                 "postgresql://user:password@host:port/dbname (?host=/folder for a Unix socket)."));
    return uri->trimmed();
}

Runner importRunner(CommandArgs &args)
{
    const QString file = args.take(QStringLiteral("FILE"));
    args.done();
    const QString uri = readUri(args);
    QString station = commission::defaultStation();
    if (const auto s = args.value(QStringLiteral("station"))) {
        if (s->trimmed().isEmpty())
            args.fail(QStringLiteral("--station must name the station the rows came from, not be empty."));
        station = s->trimmed();
    }
    const QString batch = args.value(QStringLiteral("batch")).value_or(QString());
    return [=](Session &) -> std::optional<Record> {
        const epc::ImportResult r = epc::importJournal(file, uri, station, batch);
        Record out;
        out.data(QStringLiteral("batch"), r.batch);
        out.data(QStringLiteral("rows"), double(r.rows));
        out.data(QStringLiteral("added"), double(r.added));
        out.data(QStringLiteral("already"), double(r.already));
        out.data(QStringLiteral("conflicts"), QJsonArray::fromStringList(r.conflicts));
        out.note(QStringLiteral("%1 rows of %2 into batch %3 as station %4: %5 added, %6 there already, %7 "
                                "refused")
                     .arg(r.rows)
                     .arg(file, r.batch, station)
                     .arg(r.added)
                     .arg(r.already)
                     .arg(r.conflicts.size()));
        for (const QString &c : r.conflicts)
            out.note(QStringLiteral("  refused: ") + c);
        return out;
    };
}

Runner statusRunner(CommandArgs &args)
{
    args.done();
    const QString uri = readUri(args);
    return [=](Session &) -> std::optional<Record> {
        const epc::JournalStatus s = epc::journalStatus(uri);
        Record out;
        QJsonArray batches, stations, leases;
        out.data(QStringLiteral("database"), s.database);
        out.note(QStringLiteral("Shared journal %1").arg(s.database));
        for (const epc::BatchState &b : s.batches) {
            batches.append(QJsonObject{{QStringLiteral("name"), b.name},
                                       {QStringLiteral("source"), b.source},
                                       {QStringLiteral("next_index"), double(b.nextIndex)},
                                       {QStringLiteral("verified"), double(b.verified)}});
            out.note(QStringLiteral("batch %1: %2; %3 verified, indexes leased up to %4")
                         .arg(b.name, b.source)
                         .arg(b.verified)
                         .arg(b.nextIndex));
        }
        for (const epc::StationCounts &c : s.stations) {
            stations.append(QJsonObject{{QStringLiteral("station"), c.station},
                                        {QStringLiteral("written"), double(c.written)},
                                        {QStringLiteral("verified"), double(c.verified)},
                                        {QStringLiteral("failed"), double(c.failed)},
                                        {QStringLiteral("returned"), double(c.returned)},
                                        {QStringLiteral("seen_on_tag"), double(c.seen)},
                                        {QStringLiteral("unknown_outcome"), double(c.unknown)},
                                        {QStringLiteral("last_row"), c.lastRow}});
            out.note(QStringLiteral("station %1: %2 written (%3 verified), %4 failed, %5 returned, %6 seen on a tag, "
                                    "%7 of unknown outcome; last row %8")
                         .arg(c.station)
                         .arg(c.written)
                         .arg(c.verified)
                         .arg(c.failed)
                         .arg(c.returned)
                         .arg(c.seen)
                         .arg(c.unknown)
                         .arg(c.lastRow));
        }
        for (const epc::LeaseState &l : s.leases) {
            leases.append(QJsonObject{{QStringLiteral("station"), l.station},
                                      {QStringLiteral("batch"), l.batch},
                                      {QStringLiteral("first_index"), double(l.firstIndex)},
                                      {QStringLiteral("last_index"), double(l.lastIndex)},
                                      {QStringLiteral("unused"), double(l.unused)},
                                      {QStringLiteral("expires"), l.expires},
                                      {QStringLiteral("live"), l.live}});
            out.note(QStringLiteral("lease of %1: indexes %2 to %3 of batch %4, %5 unused, %6 until %7")
                         .arg(l.station)
                         .arg(l.firstIndex)
                         .arg(l.lastIndex)
                         .arg(l.batch)
                         .arg(l.unused)
                         .arg(l.live ? QStringLiteral("live") : QStringLiteral("expired"), l.expires));
        }
        out.data(QStringLiteral("batches"), batches);
        out.data(QStringLiteral("stations"), stations);
        out.data(QStringLiteral("leases"), leases);
        return out;
    };
}

Action journal()
{
    return {.name = QStringLiteral("journal"),
            .args = QStringLiteral("import FILE --journal URI [--station NAME] [--batch NAME] | status --journal URI"),
            .summary = QStringLiteral("Move a CSV journal into a shared one; show a shared journal's stations."),
            .help = QStringLiteral(
                "import FILE moves the rows of the CSV journal FILE into the shared journal's database, as rows of "
                "--station (default the host name) in --batch (default import: and the file's name). Importing the "
                "same file twice adds nothing; a row whose verified EPC or TID another row holds is refused and "
                "listed. Its EPCs are held from then on, so no station writes them to another tag.\n\n"
                "status lists the batches, each station's counts (written, verified, failed, returned, seen on a tag, "
                "of unknown outcome) and the leases not yet ended: their span, unused numbers, expiry and whether "
                "they are live. With --json the same as one object. Neither needs a reader."),
            .options = {option("journal", "URI", "The shared journal: postgresql://user:password@host:port/dbname."),
                        option("station", "NAME", "import: the station the rows came from (default the host name)."),
                        option("batch", "NAME", "import: the batch the rows go to.")},
            .choices = {QStringLiteral("import"), QStringLiteral("status")},
            .fileArgument = true,
            .prepare = [](CommandArgs &args) -> Runner {
                const QString what = args.take(QStringLiteral("import|status"));
                if (what == QLatin1String("import"))
                    return importRunner(args);
                if (what == QLatin1String("status")) {
                    for (const QString &o : {QStringLiteral("station"), QStringLiteral("batch")})
                        if (args.isSet(o))
                            args.fail(QStringLiteral("--%1 belongs to import.").arg(o));
                    return statusRunner(args);
                }
                args.fail(QStringLiteral("'%1' is no journal command: import or status.").arg(what));
                return {};
            }};
}

} // namespace

Family epcJournalFamily()
{
    return {QStringLiteral("epc"), QString(), QString(), {journal()}};
}

} // namespace cli
