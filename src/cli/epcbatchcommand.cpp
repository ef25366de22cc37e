#include "cli/batchprogress.h"
#include "cli/commandkit.h"
#include "cli/interruptwatch.h"
#include "cli/latetagport.h"
#include "commission/batchjob.h"
#include "commission/batchsession.h"
#include "commission/readertagport.h"
#include "epc/epctext.h"
#include "epc/hexsequence.h"
#include "epc/pgconnection.h"
#include "epc/sharedjournal.h"
#include "link/jobcontrol.h"
#include "link/jobrunner.h"
#include "link/readerlink.h"
#include "protocol/uhf.h"
#include "sim/cuefollower.h"
#include "sim/simulatedreader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli
{

namespace
{

namespace uhf = protocol::uhf;

// A checked batch, from its command's arguments to the end of its run.
struct Batch {
    LateTagPort port;
    commission::BatchJob job; // runs the session on the job runner's thread
    commission::BatchPlan plan;
    // A CSV journal's session, opened when the command is checked. A shared journal's is made,
    // used and closed on the job's thread, where its database connection lives.
    std::unique_ptr<commission::BatchSession> session;
    QString journal; // for messages: the file, or the database without its password
    // Set on the job's thread before its end is told.
    std::optional<qint64> total;
    std::optional<std::pair<qint64, double>> leases; // a shared journal's: taken, and the seconds it took
    quint32 password = 0;
    QList<UhfModule::TagFault> simulatedFaults; // for the simulated tags laid, in order
};

constexpr const char *kFaultsVariable = "RFID_SIM_TAG_FAULTS";

// What goes wrong with the simulated tags, from RFID_SIM_TAG_FAULTS: one word per tag laid,
// in order, so that a batch can meet faulty tags without the simulator's window.
QList<UhfModule::TagFault> simulatedFaults()
{
    using F = UhfModule::TagFault;
    const QList<std::pair<QString, F>> words = {{QStringLiteral("none"), F::None},
                                                {QStringLiteral("locked"), F::Locked},
                                                {QStringLiteral("other-value"), F::OtherValue},
                                                {QStringLiteral("leaves"), F::LeavesOnWrite},
                                                {QStringLiteral("second-tag"), F::SecondTag}};
    QList<F> faults;
    const QString text = qEnvironmentVariable(kFaultsVariable).trimmed();
    if (text.isEmpty())
        return faults;
    for (const QString &word : text.split(QLatin1Char(','))) {
        const auto it =
            std::find_if(words.begin(), words.end(), [&](const auto &w) { return w.first == word.trimmed(); });
        if (it == words.end())
            throw UserError(
                QStringLiteral("%1: '%2' is no tag fault; each word is none, locked, other-value, leaves or "
                               "second-tag.")
                    .arg(QLatin1String(kFaultsVariable), word.trimmed()));
        faults << it->second;
    }
    return faults;
}

const QString kFirst = QStringLiteral("first"), kFirstHex = QStringLiteral("first-hex"), kList = QStringLiteral("list");

// The plan from the arguments, each checked with a message naming it.
commission::BatchPlan readPlan(CommandArgs &args)
{
    args.done();
    commission::BatchPlan plan;
    QStringList sources;
    for (const QString &s : {kFirst, kFirstHex, kList})
        if (args.isSet(s))
            sources << QStringLiteral("--") + s;
    if (sources.size() != 1)
        args.fail(
            sources.isEmpty()
                ? QStringLiteral("which EPCs? Give --first URI (a GS1 sequence), --first-hex HEX (a hex "
                                 "sequence) or --list FILE.")
                : QStringLiteral("%1 exclude each other: give one source.").arg(sources.join(QStringLiteral(" and "))));
    if (!args.isSet(kFirstHex))
        for (const QString &o : {QStringLiteral("step"), QStringLiteral("reverse")})
            if (args.isSet(o))
                args.fail(QStringLiteral("--%1 belongs to --first-hex, the hex sequence.").arg(o));

    if (const auto c = args.value(QStringLiteral("count")))
        plan.count = args.number(*c, QStringLiteral("--count"), 1, int(commission::kMaxCount));
    else if (!args.isSet(kList))
        args.fail(QStringLiteral("--count is missing: how many tags the sequence writes (1 to %1).")
                      .arg(commission::kMaxCount));

    const bool idUri =
        args.value(kFirst).value_or(QString()).trimmed().startsWith(QLatin1String("urn:epc:id:"), Qt::CaseInsensitive);
    if (const auto f = args.value(QStringLiteral("filter"))) {
        plan.filter = args.number(*f, QStringLiteral("--filter"), 0, 7);
        if (!idUri)
            args.fail(QStringLiteral("--filter goes with --first given as a pure-identity URI (urn:epc:id:...) "
                                     "only; a tag URI carries its own."));
    } else if (idUri) {
        args.fail(QStringLiteral("--first: a pure-identity URI needs --filter N (0 to 7), the filter its tags "
                                 "carry."));
    }

    if (const auto first = args.value(kFirst)) {
        plan.source = commission::SourceKind::Gs1;
        plan.first = *first;
        checked(args, QStringLiteral("--first"), [&] { return commission::firstGs1(plan.first, plan.filter); });
    } else if (const auto hex = args.value(kFirstHex)) {
        plan.source = commission::SourceKind::Hex;
        plan.first = *hex;
        const QByteArray bytes =
            checked(args, QString(), [&] { return epc::parseHex(plan.first, QStringLiteral("--first-hex")); });
        if (const auto step = args.value(QStringLiteral("step"))) {
            const auto n = parseNumber(*step);
            if (!n || *n < 1)
                args.fail(QStringLiteral("--step must be a number from 1 (decimal, or hexadecimal after 0x), not "
                                         "'%1'.")
                              .arg(*step));
            plan.step = QString::number(qulonglong(*n), 16).toUpper();
        }
        plan.reverse = args.isSet(QStringLiteral("reverse"));
        checked(args, QStringLiteral("--step"), [&] {
            const epc::HexSequence probe(bytes, plan.step, plan.reverse, plan.count);
            return true;
        });
    } else {
        plan.source = commission::SourceKind::List;
        plan.listPath = *args.value(kList);
    }

    const auto journal = args.value(QStringLiteral("journal"));
    if (!journal || journal->trimmed().isEmpty())
        args.fail(QStringLiteral("--journal FILE|URI is missing: the CSV file where every tag written is recorded "
                                 "(with --resume, the one to go on with), or a shared journal's database "
                                 "(postgresql://user:password@host:port/dbname)."));
    plan.journalPath = *journal;
    const bool shared = epc::isDatabaseUri(*journal);
    for (const QString &o : {QStringLiteral("station"), QStringLiteral("lease-size"), QStringLiteral("lease-expiry"),
                             QStringLiteral("batch")})
        if (args.isSet(o) && !shared)
            args.fail(QStringLiteral("--%1 belongs to a shared journal: --journal postgresql://...").arg(o));
    if (const auto station = args.value(QStringLiteral("station"))) {
        if (station->trimmed().isEmpty() || station->size() > 200)
            args.fail(
                QStringLiteral("--station must name this station (1 to 200 characters), not '%1'.").arg(*station));
        plan.station = station->trimmed();
    }
    if (const auto n = args.value(QStringLiteral("lease-size")))
        plan.leaseSize = args.number(*n, QStringLiteral("--lease-size"), 1, 100'000);
    if (const auto n = args.value(QStringLiteral("lease-expiry")))
        plan.leaseExpirySeconds = args.number(*n, QStringLiteral("--lease-expiry"), 10, 7 * 86400);
    if (const auto name = args.value(QStringLiteral("batch"))) {
        if (name->trimmed().isEmpty())
            args.fail(QStringLiteral("--batch must name the batch, not be empty."));
        plan.batchName = name->trimmed();
    }
    plan.resume = args.isSet(QStringLiteral("resume"));
    plan.verify = !args.isSet(QStringLiteral("no-verify"));
    if (const auto p = args.value(QStringLiteral("password")))
        plan.password =
            epc::toHex(args.hex(*p, QStringLiteral("--password"), uhf::kPasswordBytes, uhf::kPasswordBytes));
    return plan;
}

// What the person at the reader does now, as the window's banner says it.
QString cueText(const epc::Cue &cue, const std::optional<epc::JournalRow> &last)
{
    switch (cue.kind) {
    case epc::CueKind::PlaceTag:
        return QStringLiteral("Place the next tag");
    case epc::CueKind::RemoveTag:
        return QStringLiteral("Remove the tag");
    case epc::CueKind::Failed:
        if (last && last->index == cue.index && !last->detail.isEmpty())
            return QStringLiteral("Failed: %1").arg(last->detail);
        return QStringLiteral("Failed: %1").arg(cue.text);
    case epc::CueKind::AlreadyWritten:
        return QStringLiteral("Remove the tag: already written");
    case epc::CueKind::SeveralTags:
        return QStringLiteral("Leave one tag in the field");
    case epc::CueKind::ReaderSilent:
        return QStringLiteral("The reader does not answer");
    case epc::CueKind::Paused:
        return QStringLiteral("Paused");
    }
    return {};
}

int terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

QString endWord(const epc::JobResult &result)
{
    switch (result.end) {
    case epc::JobEnd::SourceDone:
        return result.complete ? QStringLiteral("complete") : QStringLiteral("incomplete");
    case epc::JobEnd::Stopped:
        return QStringLiteral("stopped");
    case epc::JobEnd::ReaderGone:
        break;
    }
    return QStringLiteral("reader_gone");
}

Record report(const Batch &batch, const epc::JobResult &result, double seconds)
{
    const epc::Progress &p = result.progress;
    Record r;
    r.data(QStringLiteral("journal"), batch.journal);
    r.data(QStringLiteral("count"), batch.total ? QJsonValue(double(*batch.total)) : QJsonValue());
    r.data(QStringLiteral("verified"), double(p.verified));
    r.data(QStringLiteral("written"), double(p.written));
    r.data(QStringLiteral("failed"), double(p.failed));
    r.data(QStringLiteral("skipped"), double(p.skipped));
    r.data(QStringLiteral("end"), endWord(result));
    r.data(QStringLiteral("seconds"), std::round(seconds * 1000) / 1000);
    if (batch.leases) {
        r.data(QStringLiteral("leases"), double(batch.leases->first));
        r.data(QStringLiteral("lease_seconds"), std::round(batch.leases->second * 1e6) / 1e6);
    }
    const QString summary = commission::summary(result);
    r.data(QStringLiteral("summary"), summary);
    const QString took =
        p.done() > 0 ? QStringLiteral(", %1 tags in %2 s").arg(p.done()).arg(seconds, 0, 'f', 1) : QString();
    r.note(QStringLiteral("%1 (journal %2%3)").arg(summary, batch.journal, took));
    return r;
}

std::optional<Record> runBatch(Batch &batch, Session &s)
{
    // The batch runs on the runner's thread; this one runs the event loop, where the link
    // answers the job's exchanges, the simulated person follows its cues and Ctrl+C comes in.
    JobRunner runner(s.link());
    // The journal is closed (its lock let go) and the port let go of the link when the batch
    // ends, whichever way.
    const auto release = qScopeGuard([&batch] {
        batch.session.reset();
        batch.port.detach();
    });
    batch.port.attach(runner.port(), s.options().timeoutMs, batch.password);
    Output &out = s.output();
    std::optional<BatchProgress> bar;
    UhfModule *field = s.simulator() ? &s.simulator()->uhf() : nullptr;
    qsizetype nextFault = 0;
    const auto armNextFault = [&] {
        if (field && nextFault < batch.simulatedFaults.size())
            field->armTagFault(batch.simulatedFaults[nextFault++]);
    };
    if (field && !batch.simulatedFaults.isEmpty()) {
        armNextFault();
        field->layBlankTag();
    }

    // What the job tells, on this thread and in order with its exchanges.
    QObject here;
    bool opened = false;
    std::optional<epc::JournalRow> last;
    epc::Progress progress;
    std::optional<epc::JobResult> ended;
    QString error;
    QObject::connect(
        &batch.job, &commission::BatchJob::opened, &here,
        [&](const QStringList &notes, qint64 total) {
            opened = true;
            for (const QString &note : notes)
                out.error(QStringLiteral("epc batch: ") + note);
            if (::isatty(STDERR_FILENO))
                bar.emplace(out, total >= 0 ? std::optional<qint64>(total) : std::nullopt, terminalColumns());
        },
        Qt::QueuedConnection);
    QObject::connect(
        &batch.job, &commission::BatchJob::appended, &here,
        [&last](const epc::JournalRow &row, const QDateTime &) { last = row; }, Qt::QueuedConnection);
    QObject::connect(
        &batch.job, &commission::BatchJob::cued, &here,
        [&](const epc::Cue &c) {
            if (bar)
                bar->cue(cueText(c, last));
            // The simulated reader's person lays a fresh blank tag after each one is taken away.
            if (field) {
                if (c.kind == epc::CueKind::PlaceTag)
                    armNextFault();
                sim::followCue(*field, c.kind);
            }
        },
        Qt::QueuedConnection);
    QObject::connect(
        &batch.job, &commission::BatchJob::progressed, &here,
        [&](const epc::Progress &p) {
            progress = p;
            if (bar)
                bar->progress(p);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &batch.job, &commission::BatchJob::ended, &here,
        [&](const epc::JobResult &r, const QString &e) {
            ended = r;
            error = e;
        },
        Qt::QueuedConnection);
    QEventLoop loop;
    QObject::connect(&runner, &JobRunner::finished, &loop, [&](const QString &e) {
        if (error.isEmpty())
            error = e;
        loop.quit();
    });
    const InterruptWatch watch([&] {
        batch.job.stop();
        runner.wake();
        if (bar)
            bar->cue(QStringLiteral("Stopping after this tag"));
    });

    QElapsedTimer clock;
    clock.start();
    runner.start([&batch](JobControl &control) {
        std::unique_ptr<commission::BatchSession> shared;
        commission::BatchSession *session = batch.session.get();
        if (!session) {
            shared = std::make_unique<commission::BatchSession>(batch.plan, batch.port, batch.job.pauses());
            session = shared.get();
        }
        batch.total = session->total();
        batch.job.run(*session, control);
        if (const auto *journal = dynamic_cast<const epc::SharedJournal *>(&session->journal()))
            batch.leases = {journal->leasesTaken(), journal->leaseSeconds()};
    });
    loop.exec();
    if (bar)
        bar->finish();
    if (!opened) {
        // The shared journal refused the batch or could not be reached: nothing was sent.
        throw UserError(error + (error.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")));
    }
    const epc::JobResult result = ended.value_or(epc::JobResult{epc::JobEnd::Stopped, progress, false});
    const Record r = report(batch, result, double(clock.nsecsElapsed()) / 1e9);
    if (!error.isEmpty()) {
        // The source could not make its next EPC (a hex number outgrowing its bytes) or the
        // journal refused a row (a full disk): tags were written, so this is no input error.
        throw ReaderFailure(QStringLiteral("failed"),
                            QStringLiteral("%1. The batch stopped there; the journal %2 holds every tag done.")
                                .arg(error, batch.journal),
                            std::nullopt, r);
    }
    switch (result.end) {
    case epc::JobEnd::SourceDone:
        if (result.complete)
            return r;
        throw ReaderFailure(QStringLiteral("failed"),
                            QStringLiteral("%1 of the tags failed; the journal %2 says why. --resume writes again "
                                           "those whose EPC no tag holds.")
                                .arg(result.progress.failed)
                                .arg(batch.journal),
                            std::nullopt, r);
    case epc::JobEnd::Stopped:
        throw ReaderFailure(QStringLiteral("stopped"),
                            QStringLiteral("stopped by Ctrl+C after the tag in hand; the journal %1 is whole, and "
                                           "--resume goes on from there.")
                                .arg(batch.journal),
                            std::nullopt, r);
    case epc::JobEnd::ReaderGone:
        break;
    }
    if (batch.port.noInventory())
        throw ReaderFailure(QStringLiteral("refused"),
                            QStringLiteral("the reader does not know the UHF module's inventory command: a batch "
                                           "needs a UHF reader (with --simulate, the keyboard-output one)."));
    const QString kept = result.progress.done() == 0
                             ? QString()
                             : QStringLiteral(" The %1 tags done are in the journal %2; --resume goes on from there.")
                                   .arg(result.progress.done())
                                   .arg(batch.journal);
    // The session says why the reader cannot be reached (none found, no permission), as for any
    // command.
    try {
        s.checkReached(batch.port.lastExchange());
    } catch (const NoReader &e) {
        throw NoReader(e.message() + kept);
    }
    throw NoReader(QStringLiteral("the reader went away during the batch.") + kept);
}

Action batch()
{
    return {
        .name = QStringLiteral("batch"),
        .args = QStringLiteral("(--first URI [--filter N] | --first-hex HEX [--step N] [--reverse] | --list FILE) "
                               "[--count N] --journal FILE|URI [--station NAME] [--lease-size N] [--lease-expiry S] "
                               "[--batch NAME] [--resume] [--no-verify] [--password HEX]"),
        .summary = QStringLiteral("Write a batch of EPCs tag after tag, read each back, journal every tag."),
        .help = QStringLiteral(
            "The EPCs come from one source: --first, a GS1 sequence from a tag URI (or a pure-identity URI "
            "with --filter) whose serial counts up; --first-hex, a hex number counted up by --step (or with "
            "--reverse, the first byte counting as the lowest), as the UHF page counts; or --list, a file with "
            "one EPC a line as hex or URI, or CSV with an epc column. A sequence needs --count; a list takes "
            "all its EPCs, or the first --count.\n\n"
            "For each EPC the batch waits for a tag not yet written to be alone in the field, reads its TID, "
            "writes the EPC, reads it back and compares (not with --no-verify), and appends a row to the "
            "journal, flushed to disk: time, index, epc, tid, result (verified, written or failed), attempts, "
            "detail. Then it waits for the tag to be taken away. On a terminal a progress line on standard "
            "error shows the counts and what to do: \"Place the next tag\", \"Remove the tag\", \"Failed: ...\".\n\n"
            "A journal that holds rows is refused unless --resume is given; --resume skips the indexes the "
            "journal shows done, never writes an EPC it shows on another tag, and refuses a tag whose TID it "
            "holds. Before each write an intent row (index, EPC, TID) is recorded; after a failed write the "
            "value read back from the tag is recorded as a seen row; no EPC a tag holds, was seen with, or may "
            "carry after a write of unknown outcome (a crash between write and row, a tag pulled away) goes "
            "to another tag. Placed again, such a tag is read and settles its index. Ctrl+C stops after the tag in "
            "hand, with the journal whole (a second Ctrl+C ends at once; "
            "the journal loses at most the row being written). With --simulate a new blank "
            "tag arrives after each one is taken away; the environment variable RFID_SIM_TAG_FAULTS gives the "
            "tags laid, in order, a fault each, to see how a batch meets them: a comma-separated list of none, "
            "locked (refuses the write), other-value (keeps another value than sent), leaves (pulled away "
            "during the write) and second-tag (another tag beside it).\n\n"
            "--journal postgresql://user:password@host:port/dbname (or ?host=/folder for a Unix socket) shares "
            "the journal with other stations: --station NAME (default the host name) names this one in every "
            "row. Stations with the same source share its number space: indexes are leased --lease-size at a "
            "time (default 100); a lease not renewed for --lease-expiry seconds (default 600; every tag renews "
            "it) goes to the others, and what a station did not use is returned at its end. --count is then "
            "this station's number of tags. The batch is named after the source (a GS1 product's EPC pattern, "
            "the hex start, the list's file name) unless --batch names it; a station whose source differs from "
            "the batch's is refused. --resume takes over leases this station left behind.\n\n"
            "Prints a summary line; with --json the counts (verified, written, failed, skipped), the end "
            "(complete, incomplete, stopped) and the seconds. Exit status 0 when every tag of the batch is "
            "verified (or written, with --no-verify), 1 otherwise."),
        .options = {option("first", "URI", "A GS1 sequence from this EPC (tag URI, pure-identity URI or hex)."),
                    option("filter", "N", "The filter, 0 to 7, of a pure-identity --first URI."),
                    option("first-hex", "HEX", "A hex sequence from this EPC (whole words, 2 to 62 bytes)."),
                    option("step", "N", "What --first-hex adds per tag, decimal or 0x hex (default 1)."),
                    flag("reverse", "--first-hex counts with its first byte lowest."),
                    option("list", "FILE", "The EPCs of this file, in its order."),
                    option("count", "N", "How many EPCs, 1 to 100000000 (a list: at most)."),
                    option("journal", "FILE|URI",
                           "The journal: a new file, or with --resume the one to go on with; or a shared "
                           "journal's postgresql:// URI."),
                    option("station", "NAME", "This station's name in a shared journal (default the host name)."),
                    option("lease-size", "N", "Indexes a shared journal leases at a time, 1 to 100000 (default 100)."),
                    option("lease-expiry", "S",
                           "Seconds an unrenewed lease lasts before others take it, 10 to 604800 (default 600)."),
                    option("batch", "NAME", "The batch's name in a shared journal (default made from the source)."),
                    flag("resume", "Go on with the journal: skip what it shows done."),
                    flag("no-verify", "Do not read each tag back; rows say written."),
                    option("password", "HEX", "The tags' access password, 4 bytes (default 00000000).")},
        .fileArgument = true,
        .prepare = [](CommandArgs &args) -> Runner {
            const commission::BatchPlan plan = readPlan(args);
            auto b = std::make_shared<Batch>();
            if (args.simulated())
                b->simulatedFaults = simulatedFaults();
            b->plan = plan;
            b->password = commission::parsePassword(plan.password);
            if (epc::isDatabaseUri(plan.journalPath)) {
                b->journal = checked(args, QString(), [&] { return epc::databaseName(plan.journalPath); });
            } else {
                // Opened now, so that a journal that refuses the batch stops a script before its
                // first command sends anything. Between polls the job pauses on its own thread;
                // Ctrl+C ends a pause at once.
                b->session = checked(args, QString(), [&] {
                    return std::make_unique<commission::BatchSession>(plan, b->port, b->job.pauses());
                });
                b->journal = b->session->journalName();
            }
            return [b](Session &s) { return runBatch(*b, s); };
        }};
}

} // namespace

Family epcBatchFamily()
{
    return {QStringLiteral("epc"), QString(), QString(), {batch()}};
}

} // namespace cli
