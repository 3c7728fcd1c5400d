#include "mainwindow/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "mainwindow/control_ids.h"
#include "mainwindow/dialog_units.h"
#include "mainwindow/dialogs.h"
#include "version_info.h"

QString AboutText(const char* buildDate) {
  return QString::asprintf("%s\nVersion: %s\n%s\nBuild date: %s\n", version_info::kFileDescription,
                           version_info::kFileVersion, version_info::kLegalCopyright, buildDate);
}

AboutBox::AboutBox(QWidget* parent, Dialogs& dialogs) : QDialog(parent), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("About KorMerge"));
  const DialogUnits units(font());
  setFixedSize(units.Size(217, 89));

  info_ = new QLabel(AboutText(version_info::kBuildDate), this);
  info_->setObjectName(ControlName(kAboutInfo));
  info_->setGeometry(units.Rect(9, 9, 202, 55));
  info_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info_->setWordWrap(true);

  auto* homePage = new QPushButton(QStringLiteral("Go to KOR home page on the WWW"), this);
  homePage->setObjectName(ControlName(kHomePageButton));
  homePage->setGeometry(units.Rect(12, 71, 152, 12));
  homePage->setAutoDefault(false);
  connect(homePage, &QPushButton::clicked, this, &AboutBox::OnHomePage);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(ControlName(kAboutOkButton));
  ok->setGeometry(units.Rect(176, 70, 32, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setFocus();
}

void AboutBox::OnHomePage() {
  // Whether a browser opens is the desktop's business; the box closes either way.
  dialogs_.OpenUrl(QUrl(QString::fromLatin1(version_info::kHomePage)));
  accept();
}
