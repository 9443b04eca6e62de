#include "foundation/ui/QBOpenPanel.h"

#include "foundation/QBFilesUtilities.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileSystemModel>
#include <QFileInfo>

namespace ferrow {

QBOpenPanel::QBOpenPanel(QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Every way into a folder (a double click, a typed path, the history, a
    // call) changes the root of the dialog's file-system model; the panel
    // steps back out of a package once the dialog has finished the change.
    if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::rootPathChanged, this, &QBOpenPanel::leavePackage, Qt::QueuedConnection);
    connect(this, &QFileDialog::directoryEntered, this, &QBOpenPanel::leavePackage, Qt::QueuedConnection);
}

QString QBOpenPanel::enclosingPackage(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(QLatin1Char('/')))
        return {};
    const QBFilesUtilities& files = QBFilesUtilities::sharedControl();
    QString prefix;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        if (files.itemPathIsPackage(prefix))
            return prefix;
    }
    return {};
}

void QBOpenPanel::leavePackage(const QString& directory)
{
    const QString package = enclosingPackage(directory);
    if (package.isEmpty())
        return;
    setDirectory(QFileInfo(package).absolutePath());
    selectFile(package);
}

void QBOpenPanel::setChoosesDirectories(bool multiple, const QStringList& fileSuffixes)
{
    directories_ = true;
    suffixes_ = fileSuffixes;
    setFileMode(QFileDialog::Directory);
    // Files are listed (and may be chosen) only when some types are allowed.
    setOption(QFileDialog::ShowDirsOnly, fileSuffixes.isEmpty());
    if (!fileSuffixes.isEmpty()) {
        QStringList patterns;
        for (const QString& s : fileSuffixes)
            patterns << QStringLiteral("*.") + s;
        setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    setOption(QFileDialog::ReadOnly, false); // new folders may be made
    if (multiple) {
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>(QStringLiteral("listView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

void QBOpenPanel::setChoosesOneFile(const QStringList& fileSuffixes)
{
    directories_ = false;
    suffixes_ = fileSuffixes;
    setFileMode(QFileDialog::ExistingFile);
    if (!fileSuffixes.isEmpty()) {
        QStringList patterns;
        for (const QString& s : fileSuffixes)
            patterns << QStringLiteral("*.") + s;
        setNameFilter(patterns.join(QLatin1Char(' ')));
    }
}

void QBOpenPanel::setMessage(const QString& message)
{
    // Qt's dialog has no message line of its own: the message is the
    // panel's title.
    message_ = message;
    setWindowTitle(message);
}

bool QBOpenPanel::acceptable(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // A package is chosen as a file.
    if (info.isDir() && !QBFilesUtilities::sharedControl().itemPathIsPackage(path))
        return directories_;
    if (suffixes_.isEmpty())
        return !directories_;
    return suffixes_.contains(info.suffix(), Qt::CaseInsensitive);
}

void QBOpenPanel::accept()
{
    const QStringList files = selectedFiles();
    bool anyPackage = false;
    for (const QString& f : files)
        anyPackage = anyPackage || QBFilesUtilities::sharedControl().itemPathIsPackage(f);
    if ((directories_ || anyPackage) && !files.isEmpty()) {
        bool all = true;
        for (const QString& f : files)
            all = all && acceptable(f);
        if (all) {
            emit filesSelected(files);
            QDialog::accept();
            return;
        }
        // Qt's dialog would open the package as a folder.
        if (anyPackage)
            return;
    }
    QFileDialog::accept();
}

} // namespace ferrow
