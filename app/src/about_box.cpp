// SPDX-License-Identifier: GPL-3.0-or-later
#include "about_box.h"

#include "command_ids.h"
#include "interface_text.h"
#include "zelvano/ui/localizer.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace zelvano::app {
namespace {

using namespace zelvano::ids::about;

} // namespace

AboutBox::AboutBox(const storage::PersistentState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setModal(false);
    auto* layout = new QGridLayout(this);
    heading_ = new QLabel(this);
    ui::SetControlId(heading_, kHeading);
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    description_ = new QPlainTextEdit(this);
    ui::SetControlId(description_, kDescription);
    description_->setReadOnly(true);
    mailLabel_ = new QLabel(this);
    ui::SetControlId(mailLabel_, kMailLabel);
    mailLink_ = new QLabel(this);
    ui::SetControlId(mailLink_, kMailLink);
    siteLabel_ = new QLabel(this);
    ui::SetControlId(siteLabel_, kSiteLabel);
    siteLink_ = new QLabel(this);
    ui::SetControlId(siteLink_, kSiteLink);
    ok_ = new QPushButton(this);
    ui::SetControlId(ok_, kOk);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    for (QLabel* link : {mailLink_, siteLink_}) {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link->setOpenExternalLinks(false);
        link->setCursor(Qt::PointingHandCursor);
    }
    // Space on a focused link opens it; Enter is the dialog's and presses OK.
    mailLink_->installEventFilter(this);
    siteLink_->installEventFilter(this);
    connect(mailLink_, &QLabel::linkActivated, this, [this](const QString& target) { OpenLink(*mailLink_, target); });
    connect(siteLink_, &QLabel::linkActivated, this, [this](const QString& target) { OpenLink(*siteLink_, target); });

    layout->addWidget(heading_, 0, 0, 1, 3);
    layout->addWidget(description_, 1, 0, 1, 3);
    layout->addWidget(mailLabel_, 2, 0);
    layout->addWidget(mailLink_, 2, 1);
    layout->addWidget(siteLabel_, 3, 0);
    layout->addWidget(siteLink_, 3, 1);
    layout->addWidget(ok_, 3, 2, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    const QFontMetrics metrics(font());
    resize(240 * metrics.averageCharWidth() / 4, 265 * metrics.height() / 8);
    Localize();
}

QString AboutBox::MailTarget(const QString& address) {
    return QStringLiteral("mailto:") + address;
}

QString AboutBox::SiteTarget(const QString& address) {
    return address.contains(QStringLiteral("://")) ? address : QStringLiteral("https://") + address;
}

void AboutBox::SetLink(QLabel& label, const QString& text, const QString& target, bool visited) {
    const QString colour = visited ? QStringLiteral("#800080") : QStringLiteral("#0000ff");
    label.setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                      .arg(target.toHtmlEscaped(), colour, text.toHtmlEscaped()));
    label.setToolTip(target);
}

void AboutBox::OpenLink(QLabel& label, const QString& target) {
    // A failure to open (no mail program, no browser) is not reported.
    if (!QDesktopServices::openUrl(QUrl(target)))
        return;
    bool& visited = &label == mailLink_ ? mailVisited_ : siteVisited_;
    visited = true;
    Localize();
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == mailLink_ || watched == siteLink_)) {
        auto* link = static_cast<QLabel*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space) {
            emit link->linkActivated(link->toolTip());
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ok_->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::Localize() {
    ui::LocalizeWindow(this, ids::kAboutWindow, state_.interfaceLanguage);
    const QString mail = ToQt(ControlText(state_, kMailLink));
    const QString site = ToQt(ControlText(state_, kSiteLink));
    SetLink(*mailLink_, mail, MailTarget(mail), mailVisited_);
    SetLink(*siteLink_, site, SiteTarget(site), siteVisited_);
    // A build without an address shows no line for it.
    mailLabel_->setVisible(!mail.isEmpty());
    mailLink_->setVisible(!mail.isEmpty());
    siteLabel_->setVisible(!site.isEmpty());
    siteLink_->setVisible(!site.isEmpty());
}

} // namespace zelvano::app
