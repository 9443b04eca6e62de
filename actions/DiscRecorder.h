#pragma once
// Writing discs with xorriso, always through QProcess with an argument list
// (never a shell):
//   xorriso -devices                                the drives
//   xorriso -no_rc -outdev DRIVE -tell_media_space  the writable space
//   xorriso -no_rc -disk_pattern off -iso_rr_pattern off -outdev DRIVE
//           -volid NAME -joliet on -map DISK DISC ... -commit
// `-map` takes names as they stand ("=", "\", "*" and line feeds need no
// escaping with the patterns off); every disk and disc path is absolute, so
// none is read as an option. A drive is only ever one that the device list
// reported.
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ferrow {

struct DiscDevice {
    QString path;        // the drive as xorriso names it ("/dev/sr0")
    QString description; // vendor and model
    bool operator==(const DiscDevice&) const = default;
};

// One file or folder of the disc: its path on disk and its path on the disc.
using DiscMapping = QPair<QString, QString>;

class DiscRecorder {
public:
    // Bytes per block of the medium.
    static constexpr quint64 kBlockSize = 2048;
    // Bytes of a volume id at most.
    static constexpr int kVolumeIdBytes = 32;

    // The xorriso program ("xorriso" found on PATH), replaceable for tests.
    static QString program();
    static void setProgram(const QString& path);

    // The drives xorriso reports (`-devices`). A lister can stand in for the
    // real one (tests, the gallery); empty restores it.
    using DeviceLister = std::function<QList<DiscDevice>()>;
    static void setDeviceLister(DeviceLister lister);
    static QList<DiscDevice> devices();
    // Parses the output of `xorriso -devices`.
    static QList<DiscDevice> parseDevices(const QString& output);
    // Whether drive is one of the listed drives.
    static bool isListedDrive(const QString& drive);
    // A disc image file stands in for a drive: xorriso writes the disc into
    // the file ("stdio:" and the file's absolute path). imageTarget() is
    // empty for a path that is not absolute.
    static QString imageTarget(const QString& path);
    static bool isImageTarget(const QString& drive);
    static QString imagePath(const QString& drive);

    // Writable bytes of the medium in drive ("Media space" blocks × 2048);
    // empty when xorriso cannot tell (error says why).
    static std::optional<quint64> writableSpace(const QString& drive, QString* error = nullptr);
    // Parses "Media space  : 161s" into blocks.
    static std::optional<quint64> parseMediaSpace(const QString& output);

    // The volume id of a disc name: at most 32 bytes of UTF-8, cut at a
    // character boundary.
    static QString volumeId(const QString& name);
    // The arguments of a burn. When a name holds bytes that are not UTF-8,
    // "-backslash_codes with_program_arguments" follows "-no_rc" and every
    // later argument is written in backslash codes.
    static QStringList burnArguments(const QString& drive, const QString& discName,
                                     const QList<DiscMapping>& mappings);
    static QStringList burnArgumentsAsText(const QString& drive, const QString& discName,
                                           const QList<DiscMapping>& mappings);
    // The percentage of an xorriso progress line, or -1.
    static double progressOfLine(const QString& line);
    // Whether the line reports a failure ("FAILURE" or "SORRY").
    static bool isFailureLine(const QString& line);
};

// One running burn. Lives on the main thread; reports progress and its end.
class DiscBurn : public QObject {
    Q_OBJECT
public:
    explicit DiscBurn(QObject* parent = nullptr);
    ~DiscBurn() override;
    // Starts xorriso; false when it could not start (finished is emitted too).
    bool start(const QString& drive, const QString& discName, const QList<DiscMapping>& mappings);
    void stop();
    bool isRunning() const;
    double percent() const { return percent_; }
    QString lastLine() const { return lastLine_; }

signals:
    void progress(double percent, const QString& line);
    // ok false: failure holds the last FAILURE or SORRY line (or why it did
    // not run).
    void finished(bool ok, const QString& failure);

private:
    void readOutput();
    void ended(int exitCode, QProcess::ExitStatus status);
    QProcess* process_ = nullptr;
    QByteArray pending_;
    QString lastFailure_;
    QString lastLine_;
    double percent_ = 0;
    bool done_ = false;
};

} // namespace ferrow
