#pragma once
// The open panel of the interface utilities: a QFileDialog (Qt's own dialog,
// so that it behaves alike on every desktop) that can choose several folders
// at once and, when asked, files of given types together with folders.
//
// The panel never enters a package (QBFilesUtilities::itemPathIsPackage): a
// package is one item, chosen as a file of its suffix. Going into one, by a
// double click, a typed path or a call, brings the panel back to the folder
// that holds the package, with the package selected.
#include <QFileDialog>
#include <QStringList>

namespace ferrow {

class QBOpenPanel : public QFileDialog {
    Q_OBJECT
public:
    explicit QBOpenPanel(QWidget* parent = nullptr);

    // Folders, several at once; files too when fileSuffixes is not empty
    // (only files with those suffixes are shown and accepted).
    void setChoosesDirectories(bool multiple, const QStringList& fileSuffixes);
    // Exactly one file, of one of the suffixes when any are given.
    void setChoosesOneFile(const QStringList& fileSuffixes);

    // The panel's message (shown as its title).
    void setMessage(const QString& message);
    QString message() const { return message_; }

    // The chosen items (absolute paths), as the panel's "filenames".
    QStringList filenames() const { return selectedFiles(); }

    // The outermost package that is path or holds it; empty when none does.
    static QString enclosingPackage(const QString& path);

public slots:
    void accept() override;

private:
    bool acceptable(const QString& path) const;
    void leavePackage(const QString& directory);

    bool directories_ = false;
    QStringList suffixes_;
    QString message_;
};

} // namespace ferrow
