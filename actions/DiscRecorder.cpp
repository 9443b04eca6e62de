/*
 * Drives the xorriso program in two ways. Short queries (the drive list, the free space) run
 * through runXorriso(), which blocks until the program ends, and their text output is parsed by
 * static helpers. A burn runs asynchronously in DiscBurn, which takes its arguments from
 * burnArguments() and feeds each output line to progressOfLine() and isFailureLine() until a
 * single finished signal closes it. The program path and the device lister are process-wide and
 * guarded by g_lock.
 */
#include "actions/DiscRecorder.h"

#include "platform/PathBytes.h"

#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

namespace ferrow {

namespace {
QMutex g_lock;
QString g_program;
DiscRecorder::DeviceLister g_lister;

// Returns stdout and stderr as one text. When the program cannot start or runs out of time, the
// text is an error message instead and exitCode is -1, as it is after a crash. May block for the
// start wait of 10 seconds plus timeoutMs and 2 seconds more after a kill.
QString runXorriso(const QStringList& args, int* exitCode, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(DiscRecorder::program(), args);
    if (!p.waitForStarted(10000)) {
        *exitCode = -1;
        return p.errorString();
    }
    // Closes the program's input, so that it meets end of file rather than waiting for an answer
    // nobody gives.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        *exitCode = -1;
        return QStringLiteral("xorriso did not answer");
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}
} // namespace

QString DiscRecorder::program()
{
    {
        QMutexLocker lock(&g_lock);
        if (!g_program.isEmpty())
            return g_program;
    }
    // The PATH is searched again on each call while no program is set. If nothing is found, the
    // bare name is returned and the failure surfaces when QProcess tries to start it.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("xorriso"));
    return found.isEmpty() ? QStringLiteral("xorriso") : found;
}

void DiscRecorder::setProgram(const QString& path)
{
    QMutexLocker lock(&g_lock);
    g_program = path;
}

void DiscRecorder::setDeviceLister(DeviceLister lister)
{
    QMutexLocker lock(&g_lock);
    g_lister = std::move(lister);
}

QList<DiscDevice> DiscRecorder::devices()
{
    DeviceLister lister;
    {
        QMutexLocker lock(&g_lock);
        lister = g_lister;
    }
    if (lister)
        return lister();
    int code = 0;
    return parseDevices(runXorriso({QStringLiteral("-devices")}, &code));
}

QList<DiscDevice> DiscRecorder::parseDevices(const QString& output)
{
    // 0  -dev '/dev/sr0' rwrw-- :  'VBOX    ' 'CD-ROM          '
    static const QRegularExpression line(QStringLiteral(R"(^\s*\d+\s+-dev\s+'([^']+)'\s+\S*\s*:\s*(.*)$)"));
    QList<DiscDevice> out;
    for (const QString& l : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        // The sample line above gives the path "/dev/sr0" and, with quotes dropped and runs of
        // blanks collapsed, the description "VBOX CD-ROM".
        QString descr = m.captured(2);
        descr.remove(QLatin1Char('\''));
        out.append({m.captured(1), descr.simplified()});
    }
    return out;
}

namespace {
const QString kImagePrefix = QStringLiteral("stdio:");
} // namespace

// The path is cleaned as well: "/tmp/a/../d.iso" becomes "stdio:/tmp/d.iso".
QString DiscRecorder::imageTarget(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    return kImagePrefix + QDir::cleanPath(path);
}

bool DiscRecorder::isImageTarget(const QString& drive)
{
    return drive.startsWith(kImagePrefix) && QDir::isAbsolutePath(imagePath(drive));
}

QString DiscRecorder::imagePath(const QString& drive)
{
    return drive.startsWith(kImagePrefix) ? drive.mid(kImagePrefix.size()) : QString();
}

// Asks devices() afresh on each call, which runs xorriso and blocks unless a lister is set. The
// match is on the exact path text.
bool DiscRecorder::isListedDrive(const QString& drive)
{
    if (drive.isEmpty())
        return false;
    for (const DiscDevice& d : devices())
        if (d.path == drive)
            return true;
    return false;
}

std::optional<quint64> DiscRecorder::parseMediaSpace(const QString& output)
{
    static const QRegularExpression re(QStringLiteral(R"(Media space\s*:\s*(\d+)s)"));
    const QRegularExpressionMatch m = re.match(output);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint64 blocks = m.captured(1).toULongLong(&ok);
    return ok ? std::optional<quint64>(blocks) : std::nullopt;
}

std::optional<quint64> DiscRecorder::writableSpace(const QString& drive, QString* error)
{
    int code = 0;
    const QString out = runXorriso({QStringLiteral("-no_rc"), QStringLiteral("-outdev"), drive,
                                    QStringLiteral("-tell_media_space")},
                                   &code);
    // The exit code plays no part: the media space line alone decides. 161 blocks give 161 × 2048
    // = 329728 bytes. Without that line, the last failure line becomes the reason.
    const std::optional<quint64> blocks = parseMediaSpace(out);
    if (!blocks) {
        if (error) {
            QString why;
            for (const QString& l : out.split(QLatin1Char('\n')))
                if (isFailureLine(l))
                    why = l.trimmed();
            *error = why.isEmpty() ? QStringLiteral("no medium") : why;
        }
        return std::nullopt;
    }
    return *blocks * kBlockSize;
}

QString DiscRecorder::volumeId(const QString& name)
{
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype step = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString piece = name.mid(i, step);
        const int n = int(piece.toUtf8().size());
        // Stops at the first character that does not fit, without trying later, shorter ones.
        // After 31 ASCII letters, "é" needs 2 bytes, 33 in all, so the result keeps 31.
        if (bytes + n > kVolumeIdBytes)
            break;
        out += piece;
        bytes += n;
        i += step;
    }
    return out;
}

namespace {
// An argument in xorriso's backslash-code form: "\\" for a backslash, "\xHH"
// for a byte of a name that is not UTF-8.
QString backslashCoded(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Proper surrogate pairs must be taken first: the second half of U+1F480 is 0xDC80, which
        // the raw-byte test below would otherwise claim. A lone 0xDCE9 stands for byte 0xE9 and
        // becomes "\xe9".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            out += QStringLiteral("\\x%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
} // namespace

QStringList DiscRecorder::burnArguments(const QString& drive, const QString& discName,
                                        const QList<DiscMapping>& mappings)
{
    // A name that is not UTF-8 cannot be an argument as it stands: then every
    // argument goes in xorriso's backslash codes, which give its bytes back.
    bool raw = false;
    for (const DiscMapping& m : mappings)
        raw = raw || holdsRawBytes(m.first) || holdsRawBytes(m.second);
    QStringList args = burnArgumentsAsText(drive, discName, mappings);
    if (!raw)
        return args;
    // takeFirst() moves "-no_rc" to the front of the new list, because xorriso honours it only as
    // its first argument. The codes are switched on before any coded argument appears.
    QStringList coded{args.takeFirst(), QStringLiteral("-backslash_codes"), QStringLiteral("with_program_arguments")};
    for (const QString& a : args)
        coded << backslashCoded(a);
    return coded;
}

QStringList DiscRecorder::burnArgumentsAsText(const QString& drive, const QString& discName,
                                              const QList<DiscMapping>& mappings)
{
    // The order matters, since xorriso works through its arguments in turn: patterns go off before
    // the first -map, the drive is set before anything is mapped, and -commit comes last to write
    // it all.
    QStringList args{QStringLiteral("-no_rc"),  QStringLiteral("-disk_pattern"), QStringLiteral("off"),
                     QStringLiteral("-iso_rr_pattern"), QStringLiteral("off"), QStringLiteral("-outdev"),
                     drive,                     QStringLiteral("-volid"),        volumeId(discName),
                     QStringLiteral("-joliet"), QStringLiteral("on")};
    for (const DiscMapping& m : mappings)
        args << QStringLiteral("-map") << m.first << m.second;
    args << QStringLiteral("-commit");
    return args;
}

// "12.5% done" gives 12.5. The answer for other lines is -1 because 0 is a valid percentage.
double DiscRecorder::progressOfLine(const QString& line)
{
    static const QRegularExpression re(QStringLiteral(R"((\d+(?:\.\d+)?)%\s*(?:done|fifo))"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble();
}

bool DiscRecorder::isFailureLine(const QString& line)
{
    return line.contains(QLatin1String(": FAILURE :")) || line.contains(QLatin1String(": SORRY :"));
}

DiscBurn::DiscBurn(QObject* parent) : QObject(parent) {}

DiscBurn::~DiscBurn()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(3000);
    }
}

// One object serves one burn: done_, pending_ and the last lines are not reset here.
bool DiscBurn::start(const QString& drive, const QString& discName, const QList<DiscMapping>& mappings)
{
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::readyRead, this, &DiscBurn::readOutput);
    connect(process_, &QProcess::finished, this, &DiscBurn::ended);
    // QProcess emits no finished signal when a program fails to start, so that end is reported
    // here. Other errors, such as a crash, are left to ended().
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && !done_) {
            done_ = true;
            emit finished(false, process_->errorString());
        }
    });
    process_->start(DiscRecorder::program(), DiscRecorder::burnArguments(drive, discName, mappings));
    // False only if the failure has already been reported. A start that fails later still answers
    // true here and arrives as finished(false, ...).
    return process_->state() != QProcess::NotRunning || !done_;
}

void DiscBurn::stop()
{
    // Only asks xorriso to end and returns at once; the outcome still comes through ended().
    if (process_ && process_->state() != QProcess::NotRunning)
        process_->terminate();
}

bool DiscBurn::isRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void DiscBurn::readOutput()
{
    // Output arrives in arbitrary chunks, so an incomplete line waits in pending_ for its line
    // feed. Decoding whole lines also keeps a multi-byte character from being split between two
    // reads.
    pending_ += process_->readAll();
    qsizetype nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(nl)).trimmed();
        pending_.remove(0, nl + 1);
        if (line.isEmpty())
            continue;
        lastLine_ = line;
        if (DiscRecorder::isFailureLine(line))
            lastFailure_ = line;
        const double p = DiscRecorder::progressOfLine(line);
        // A line without a percentage keeps the previous value, which is then sent again with the
        // new text.
        if (p >= 0)
            percent_ = p;
        emit progress(percent_, line);
    }
}

void DiscBurn::ended(int exitCode, QProcess::ExitStatus status)
{
    // Collects output still unread, so that a failure line written just before the exit can be
    // reported below.
    readOutput();
    if (done_)
        return;
    done_ = true;
    // The exit status decides alone: a FAILURE or SORRY line does not fail a burn that exits with
    // 0, it only supplies the reason when the burn fails.
    const bool ok = status == QProcess::NormalExit && exitCode == 0;
    if (ok)
        percent_ = 100;
    QString failure;
    if (!ok)
        failure = lastFailure_.isEmpty() ? QStringLiteral("xorriso ended with status %1").arg(exitCode) : lastFailure_;
    emit finished(ok, failure);
}

} // namespace ferrow
