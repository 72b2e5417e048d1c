// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box: the product's name and version, a description, and two links (e-mail
// to the author, the web site). Created hidden once; OK, Enter, Escape and the close box
// only hide it.

#include "zelvano/storage/settings_store.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zelvano::app {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const storage::PersistentState& state, QWidget* parent);

    // Texts of the interface language: caption, labels, links.
    void Localize();
    QLabel& MailLink() { return *mailLink_; }
    QLabel& SiteLink() { return *siteLink_; }
    // The target a link opens: "mailto:" and the address, or the site's address.
    static QString MailTarget(const QString& address);
    static QString SiteTarget(const QString& address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetLink(QLabel& label, const QString& text, const QString& target, bool visited);
    void OpenLink(QLabel& label, const QString& target);

    const storage::PersistentState& state_;
    QLabel* heading_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLabel* mailLabel_ = nullptr;
    QLabel* mailLink_ = nullptr;
    QLabel* siteLabel_ = nullptr;
    QLabel* siteLink_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool mailVisited_ = false;
    bool siteVisited_ = false;
};

} // namespace zelvano::app
