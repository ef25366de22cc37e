#include "ui/epcbatchwindow.h"

#include "base/errors.h"
#include "commission/batchjob.h"
#include "commission/batchsession.h"
#include "commission/readertagport.h"
#include "epc/epctext.h"
#include "epc/gs1codec.h"
#include "epc/pgconnection.h"
#include "link/jobcontrol.h"
#include "link/jobrunner.h"
#include "pagekit/guard.h"
#include "pagekit/widgets.h"
#include "ui/cuebanner.h"
#include "ui/epcisexport.h"
#include "ui/epcsourcebox.h"
#include "ui/filedialogs.h"
#include "ui/journalrowsview.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

std::function<void(const epc::Cue &)> &follower()
{
    static std::function<void(const epc::Cue &)> f;
    return f;
}

std::function<bool(const QString &)> &confirmer()
{
    static std::function<bool(const QString &)> c;
    return c;
}

const QString kTitle = QStringLiteral("EPC batch encoding");

// The EPC as hex, and as its tag URI when it is a GS1 one.
QString shownEpc(const QByteArray &epc)
{
    const epc::Decoded d = epc::decode(epc);
    return d.gs1 ? QStringLiteral("%1  (%2)").arg(epc::toHex(epc), d.tagUri) : epc::toHex(epc);
}

} // namespace

void EpcBatchWindow::setCueFollower(std::function<void(const epc::Cue &)> f)
{
    follower() = std::move(f);
}

void EpcBatchWindow::setConfirm(std::function<bool(const QString &)> c)
{
    confirmer() = std::move(c);
}

EpcBatchWindow::EpcBatchWindow(ReaderLink &link, QWidget *parent) : QWidget(parent), link_(link)
{
    setObjectName(QStringLiteral("EpcBatchWindow"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    source = new EpcSourceBox(this);
    banner = new CueBanner(this);
    progressText = ui::label("progressText", QString(), this);
    currentText = ui::label("currentText", QString(), this);
    currentText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    notes = ui::label("notes", QString(), this);
    notes->setWordWrap(true);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows = new JournalRowsView(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(source);
    layout->addWidget(buildSettings());
    layout->addWidget(buildButtons());
    layout->addWidget(banner);
    layout->addWidget(progressBar);
    layout->addWidget(progressText);
    layout->addWidget(currentText);
    layout->addWidget(notes);
    layout->addWidget(rows, 1);
    setRunning(false);
    showProgress({});
    resize(1000, 880);
}

EpcBatchWindow::~EpcBatchWindow()
{
    // A batch still running ends now (the program is going away without asking): its port
    // closes, and the runner's thread is joined before the job's signals lose their receiver.
    if (batch_)
        batch_->stop();
    runner_.reset();
}

bool EpcBatchWindow::isRunning() const
{
    return runner_ && runner_->isRunning();
}

QWidget *EpcBatchWindow::buildSettings()
{
    auto *group = ui::group("batchSettings", QStringLiteral("Batch"), this);
    count = new QSpinBox(group);
    count->setObjectName(QStringLiteral("count"));
    count->setRange(0, int(commission::kMaxCount));
    count->setValue(100);
    count->setSpecialValueText(QStringLiteral("whole list"));
    count->setToolTip(QStringLiteral("How many tags to write. 0: every EPC of a list file."));
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    journalPath = ui::edit("journalPath", QString(), group);
    journalPath->setPlaceholderText(
        QStringLiteral("a CSV file every tag is recorded in, or postgresql://user:password@host/dbname shared"));
    journalChoose = ui::button("journalChoose", QStringLiteral("Choose..."), group);
    station = ui::edit("station", commission::defaultStation(), group);
    station->setToolTip(QStringLiteral("Names this station in every row of a shared (postgresql://) journal."));
    resume =
        ui::checkBox("resume", QStringLiteral("Resume from journal (skip the indexes it shows done)"), false, group);
    verify = ui::checkBox("verify", QStringLiteral("Verify: read each tag back and compare"), true, group);
    password = ui::edit("password", QStringLiteral("00 00 00 00"), group);
    password->setMaximumWidth(password->fontMetrics().horizontalAdvance(QStringLiteral("00 00 00 00")) + 24);

    auto *journalRow = new QHBoxLayout;
    journalRow->addWidget(journalPath, 1);
    journalRow->addWidget(journalChoose);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Count:"), count);
    form->addRow(QStringLiteral("Journal:"), journalRow);
    form->addRow(QStringLiteral("Station:"), station);
    form->addRow(QString(), resume);
    form->addRow(QString(), verify);
    form->addRow(QStringLiteral("Access password (hex):"), password);
    guard::onClick(journalChoose, [this] { chooseJournal(); });
    return group;
}

QWidget *EpcBatchWindow::buildButtons()
{
    auto *row = new QWidget(this);
    startButton = ui::button("start", QStringLiteral("Start"), row);
    pauseButton = ui::button("pause", QStringLiteral("Pause"), row);
    stopButton = ui::button("stop", QStringLiteral("Stop after this tag"), row);
    exportEpcisButton = ui::button("exportEpcis", QStringLiteral("Export EPCIS..."), row);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(startButton);
    layout->addWidget(pauseButton);
    layout->addWidget(stopButton);
    layout->addStretch(1);
    layout->addWidget(exportEpcisButton);
    guard::onClick(startButton, [this] { start(); });
    guard::onClick(pauseButton, [this] { pauseOrResume(); });
    guard::onClick(stopButton, [this] { stopAfterTag(); });
    guard::onClick(exportEpcisButton, [this] {
        if (const QString done = epcisexport::exportDocument(this, journalPath->text()); !done.isEmpty())
            notes->setText(done);
    });
    return row;
}

void EpcBatchWindow::chooseJournal()
{
    const QString path = filedialogs::choose(
        this, {filedialogs::Request::Kind::Append, QStringLiteral("Journal file (new, or one to resume)"),
               filedialogs::filterFromPairs(QStringLiteral("CSV files|*.csv|All files|*"))});
    if (!path.isEmpty())
        journalPath->setText(path);
}

commission::BatchPlan EpcBatchWindow::plan() const
{
    commission::BatchPlan p;
    source->fill(p);
    if (count->value() > 0)
        p.count = count->value();
    p.journalPath = journalPath->text().trimmed();
    p.station = station->text().trimmed();
    if (epc::isDatabaseUri(p.journalPath) && p.station.isEmpty())
        throw UserError(QStringLiteral("Station is empty: a shared journal names the station in every row"));
    p.resume = resume->isChecked();
    p.verify = verify->isChecked();
    p.password = password->text();
    return p;
}

void EpcBatchWindow::setRunning(bool running)
{
    for (QWidget *w : std::initializer_list<QWidget *>{source, count, journalPath, journalChoose, station, resume,
                                                       verify, password, startButton})
        w->setEnabled(!running);
    pauseButton->setEnabled(running);
    pauseButton->setText(QStringLiteral("Pause"));
    paused_ = false;
    stopButton->setEnabled(running);
}

void EpcBatchWindow::start()
{
    if (isRunning())
        return;
    const commission::BatchPlan p = plan();
    const quint32 readPassword = commission::parsePassword(p.password);
    if (!runner_) {
        runner_ = std::make_unique<JobRunner>(link_);
        connect(runner_.get(), &JobRunner::finished, this, [this](const QString &error) { finished(error); });
    }
    auto batch = std::make_unique<commission::BatchJob>();
    connect(batch.get(), &commission::BatchJob::opened, this, &EpcBatchWindow::opened, Qt::QueuedConnection);
    connect(batch.get(), &commission::BatchJob::cued, this, &EpcBatchWindow::showCue, Qt::QueuedConnection);
    connect(batch.get(), &commission::BatchJob::progressed, this, &EpcBatchWindow::showProgress, Qt::QueuedConnection);
    connect(batch.get(), &commission::BatchJob::appended, this, &EpcBatchWindow::showRow, Qt::QueuedConnection);
    connect(
        batch.get(), &commission::BatchJob::ended, this,
        [this](const epc::JobResult &result, const QString &error) {
            result_ = result;
            endError_ = error;
        },
        Qt::QueuedConnection);
    batch_ = std::move(batch);
    result_.reset();
    endError_.clear();
    lastRow_.reset();
    then_ = Then::Nothing;
    setRunning(true);
    if (parentWidget())
        parentWidget()->installEventFilter(this);

    // The session is made on the job's thread: its journal (a file, or a database's
    // connection) is opened, written and closed there. A wrong field or a journal that cannot be
    // taken ends the job before anything is sent.
    runner_->start([p, readPassword, batch = batch_.get()](JobControl &control) {
        commission::ReaderTagPort port(control.port(), std::nullopt, readPassword);
        commission::BatchSession session(p, port, batch->pauses());
        batch->run(session, control);
    });
}

void EpcBatchWindow::opened(const QStringList &openingNotes, qint64 total)
{
    total_ = total >= 0 ? std::optional<qint64>(total) : std::nullopt;
    rows->setRowCount(0);
    notes->setText(openingNotes.join(u'\n'));
    showProgress({});
}

void EpcBatchWindow::showRow(const epc::JournalRow &row, const QDateTime &time)
{
    // The intent before each write is the journal's safeguard, not news: the file has it.
    if (row.result == epc::TagResult::Intent)
        return;
    if (row.result != epc::TagResult::Seen)
        lastRow_ = row;
    rows->add(row, time);
}

void EpcBatchWindow::finished(const QString &error)
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setRunning(false);
    const Then then = std::exchange(then_, Then::Nothing);
    if (then == Then::CloseWindow)
        QTimer::singleShot(0, this, &QWidget::close);
    else if (then == Then::CloseMain && parentWidget())
        QTimer::singleShot(0, parentWidget(), &QWidget::close);

    if (!result_) {
        // The batch never started: as a wrong field would be refused, by its message alone.
        guard::showError(error);
        return;
    }
    const QString failure = !endError_.isEmpty() ? endError_ : error;
    if (!failure.isEmpty()) {
        banner->display(CueBanner::Tone::Bad, QStringLiteral("Stopped"), failure, true);
        guard::showError(failure);
        return;
    }
    showEnd(*result_);
    if (result_->end == epc::JobEnd::ReaderGone)
        guard::showError(QStringLiteral("The reader is gone (unplugged, or its port closed): the batch stopped. Every "
                                        "tag written so far is in the journal; once the reader is back, start again "
                                        "with \"Resume from journal\"."));
}

void EpcBatchWindow::pauseOrResume()
{
    if (!isRunning())
        return;
    paused_ = !paused_;
    if (paused_) {
        batch_->pause();
        pauseButton->setText(QStringLiteral("Resume"));
        banner->display(
            CueBanner::Tone::Idle, QStringLiteral("Pausing"),
            QStringLiteral("The tag being written is finished first; then nothing is written until Resume."));
    } else {
        batch_->resume();
        pauseButton->setText(QStringLiteral("Pause"));
    }
    runner_->wake();
}

void EpcBatchWindow::stopAfterTag()
{
    if (!isRunning())
        return;
    batch_->stop();
    runner_->wake();
    stopButton->setEnabled(false);
    pauseButton->setEnabled(false);
    banner->display(CueBanner::Tone::Idle, QStringLiteral("Stopping"),
                    QStringLiteral("The tag being written is finished and journalled first."));
}

void EpcBatchWindow::showCue(const epc::Cue &cue)
{
    using Tone = CueBanner::Tone;
    switch (cue.kind) {
    case epc::CueKind::PlaceTag:
        banner->display(Tone::Waiting, QStringLiteral("Place the next tag"), cue.text);
        currentText->setText(QStringLiteral("Current: index %1, EPC %2").arg(cue.index).arg(shownEpc(cue.epc)));
        break;
    case epc::CueKind::RemoveTag:
        banner->display(Tone::Good, QStringLiteral("Remove the tag"), cue.text, true);
        break;
    case epc::CueKind::Failed:
        // The reason is the headline; the journal's row has it too.
        if (lastRow_ && lastRow_->index == cue.index && !lastRow_->detail.isEmpty())
            banner->display(Tone::Bad, QStringLiteral("Failed: %1").arg(lastRow_->detail),
                            lastRow_->attempts == 0
                                ? QStringLiteral("Index %1 is not written; no tag was touched").arg(cue.index)
                                : QStringLiteral("Index %1: remove the tag and put it aside").arg(cue.index),
                            true);
        else
            banner->display(Tone::Bad, QStringLiteral("Failed"), cue.text, true);
        break;
    case epc::CueKind::AlreadyWritten:
        banner->display(Tone::Attention, QStringLiteral("Remove the tag: already written"), cue.text, true);
        break;
    case epc::CueKind::SeveralTags:
        banner->display(Tone::Attention, QStringLiteral("Leave one tag in the field"), cue.text, true);
        break;
    case epc::CueKind::ReaderSilent:
        banner->display(Tone::Attention, QStringLiteral("The reader does not answer"),
                        QStringLiteral("Check its cable and power; the batch goes on when it answers."), true);
        break;
    case epc::CueKind::Paused:
        banner->display(Tone::Idle, QStringLiteral("Paused"),
                        QStringLiteral("Nothing is written until Resume. Index %1 is next.").arg(cue.index));
        break;
    }
    if (follower())
        follower()(cue);
}

void EpcBatchWindow::showProgress(const epc::Progress &p)
{
    const QString of = total_ ? QStringLiteral(" of %1").arg(*total_) : QString();
    progressText->setText(QStringLiteral("Done %1%2:  %3 verified,  %4 written unverified,  %5 failed,  %6 skipped "
                                         "(done before)")
                              .arg(p.done() + p.skipped)
                              .arg(of)
                              .arg(p.verified)
                              .arg(p.written)
                              .arg(p.failed)
                              .arg(p.skipped));
    if (total_ && *total_ > 0) {
        // The bar counts in thousandths: a count may be larger than an int.
        progressBar->setRange(0, 1000);
        progressBar->setValue(int(1000 * (p.done() + p.skipped) / *total_));
    } else {
        progressBar->setRange(0, 1000);
        progressBar->setValue(0);
    }
}

void EpcBatchWindow::showEnd(const epc::JobResult &result)
{
    using Tone = CueBanner::Tone;
    showProgress(result.progress);
    const QString text = commission::summary(result);
    switch (result.end) {
    case epc::JobEnd::SourceDone:
        if (result.complete)
            banner->display(Tone::Good, QStringLiteral("Batch complete"), text, true);
        else
            banner->display(Tone::Bad, QStringLiteral("Batch done, not every tag succeeded"), text, true);
        break;
    case epc::JobEnd::Stopped:
        banner->display(Tone::Idle, QStringLiteral("Stopped"), text);
        break;
    case epc::JobEnd::ReaderGone:
        banner->display(Tone::Bad, QStringLiteral("Reader gone"), text, true);
        break;
    }
}

bool EpcBatchWindow::confirmStop(const QString &question)
{
    const bool yes = confirmer() ? confirmer()(question)
                                 : QMessageBox::question(this, kTitle, question, QMessageBox::Yes | QMessageBox::No,
                                                         QMessageBox::No) == QMessageBox::Yes;
    if (yes && isRunning()) // the batch may have ended while the question was open
        stopAfterTag();
    return yes;
}

void EpcBatchWindow::closeEvent(QCloseEvent *event)
{
    if (!isRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    if (confirmStop(QStringLiteral("A batch is running. Stop it after the current tag and close this window?")))
        then_ = Then::CloseWindow;
}

bool EpcBatchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Close && isRunning()) {
        event->ignore();
        if (confirmStop(QStringLiteral("A batch is running. Stop it after the current tag (it is journalled) and "
                                       "quit?")))
            then_ = Then::CloseMain;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
