#include "QBZTBasicModeView.h"

#include "foundation/ui/ViewStateBinding.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/StringTable.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace ferrow {

namespace {
// The basic mode's page: a light panel with the invitation to choose a job.
class BasicModeView : public QWidget {
public:
    BasicModeView()
    {
        setObjectName(QStringLiteral("mainBasicView"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        auto* intro = new QLabel(StringTable::localized(QStringLiteral("Basic_Intro"), QStringLiteral("SearchWindow")), this);
        intro->setObjectName(QStringLiteral("basicIntro"));
        intro->setAlignment(Qt::AlignCenter);
        intro->setWordWrap(true);
        QFont f = intro->font();
        f.setPointSizeF(f.pointSizeF() + 1);
        intro->setFont(f);
        intro->setStyleSheet(QStringLiteral("color: #555;"));
        layout->addStretch(1);
        layout->addWidget(intro);
        layout->addStretch(2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(236, 238, 242));
        p.setPen(QColor(200, 203, 210));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};
} // namespace

void InstallBasicModeViews()
{
    QBZTBasicModeContrl::setViewBuilder([](QBZTBasicModeContrl* c) {
        auto* view = new BasicModeView;
        QObject::connect(c, &QObject::destroyed, view, &QObject::deleteLater);
        bindViewState(c->mainBasicView(), view);
    });
}

} // namespace ferrow
