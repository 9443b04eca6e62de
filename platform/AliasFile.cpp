#include "AliasFile.h"
#include "platform/PathBytes.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>

namespace ferrow {
namespace {

// Link entries are small; a larger file is not read.
constexpr qint64 kMaxEntrySize = 64 * 1024;

// Undoes the escapes of a desktop-entry value (\s \n \t \r \\).
QString unescapeValue(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v.at(++i);
            switch (n.unicode()) {
            case 's': out.append(QLatin1Char(' ')); break;
            case 'n': out.append(QLatin1Char('\n')); break;
            case 't': out.append(QLatin1Char('\t')); break;
            case 'r': out.append(QLatin1Char('\r')); break;
            default: out.append(n); break;
            }
            continue;
        }
        out.append(c);
    }
    return out;
}

QString escapeValue(const QString& v)
{
    QString out;
    for (QChar c : v) {
        switch (c.unicode()) {
        case '\\': out.append(QLatin1String("\\\\")); break;
        case '\n': out.append(QLatin1String("\\n")); break;
        case '\t': out.append(QLatin1String("\\t")); break;
        case '\r': out.append(QLatin1String("\\r")); break;
        default: out.append(c); break;
        }
    }
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QLatin1String("\\s"));
    return out;
}

// Parses the [Desktop Entry] group: answers the local target, or empty.
QString linkTarget(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    bool inGroup = false, sawGroup = false, isLink = false;
    QString url;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (sawGroup && inGroup)
                break; // the main group is over
            inGroup = line == QLatin1String("[Desktop Entry]");
            if (!sawGroup && !inGroup)
                return {}; // the first group must be the main one
            sawGroup = true;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("Type"))
            isLink = value == QLatin1String("Link");
        else if (key == QLatin1String("URL"))
            url = value;
    }
    if (!isLink || url.isEmpty())
        return {};
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || !u.isLocalFile())
        return {};
    if (!u.host().isEmpty() && u.host() != QLatin1String("localhost"))
        return {};
    // The path's bytes, so that a name that is not UTF-8 is kept.
    const QString local = decodePath(QByteArray::fromPercentEncoding(u.path(QUrl::FullyEncoded).toLatin1()));
    return QDir::isAbsolutePath(local) ? QDir::cleanPath(local) : QString();
}

OSErr readEntry(const QString& path, QString& target)
{
    target.clear();
    struct stat st {};
    if (::stat(SystemPath(path).c_str(), &st) != 0)
        return lastStatus();
    if (!S_ISREG(st.st_mode) || !mayBeAliasFileOfSize(st.st_size))
        return kParamErr;
    QFile f;
    if (!openForReading(f, path))
        return lastStatus();
    // Most files are no link entry: look at the start before reading more.
    if (!f.peek(4096).contains("[Desktop Entry]"))
        return kParamErr;
    target = linkTarget(f.read(kMaxEntrySize));
    return target.isEmpty() ? kParamErr : kNoErr;
}

OSErr realPath(const QString& path, QString& out)
{
    char buf[PATH_MAX];
    if (!::realpath(SystemPath(path).c_str(), buf))
        return lastStatus();
    out = decodePath(buf);
    return kNoErr;
}

} // namespace

bool mayBeAliasFileOfSize(qint64 size)
{
    return size >= 16 && size <= kMaxEntrySize;
}

bool isAliasFile(const QString& path)
{
    QString target;
    return !path.isEmpty() && readEntry(path, target) == kNoErr;
}

OSErr readAliasFile(const QString& path, QString& target)
{
    if (path.isEmpty())
        return kFnfErr;
    return readEntry(path, target);
}

OSErr writeAliasFile(const QString& aliasPath, const QString& targetPath, bool replace)
{
    if (aliasPath.isEmpty() || targetPath.isEmpty())
        return kFnfErr;
    if (!QDir::isAbsolutePath(targetPath))
        return kParamErr;
    struct stat st {};
    if (!replace && ::lstat(SystemPath(aliasPath).c_str(), &st) == 0)
        return kDupFNErr;
    const QString target = QDir::cleanPath(targetPath);
    QByteArray text = "[Desktop Entry]\nType=Link\n";
    text += "Name=" + escapeValue(displayFileName(QFileInfo(target).fileName())).toUtf8() + '\n';
    // The URL carries the path's bytes, percent-encoded, whatever they are.
    text += "URL=file://" + encodePath(target).toPercentEncoding("/") + '\n';
    QString error;
    if (!writeFileAtomically(aliasPath, text, &error)) {
        const QString folder = QFileInfo(aliasPath).absolutePath();
        if (!QFileInfo::exists(folder))
            return kDirNFErr;
        // A volume without a free block or inode refused it: the disk is full.
        struct statvfs vs {};
        if (::statvfs(SystemPath(folder).c_str(), &vs) == 0 && (vs.f_bavail == 0 || vs.f_favail == 0))
            return kDskFulErr;
        return kIoErr;
    }
    return kNoErr;
}

OSErr resolveAliasesAndLinks(const QString& path, QString& resolved)
{
    resolved.clear();
    if (path.isEmpty())
        return kFnfErr;
    QString current = QDir::isAbsolutePath(path) ? path : QLatin1Char('/') + path;
    // realpath() itself gives up on symbolic-link loops (ELOOP); the alias
    // files between them are counted here.
    for (int step = 0; step < 40; ++step) {
        QString real;
        const OSErr err = realPath(current, real);
        if (err != kNoErr)
            return err;
        QString target;
        const OSErr aerr = readEntry(real, target);
        // A file that is no link entry, or one that cannot be read, is the
        // item itself.
        if (aerr == kParamErr || aerr == kAccessDeniedErr) {
            resolved = real;
            return kNoErr;
        }
        if (aerr != kNoErr)
            return aerr;
        current = target;
    }
    return kLinkLoopErr;
}

} // namespace ferrow
