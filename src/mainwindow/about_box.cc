#include "mainwindow/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainwindow/control_names.h"
#include "version/version.h"

QString AboutText(const char* buildDate) {
  return QString::asprintf("%s\nVersion: %s\n%s\nBuild date: %s\n", version_info::kFileDescription,
                           kKorMergeVersion, version_info::kLegalCopyright, buildDate);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About KorMerge"));

  info_ = new QLabel(AboutText(version_info::kBuildDate), this);
  info_->setObjectName(kAboutInfo);
  info_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info_->setMargin(fontMetrics().averageCharWidth());

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(kAboutOkButton);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  layout->addLayout(row);
  // As large as its text needs, and no larger.
  setFixedSize(sizeHint());
  ok->setFocus();
}
