/*
 * Builds the about dialog and handles its buttons. A sunken label shows the program's description,
 * version, legal notice and build date. One button opens the home page through Dialogs and then
 * accepts the dialog; OK just accepts it. The dialog is sized once to fit its content and then
 * cannot be resized.
 */
#include "mainwindow/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "mainwindow/control_names.h"
#include "mainwindow/dialogs.h"
#include "version/version.h"

// The date is a parameter rather than the build constant, so the text can be built for any date;
// each line ends in a newline.
QString AboutText(const char* buildDate) {
  return QString::asprintf("%s\nVersion: %s\n%s\nBuild date: %s\n", version_info::kFileDescription,
                           kKorMergeVersion, version_info::kLegalCopyright, buildDate);
}

AboutBox::AboutBox(QWidget* parent, Dialogs& dialogs) : QDialog(parent), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("About KorMerge"));

  info_ = new QLabel(AboutText(version_info::kBuildDate), this);
  info_->setObjectName(kAboutInfo);
  info_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The text keeps a margin of one average character width of the dialog's font.
  info_->setMargin(fontMetrics().averageCharWidth());

  auto* homePage = new QPushButton(QStringLiteral("Go to KOR home page on the WWW"), this);
  homePage->setObjectName(kHomePageButton);
  // Not auto-default, so Enter goes to OK, the default button, even while this button has focus.
  homePage->setAutoDefault(false);
  connect(homePage, &QPushButton::clicked, this, &AboutBox::OnHomePage);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(kAboutOkButton);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(homePage);
  row->addStretch(1);
  row->addWidget(ok);
  layout->addLayout(row);
  // As large as its text needs, and no larger.
  setFixedSize(sizeHint());
  // Focus starts on OK, so Enter or Space closes the box at once.
  ok->setFocus();
}

void AboutBox::OnHomePage() {
  // Whether a browser opens is the desktop's business; the box closes either way.
  dialogs_.OpenUrl(QUrl(QString::fromLatin1(version_info::kHomePage)));
  accept();
}
